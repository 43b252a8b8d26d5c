#include "presentation/sales/sales_form_parts.h"

#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"

#include <algorithm>
#include <utility>

namespace vx {

QString salesFormDateText(const QDateTime& value) { return value.toString(QStringLiteral("MM/dd/yyyy")); }

QDate salesFormFirstIssueDay() { return QDate(2020, 1, 1); }

QDate salesFormLastIssueDay(const QDateTime& now) { return now.addDays(365).date(); }

double plainAmount(const QString& text) { return plainNumberOf(text); }

QCoro::Task<std::vector<db::Customer>> SalesCustomerChoice::loadCustomers(ProviderContainer& container,
                                                                          AppSession session) {
    const db::CustomersTable table;
    db::Query query;
    query.where = table.businessId().equals(session.businessId) && table.isDeleted().equals(false);
    query.orderBy = {table.name().asc()};
    std::vector<db::Customer> rows = co_await container.read(db::dbProvider).select(table, query);
    co_return rows;
}

bool SalesCustomerChoice::typed(const QString& text) {
    if (!selectedId_) return false;
    const auto selected = std::find_if(customers_.begin(), customers_.end(),
                                       [this](const db::Customer& c) { return c.id == *selectedId_; });
    if (selected != customers_.end() && selected->name == text) return false;
    selectedId_.reset();
    return true;
}

std::vector<int> SalesCustomerChoice::matching(const QString& text, int limit) const {
    const QString needle = text.toLower();
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(customers_.size()) && static_cast<int>(found.size()) < limit; ++i) {
        if (customers_[static_cast<std::size_t>(i)].name.toLower().contains(needle)) found.push_back(i);
    }
    return found;
}

void SalesCustomerChoice::select(int index) { selectedId_ = customers_.at(static_cast<std::size_t>(index)).id; }

void SalesCustomerChoice::add(const db::Customer& customer) {
    customers_.push_back(customer);
    selectedId_ = customer.id;
}

}  // namespace vx
