/*
 * Builds the parts a sales form is put together from: styled frames, a title row, save buttons and
 * the error beside a field. Both save buttons go through one template, so they share their look,
 * names, click handler and shortcut and differ only in class. The functions keep no state between
 * calls.
 */
#include "presentation/kit/widgets/sales_form_widgets.h"

#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vx {

QFrame* salesFormCard(const QString& name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    // The #name selector keeps the border and background to this card; a rule without it would
    // also reach the frames and labels inside. The name therefore has to be usable as a style
    // sheet identifier.
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #e0e0e0; border-radius: 10px; }")
                            .arg(name));
    return card;
}

QFrame* salesFormDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    return line;
}

QHBoxLayout* salesFormBarRow(const QString& title, QWidget* bar) {
    // Constructing the layout on the bar installs it there, so the bar must not have a layout yet.
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(themedLabel(title, "titleMedium", bar));
    row->addStretch(1);
    return row;
}

namespace {

// Returns the concrete class, so the busy variant keeps its own methods for the caller. The click
// handler holds its own copy of `save`, which may therefore be a temporary, but it must not be
// empty: calling an empty std::function throws.
template <class Button>
Button* madeSalesFormSaveButton(Button* button, const QString& accessible, const QString& name, QWidget* form,
                                const std::function<void()>& save) {
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    button->setProperty("variant", QStringLiteral("primary"));
    button->setMinimumHeight(48);
    // Enter in a field saves nothing: a document is saved by this button
    // (clicked, or Enter or Space on it) or by Ctrl+S in its form.
    QObject::connect(button, &QPushButton::clicked, button, [save] { save(); });
    saveOnShortcut(form, button);
    return button;
}

}  // namespace

QPushButton* salesFormSaveButton(const QString& text, const QString& accessible, const QString& name, QWidget* form,
                                 const std::function<void()>& save, QWidget* parent) {
    return madeSalesFormSaveButton(new QPushButton(text, parent), accessible, name, form, save);
}

BusyButton* salesFormBusySaveButton(const QString& text, const QString& accessible, const QString& name,
                                    QWidget* form, const std::function<void()>& save, QWidget* parent) {
    return madeSalesFormSaveButton(new BusyButton(text, parent), accessible, name, form, save);
}

void showSalesFieldError(FieldError* error, const QString& message) {
    if (message.isEmpty()) {
        // No error is passed on as nullopt, not as a message without characters.
        error->setMessage(std::nullopt);
    } else {
        error->setMessage(message);
    }
}

}  // namespace vx
