/*
 * Builds the production report from two queries, one over manufacture orders and one over daily
 * records, and turns a finished report into comma-separated text. Both queries add their
 * quantities to one map of days while filling their own list; the day totals and the overall
 * output are then drawn from that map. The export works on the report alone and reads no database,
 * so it matches the report it is given. Small helpers compute the period's start and thin out the
 * chart's labels.
 */
#include "services/manufacturing/manufacturing_reports.h"

#include "core/utils/formatters.h"
#include "data/local/sql_value.h"
#include "services/kit/product_kinds.h"

#include <QMap>
#include <QStringList>

#include <cmath>
#include <utility>

namespace vx::mfg {

namespace {

std::optional<QString> mfgReportText(const db::SqlValue& v) {
    if (db::isNull(v)) return std::nullopt;
    return db::readText(v);
}

// Reads the business from ?1, so a query that uses this join must bind it first. The conditions
// belong to the join and not to WHERE: a line whose product is deleted or not finished keeps its
// quantity in the report and only loses the name.
QString mfgFinishedJoin(const QString& productColumn) {
    return QStringLiteral(" LEFT JOIN products p ON p.id = ") + productColumn +
           QStringLiteral(" AND p.business_id = ?1 AND p.is_deleted = 0 AND ") +
           kit::kindConditionSql(kit::ProductKind::Finished, QStringLiteral("p"));
}

// A cell as the export writes it: as it is, unless a spreadsheet would run it
// (a leading apostrophe) or it would break its line's cells (quoted).
QString mfgExportCell(const QString& text) {
    QString cell = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // A lone "-" stays as it is, while "-5" becomes "'-5". This comes before the quoting so that
    // the apostrophe ends up inside the quotes: "=A1,B1" is written as "'=A1,B1" with the quotes
    // around it.
    if (!cell.isEmpty() && formulaStarts.contains(cell.front()) && cell != QLatin1String("-")) {
        cell.prepend(QLatin1Char('\''));
    }
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n')) ||
        cell.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer ones are added; the other way round, the
        // enclosing quotes would be doubled as well.
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

}  // namespace

// Counts whole 24-hour spans, not calendar days, so the local clock time can shift across a
// daylight saving change. The cast comes first so that the product is computed in 64 bits.
QDateTime periodStartOf(const QDateTime& now, int days) { return now.addSecs(-qint64(days) * 24 * 3600); }

ProductionReport productionReport(db::Executor& ex, const QString& businessId, const QDateTime& periodStart) {
    return ex.reading([&] {
        ProductionReport report;
        const std::vector<db::SqlValue> args{businessId, db::toSql(periodStart)};
        // Shared by both queries, so an order of 5 and a daily record of 3 on the same date give
        // one total of 8. QMap iterates in key order, which is what puts the oldest day first.
        QMap<QDate, double> days;
        // The period is tested on the completion time, or on the update time without one, but the
        // lines are sorted by creation, so their completion times need not descend.
        ex.forEachRow(
            QStringLiteral("SELECT o.reference, p.name, o.quantity, COALESCE(o.completed_at, o.updated_at), o.status "
                           "FROM manufacturing_orders o") +
                mfgFinishedJoin(QStringLiteral("o.product_id")) +
                QStringLiteral(" WHERE o.business_id = ?1 AND o.operation_type = 'manufacture' AND o.status = 'done' "
                               "AND o.stock_applied = 1 AND COALESCE(o.completed_at, o.updated_at) > ?2 "
                               "ORDER BY o.created_at DESC, o.rowid DESC"),
            args, [&](db::ResultRow&& r) {
                ReportOrderLine line{.reference = db::readText(r.at(0)),
                                     .productName = mfgReportText(r.at(1)),
                                     .quantity = db::readReal(r.at(2)),
                                     .completedAt = db::readDateTime(r.at(3)),
                                     .status = db::readText(r.at(4))};
                // The same fallback time that passed the period test picks the day. It must be
                // read before the line is moved into the report on the next step.
                days[line.completedAt.date()] += line.quantity;
                report.orders.push_back(std::move(line));
            });
        ex.forEachRow(QStringLiteral("SELECT r.record_date, r.reference, p.name, r.quantity, r.status "
                                     "FROM manufacturing_records r") +
                          mfgFinishedJoin(QStringLiteral("r.product_id")) +
                          QStringLiteral(" WHERE r.business_id = ?1 AND r.record_type = 'daily_records' "
                                         "AND r.record_date > ?2 ORDER BY r.record_date DESC, r.rowid DESC"),
                      args, [&](db::ResultRow&& r) {
                          ReportRecordLine line{.recordDate = db::readDateTime(r.at(0)),
                                                .reference = db::readText(r.at(1)),
                                                .productName = mfgReportText(r.at(2)),
                                                .quantity = db::readReal(r.at(3)),
                                                .status = db::readText(r.at(4))};
                          days[line.recordDate.date()] += line.quantity;
                          report.records.push_back(std::move(line));
                      });
        for (auto it = days.cbegin(); it != days.cend(); ++it) {
            report.days.push_back({it.key(), it.value()});
            report.totalOutput += it.value();
        }
        // Counts lines, not quantities: 2 orders and 3 daily records give 5.
        report.completedCount = qint64(report.orders.size() + report.records.size());
        return report;
    });
}

db::QueryWatch watchProductionReport(db::AppDatabase& database, const QString& businessId,
                                     const QDateTime& periodStart, std::function<void(ProductionReport)> onData,
                                     std::function<void(std::exception_ptr)> onError) {
    // The period start is captured once, so later runs of the watch keep it; a period that moves
    // on with the clock needs a new watch.
    return database.watch<ProductionReport>(
        [businessId, periodStart](db::Executor& ex) { return productionReport(ex, businessId, periodStart); },
        std::move(onData), std::move(onError));
}

QString dayLabel(const QDate& day) { return QStringLiteral("%1/%2").arg(day.day()).arg(day.month()); }

bool lineChartLabels(int index, int count) {
    if (count < 13) return true;
    // Integer form of rounding count / 6 up: 13 entries give 18 / 6 = 3 and label 0, 3, 6, 9 and
    // 12; 30 entries give 35 / 6 = 5 and label six of them. The first entry is labelled in either
    // case.
    const int every = (count + 5) / 6;
    return index % every == 0;
}

QString productionCsv(const ProductionReport& report) {
    QStringList lines{QStringLiteral("Date,Reference,Product,Quantity,Status")};
    // Keeps orders and records in the same five columns as the heading. A missing product becomes
    // an empty cell, so later cells do not shift. The quantity bypasses mfgExportCell, so a
    // negative number gets no apostrophe and remains a number.
    auto line = [](const QDateTime& date, const QString& reference, const std::optional<QString>& product,
                   double quantity, const QString& status) {
        return QStringList{mfgExportCell(Fmt::date(date)), mfgExportCell(reference), mfgExportCell(product.value_or(QString())),
                           db::realText(quantity), mfgExportCell(status)}
            .join(QLatin1Char(','));
    };
    for (const ReportOrderLine& o : report.orders) {
        lines << line(o.completedAt, o.reference, o.productName, o.quantity, o.status);
    }
    for (const ReportRecordLine& r : report.records) {
        lines << line(r.recordDate, r.reference, r.productName, r.quantity, r.status);
    }
    // An empty report gives the heading line alone.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace vx::mfg
