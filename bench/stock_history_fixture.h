#pragma once

// The files of a large shop's history, shared by the stock report's
// benchmark (stock_history_bench) and the writes' (history_writes_bench): a
// business of its own (no shared fixture) with 100,000 main products and
// 100,000 rows of its one branch ("br1", the same names), and 1,000,000
// completed till orders of two to four lines over the two years before now
// (one in two at the branch, on its rows), the orders of the last year the
// same in both files, so that the two differ by their older history alone.
// Every row is written with plain SQL in one transaction of the
// application's connection, whose step before the commit books the daily
// stock records (data/local/stock_bookings.h), as a download of those rows
// would: about 2.5 minutes for the one-year file, 4.5 for the two-year one,
// kept in VX_BENCH_DIR (the times of a build are printed as it ends). Today
// is 16 December 2025, late in its year, so that the year's view spans as
// many days as it can.
//
// At a smaller size (VX_BENCH_SCALE, bench_support.h) the rows and the
// orders are divided by it, the orders spread over the same two years.

#include "core/providers/app_session.h"

#include "bench_support.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace vx::bench::history {

// 10:00 of 16 December 2025 in the business's day (UTC+3).
inline const QDateTime kNow(QDate(2025, 12, 16), QTime(7, 0), QTimeZone::utc());
inline const QDate kToday(2025, 12, 16);
// Rows of each kind (main, branch), and the orders of the two years.
inline const int kProducts = scaled(100'000);
inline const int kOrders = scaled(1'000'000);
constexpr qint64 kTwoYears = 730LL * 86'400;
constexpr qint64 kMinStock = 10;
inline const QString kBranch = QStringLiteral("br1");

// The head office's administrator (the main rows) and an employee of the
// branch (its rows).
inline const AppSession kAdmin{.userId = "u1", .businessId = "b1", .name = "Ann", .businessName = "Acme Traders",
                               .email = "ann@acme.test", .role = "admin"};
inline const AppSession kClerk{.userId = "u2", .businessId = "b1", .branchId = QStringLiteral("br1"), .name = "Ben",
                               .businessName = "Acme Traders", .email = "ben@acme.test", .role = "employee"};

// --- What is generated ----------------------------------------------------------------
//
// Order k (0 the newest) at now - 1 - k * (two years / kOrders) seconds; at
// the branch when k is odd; its lines l = 0 .. 1 + k % 3 on the row
// (k * 7919 + l * 33343) % kProducts of its side ("p<i>" main, "q<i>" the
// branch's, both named "Product <i>" in six digits), 1 + (k + l) % 3 pieces
// each. Row i holds i % 60 pieces now (the branch's (7 i) % 60), its minimum
// 10. The SQL of the build and these functions say the same.

inline qint64 orderTime(qint64 k) { return kNow.toSecsSinceEpoch() - 1 - k * kTwoYears / kOrders; }
inline int linesOf(qint64 k) { return 2 + int(k % 3); }
inline int rowOf(qint64 k, int l) { return int((k * 7919 + l * 33343) % kProducts); }
inline qint64 piecesOf(qint64 k, int l) { return 1 + (k + l) % 3; }
inline int sideOf(qint64 k) { return int(k % 2); }  // 0 the head office, 1 the branch
inline qint64 stockNow(int side, int i) { return side == 0 ? i % 60 : (qint64(i) * 7) % 60; }
inline QString rowId(int side, int i) { return (side == 0 ? QStringLiteral("p%1") : QStringLiteral("q%1")).arg(i); }
inline QString rowName(int i) { return QStringLiteral("Product %1").arg(i, 6, 10, QLatin1Char('0')); }

// The orders of a history: the newest ones of its years (1 or 2).
inline qint64 ordersOf(int years) { return years == 2 ? kOrders : kOrders / 2; }

// The file of a history, built first when there is none. Another program
// building it at the same time leaves one whole file either way.
QString filePath(int years);

}  // namespace vx::bench::history
