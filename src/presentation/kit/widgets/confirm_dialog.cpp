#include "presentation/kit/widgets/confirm_dialog.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

QDialog* openConfirmDialog(QWidget* screen, const ConfirmDialogTexts& texts, std::function<QCoro::Task<void>()> action) {
    auto* dialog = new QDialog(screen);
    dialog->setObjectName(texts.objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(texts.title);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(themedLabel(texts.title, "heading", dialog));
    auto* text = new QLabel(texts.text, dialog);
    text->setTextFormat(Qt::PlainText);  // the sentence may hold a name typed by a person
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QDialog::tr("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* confirm = new QPushButton(texts.confirm, dialog);
    confirm->setObjectName(QStringLiteral("confirmDelete"));
    confirm->setAccessibleName(texts.confirm);
    if (texts.destructive) confirm->setStyleSheet(QStringLiteral("QPushButton { background: #c62828; color: white; }"));
    // Enter never confirms by accident: Cancel is the default button and has
    // the focus when the dialog opens; the action's button acts only when it
    // is chosen (a click, or Tab to it and Enter or Space).
    cancel->setDefault(true);
    confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    QObject::connect(confirm, &QPushButton::clicked, dialog, [screen, dialog, confirm, action = std::move(action)] {
        confirm->setEnabled(false);
        QPointer<QDialog> shown(dialog);
        QPointer<QPushButton> button(confirm);
        runScreenTask(screen, [action, shown, button](ScreenScope&) -> QCoro::Task<void> {
            try {
                co_await action();
            } catch (...) {
                if (button) button->setEnabled(true);
                throw;
            }
            if (shown) shown->accept();
        });
    });
    dialog->open();
    cancel->setFocus(Qt::OtherFocusReason);
    return dialog;
}

}  // namespace vx
