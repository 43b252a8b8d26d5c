#include "presentation/kit/widgets/confirm_dialog.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/busy_button.h"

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
    QLabel* working = nullptr;
    if (!texts.working.isEmpty()) {
        working = themedLabel(texts.working, "bodySmall", dialog);
        working->setObjectName(QStringLiteral("confirmWorking"));
        working->setWordWrap(true);
        setAccessibleRole(working, QAccessible::AlertMessage);
        working->setAccessibleName(texts.working);
        // Its room is kept while it is hidden: the dialog does not squeeze
        // its sentence when the words come.
        QSizePolicy keep = working->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        working->setSizePolicy(keep);
        working->hide();
        column->addWidget(working);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QDialog::tr("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* confirm = new BusyButton(texts.confirm, dialog);
    confirm->setObjectName(QStringLiteral("confirmDelete"));
    cancel->setMinimumHeight(confirm->minimumHeight());  // the two side by side, of one height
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

    // While the action runs: the button turns, Cancel waits, and the
    // words say what goes on; all as before when it has failed.
    const auto busy = [dialog, confirm, cancel, working](bool on) {
        confirm->setBusy(on);
        cancel->setEnabled(!on);
        if (!working) return;
        working->setVisible(on);
        dialog->setAccessibleDescription(on ? working->text() : QString());
        if (!on) return;
        QAccessibleEvent announce(working, QAccessible::Alert);
        notifyAccessibility(announce);
    };
    QObject::connect(confirm, &QPushButton::clicked, dialog, [screen, dialog, busy, action = std::move(action)] {
        busy(true);
        QPointer<QDialog> shown(dialog);
        runScreenTask(screen, [action, shown, busy](ScreenScope&) -> QCoro::Task<void> {
            try {
                co_await action();
            } catch (...) {
                if (shown) busy(false);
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
