#pragma once

// A signed-in administrator of business "b1" over a real database file, with
// rows written by plain SQL: the reports read whatever the tables hold,
// however it came there (downloaded rows included).

#include "data/local/app_database.h"
#include "services/kit/money_figure.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <QString>
#include <gtest/gtest.h>

#include <vector>

namespace vx::test {

// The figure of an amount.
inline kit::MoneyFigure amountOf(double value) { return kit::MoneyFigure(Money::fromReal(value)); }

class ReportsFixture : public SignedInDeviceTest {
protected:
    // Runs each statement in turn.
    void sql(const std::vector<QString>& statements) {
        runTask(db->run([statements](db::Executor& ex) {
            for (const QString& s : statements) ex.execute(s);
        }));
    }

    // A paid order of the point of sale with its items (unit price, quantity,
    // cost price each), stamped with `created`.
    void order(const QString& id, const QString& number, double discount, const QString& extra,
               const std::vector<std::vector<double>>& items, const QString& business = QStringLiteral("b1")) {
        std::vector<QString> statements{
            QStringLiteral("INSERT INTO orders (id, business_id, order_number, status, payment_status, discount) "
                           "VALUES ('%1', '%2', '%3', 'completed', 'paid', %4)")
                .arg(id, business, number)
                .arg(discount)};
        if (!extra.isEmpty()) statements.push_back(QStringLiteral("UPDATE orders SET %1 WHERE id = '%2'").arg(extra, id));
        int k = 0;
        for (const std::vector<double>& item : items) {
            statements.push_back(
                QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, unit_price, quantity, "
                               "cost_price) VALUES ('%1-%2', '%1', '%3', 'Item', %4, %5, %6)")
                    .arg(id)
                    .arg(k++)
                    .arg(item.size() > 3 ? QStringLiteral("p%1").arg(item[3]) : QStringLiteral("p1"))
                    .arg(item[0])
                    .arg(qint64(item[1]))
                    .arg(item[2]));
        }
        sql(statements);
    }
};

}  // namespace vx::test
