/*
 * Builds one customer query whose search condition is present only when there is text, and offers
 * it both directly on an executor and as a database job.
 */
#include "services/pos/pos_customers.h"

namespace vx {

std::vector<db::Customer> customerSuggestions(db::Executor& ex, const QString& businessId, const QString& text,
                                              int limit) {
    const db::CustomersTable customers;
    QString sql = QStringLiteral("SELECT * FROM customers WHERE business_id = ?1 AND is_deleted = 0");
    std::vector<db::SqlValue> args{businessId};
    if (!text.isEmpty()) {
        // The text is bound twice: lowercased for the name, unchanged for the phone.
        sql += QStringLiteral(" AND (folded_contains(name, ?2) OR instr(phone, ?3) > 0)");
        args.emplace_back(text.toLower());
        args.emplace_back(text);
    }
    // The limit takes the next free number: ?2 without a text, ?4 with one.
    sql += QStringLiteral(" ORDER BY name ASC LIMIT ?") + QString::number(args.size() + 1);
    args.emplace_back(qint64(limit));
    std::vector<db::Customer> rows;
    ex.forEachRow(sql, args, [&](db::ResultRow&& row) { rows.push_back(customers.map(row)); });
    return rows;
}

QCoro::Task<std::vector<db::Customer>> readCustomerSuggestions(db::AppDatabase& database, QString businessId,
                                                               QString text, int limit) {
    // Captures copies, so the job doesn't depend on the coroutine's parameters.
    auto job = [businessId, text, limit](db::Executor& ex) { return customerSuggestions(ex, businessId, text, limit); };
    std::vector<db::Customer> rows = co_await database.run(std::move(job));
    co_return rows;
}

}  // namespace vx
