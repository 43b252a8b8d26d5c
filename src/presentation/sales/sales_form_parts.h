#pragma once

// What the invoice form and the quotation form share apart from their lines:
// the customer choice with its suggestion rule, the issue-date range, the
// read of a typed amount and the saving flag around a save.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/customers_table.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vx {

// How the forms show a date: "MM/dd/yyyy".
QString salesFormDateText(const QDateTime& value);

// Reads a typed amount of 0 or more (a blank field is 0) as a form's money
// field does: `value` takes what was read and `error` clears, or `error`
// takes the reader's message and `value` stays as it was.
void readSalesFormAmount(const QString& text, Money& value, QString& error);

// The refusal of a save while a field of the form is marked.
QString salesFormFieldsRefusal();

// The issue date is picked from 1 January 2020 to a year after now.
QDate salesFormFirstIssueDay();
QDate salesFormLastIssueDay(const QDateTime& now);

// Runs the save that `start` begins with the form's saving flag raised
// through `setSaving`; the flag is lowered again when the save fails (the
// failure reaches the caller) or succeeds, unless `form` is gone by then.
template <typename Saved, typename Start>
QCoro::Task<Saved> whileSaving(QObject* form, std::function<void(bool)> setSaving, Start start) {
    setSaving(true);
    QPointer<QObject> alive(form);
    Saved saved;
    try {
        saved = co_await start();
    } catch (...) {
        if (alive) setSaving(false);
        throw;
    }
    if (alive) setSaving(false);
    co_return saved;
}

// The customers a form offers and the one chosen among them.
class SalesCustomerChoice {
public:
    // The business's customers that are not deleted, by name.
    static QCoro::Task<std::vector<db::Customer>> loadCustomers(ProviderContainer& container, AppSession session);

    const std::vector<db::Customer>& customers() const { return customers_; }
    void setCustomers(std::vector<db::Customer> customers) { customers_ = std::move(customers); }
    const std::optional<QString>& selectedId() const { return selectedId_; }

    // Typing: any text other than the selected customer's exact name clears
    // the selection (typing the name back does not restore it). True when
    // the selection was cleared.
    bool typed(const QString& text);
    // The customers whose name contains the text (case-insensitively), by
    // index into customers(), at most `limit`; all of them for an empty text.
    std::vector<int> matching(const QString& text, int limit) const;
    void select(int index);
    // A customer created from the form joins the list and is selected.
    void add(const db::Customer& customer);

private:
    std::vector<db::Customer> customers_;
    std::optional<QString> selectedId_;
};

}  // namespace vx
