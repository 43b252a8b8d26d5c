#pragma once

// The widgets the invoice form and the quotation form build alike: the white
// cards, the dividers of the totals, the save button, the customer field over
// the form's customer choice and the first read of the form's customers and
// products.

#include "data/local/tables/customers_table.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/suggestion_field.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace vx {

class BusyButton;
class FieldError;

// The customer field offers at most this many suggestions.
inline constexpr int kMaxSalesFormCustomerOptions = 50;

// How a form's save shows its failure: a refusal ("Select a customer", "Add at
// least one product", …) as its own text.
inline const ScreenTaskOptions kSalesFormSaveFailure{};

// A white card with a light border and round corners, named `name`.
QFrame* salesFormCard(const QString& name, QWidget* parent);
// The thin line between the groups of the totals.
QFrame* salesFormDivider(QWidget* parent);
// The row of the bar over a form, in `bar`: `title` at the left, then a
// stretch; the form adds its own controls at the right.
QHBoxLayout* salesFormBarRow(const QString& title, QWidget* bar);

// The form's tall primary save button named `name`, showing `text` and
// read out as `accessible`. A click runs `save` (so do Enter and Space on the
// focused button), and so does Ctrl+S anywhere in `form` while the button is
// enabled and shown. Enter in a field of the form saves nothing.
QPushButton* salesFormSaveButton(const QString& text, const QString& accessible, const QString& name, QWidget* form,
                                 const std::function<void()>& save, QWidget* parent);
// The same button turning while the save runs (BusyButton::setBusy).
BusyButton* salesFormBusySaveButton(const QString& text, const QString& accessible, const QString& name,
                                    QWidget* form, const std::function<void()>& save, QWidget* parent);

// Shows `message` beside its field; none for an empty one.
void showSalesFieldError(FieldError* error, const QString& message);

// The customer field named `name`: suggests the form's customers by name
// (their phone as tooltip), passes what is typed and chosen to the form and
// refreshes when the form's customers change. `Form` is a form controller with
// customers(), matchingCustomers(), setCustomerText(), selectCustomer() and
// the customersChanged signal.
template <typename Form>
SuggestionField* salesCustomerField(Form* form, const QString& name, QWidget* parent) {
    auto* field = new SuggestionField(parent);
    field->setObjectName(name);
    field->setPlaceholderText(QObject::tr("Select a customer"));
    field->lineEdit()->setAccessibleName(QObject::tr("Customer"));
    field->setMaxOptions(kMaxSalesFormCustomerOptions);
    field->setPopupMaximumSize(QSize(480, 200));
    field->setFilter([form](const QString& text, int limit) { return form->matchingCustomers(text, limit); });
    field->setDescribe([form](int entry, int role) -> QVariant {
        const db::Customer& customer = form->customers().at(static_cast<std::size_t>(entry));
        if (role == Qt::DisplayRole) return customer.name;
        if (role == Qt::ToolTipRole && customer.phone) return *customer.phone;
        return {};
    });
    QObject::connect(field, &SuggestionField::textEdited, form,
                     [form](const QString& text) { form->setCustomerText(text); });
    QObject::connect(field, &SuggestionField::chosen, form, [form](int entry) { form->selectCustomer(entry); });
    QObject::connect(form, &Form::customersChanged, field, &SuggestionField::refresh);
    return field;
}

// Reads the form's customers and products as a task of `screen`; a failed read
// leaves its list empty and the form usable. `loaded` runs once the reads are
// over while the screen still stands.
template <typename Form>
void loadSalesForm(QWidget* screen, Form* form, std::function<void()> loaded) {
    QPointer<QWidget> self(screen);
    QPointer<Form> loader(form);
    runScreenTask(screen, [self, loader, loaded = std::move(loaded)](ScreenScope&) -> QCoro::Task<void> {
        if (!loader) co_return;
        try {
            co_await loader->load();
        } catch (...) {
            // A failed read leaves its list empty; the form stays usable.
        }
        if (self) loaded();
    });
}

}  // namespace vx
