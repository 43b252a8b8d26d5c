/*
 * Sets the date, amount and issue-day rules of a sales form and keeps its customer choice. The
 * choice holds the chosen customer by id: matching() returns positions in the loaded list,
 * select() turns a position into an id, and typed() drops that id once the text departs from the
 * name. Positions go stale when setCustomers() replaces the list.
 */
#include "presentation/sales/sales_form_parts.h"

#include "core/utils/number_parsers.h"
#include "core/utils/search_folding.h"
#include "data/local/app_database.h"
#include "services/kit/customer_service.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vx {

QString salesFormDateText(const QDateTime& value) { return value.toString(QStringLiteral("MM/dd/yyyy")); }

void readSalesFormAmount(const QString& text, Money& value, QString& error) {
    const FieldReading<Money> reading = readAmountField(text, AmountRules{.required = false});
    if (!reading) {
        error = reading.message;
        return;
    }
    value = *reading.value;
    error.clear();
}

QString salesFormFieldsRefusal() {
    return QCoreApplication::translate("SalesForm", "Correct the fields marked in red before saving");
}

QDate salesFormFirstIssueDay() { return QDate(2020, 1, 1); }

// Counts 365 days, not a calendar year: from 1 March 2023 the last day is 29 February 2024.
QDate salesFormLastIssueDay(const QDateTime& now) { return now.addDays(365).date(); }

QCoro::Task<std::vector<db::Customer>> SalesCustomerChoice::loadCustomers(ProviderContainer& container,
                                                                          AppSession session) {
    std::vector<db::Customer> rows = co_await loadCustomersByName(container.read(db::dbProvider), session.businessId);
    co_return rows;
}

bool SalesCustomerChoice::typed(const QString& text) {
    if (!selectedId_) return false;
    const auto selected = std::find_if(customers_.begin(), customers_.end(),
                                       [this](const db::Customer& c) { return c.id == *selectedId_; });
    // The comparison is case-sensitive, and a selected id that the list does not hold is cleared
    // too.
    if (selected != customers_.end() && selected->name == text) return false;
    selectedId_.reset();
    return true;
}

std::vector<int> SalesCustomerChoice::matching(const QString& text, int limit) const {
    const QString needle = searchFolded(text);
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(customers_.size()) && static_cast<int>(found.size()) < limit; ++i) {
        if (searchFoldedContains(customers_[static_cast<std::size_t>(i)].name, needle)) found.push_back(i);
    }
    return found;
}

void SalesCustomerChoice::select(int index) { selectedId_ = customers_.at(static_cast<std::size_t>(index)).id; }

void SalesCustomerChoice::add(const db::Customer& customer) {
    // Appended rather than put in name order, so positions already returned by matching() stay
    // right.
    customers_.push_back(customer);
    selectedId_ = customer.id;
}

}  // namespace vx
