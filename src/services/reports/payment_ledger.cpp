/*
 * Reads one payment channel's money movements over a range of days as ledger lines with a running
 * balance, sums them up, and writes them as CSV or a printed table. The summary and the lines wrap
 * the same SQL from `linesSql` with the same first four arguments, so they cover the same
 * movements. `loadLedgerPage` reads both inside one `reading` call, while `loadLedgerLines` takes
 * the whole range for the exports. `lineOf` picks columns by position, so it and the SELECT in
 * `readLedgerLines` must change together.
 */
#include "services/reports/payment_ledger.h"

#include "core/utils/formatters.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/kit/branch_scope.h"
#include "services/kit/csv_writer.h"
#include "services/kit/service_kit.h"
#include "services/kit/table_export.h"
#include "services/reports/money_movements.h"

#include <QCoreApplication>
#include <QLocale>

namespace vx::reports {

namespace {

struct LedgerText {
    Q_DECLARE_TR_FUNCTIONS(PaymentLedger)
};

// The condition that the payment method `column` names the channel. The
// channel's words are the code's own, never typed text.
QString channelSql(PaymentChannel channel, const QString& column) {
    // A NULL method becomes '' and so matches no channel.
    const QString lowered = QStringLiteral("lower(COALESCE(%1, ''))").arg(column);
    // In '%%1%' only the middle "%1" is a place marker; the outer signs stay as LIKE wildcards,
    // giving '%cash%' for "cash". The word may stand anywhere, so a method such as "Bank/Cash" is
    // in both the bank and the cash ledger.
    auto like = [&lowered](const char* word) { return lowered + QStringLiteral(" LIKE '%%1%'").arg(QLatin1String(word)); };
    switch (channel) {
    case PaymentChannel::Cash: return like("cash");
    case PaymentChannel::Bank: return like("bank");
    case PaymentChannel::Mobile:
        // The brackets are needed because the condition is joined to others with AND, which binds
        // tighter than OR.
        return QStringLiteral("(%1 OR %2 OR %3 OR %4)").arg(like("mobile"), like("momo"), like("mtn"), like("airtel"));
    }
    return QStringLiteral("0");
}

// ?1 the business, ?2 and ?3 the range's start and end in stored seconds,
// ?4 the branch the session is limited to (NULL: every branch).
std::vector<db::SqlValue> ledgerArgs(const AppSession& session, const LedgerRange& range) {
    const std::optional<QString> branchId = kit::scopedBranchId(session);
    // The order here is that of ?1 to ?4. The end is local midnight of the day after the last,
    // reached by counting days rather than 24 hours, so a day on which the clocks change is
    // covered whole.
    return {db::toSql(session.businessId), db::toSql(QDateTime(range.from, QTime(0, 0), Qt::LocalTime)),
            db::toSql(QDateTime(range.to.addDays(1), QTime(0, 0), Qt::LocalTime)),
            branchId ? db::toSql(*branchId) : db::SqlValue{}};
}

// Every movement of the range whose payment method names the channel
// (money_movements.h): a sale and the payment recorded for it are one line,
// the sale's; a paid return's refund, the expenses and what was paid to
// suppliers are lines of money out.
QString linesSql(PaymentChannel channel) {
    return moneyMovementsSql([channel](const QString& method) { return channelSql(channel, method); });
}

bool isAccountLine(const QString& line) {
    // The word and its colon must open the line: "  Bank: ABC" counts, "Paid to bank: ABC" and
    // "Bank : ABC" do not.
    const QString lowered = line.trimmed().toLower();
    return lowered.startsWith(QLatin1String("bank:")) || lowered.startsWith(QLatin1String("account:")) ||
           lowered.startsWith(QLatin1String("provider:"));
}

// Keeps NULL apart from empty text, which `lineOf` relies on to choose between a fallback and the
// stored value.
std::optional<QString> optionalText(const db::SqlValue& v) {
    if (db::isNull(v)) return std::nullopt;
    return db::readText(v);
}

// The business date of a line as the ledger shows every date, "dd MMM yyyy":
// a transaction's or expense's stored date when it reads as one (a text that
// does not stays as stored), else the day of its stored time.
QString ledgerDateText(const std::optional<QString>& stored, const QDateTime& at) {
    if (!stored) return Fmt::date(at);
    // The first ten characters hold the day even when a time follows: "2026-06-30T14:05" is read
    // as 2026-06-30.
    const QDate day = QDate::fromString(stored->trimmed().left(10), Qt::ISODate);
    if (!day.isValid()) return *stored;
    return Fmt::date(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

LedgerLine lineOf(const db::ResultRow& r) {
    // Columns: the 13 of moneyMovementsSql, the balance, then the customer's,
    // the branch's and the user's names and the user's department and role.
    LedgerLine line;
    const auto kind = MovementKind(db::readValue<qint64>(r.at(0)));
    line.order = kind == MovementKind::Sale;
    line.sortDate = db::readDateTime(r.at(2));
    line.debit = kit::figureOfUnits(r.at(3));
    line.credit = kit::figureOfUnits(r.at(4));
    const std::optional<QString> customerId = optionalText(r.at(5));
    const std::optional<QString> branchId = optionalText(r.at(6));
    const std::optional<QString> userId = optionalText(r.at(7));
    const QString dash = QStringLiteral("-");
    line.documentNumber = optionalText(r.at(8)).value_or(dash);
    const QString method = optionalText(r.at(9)).value_or(QString());
    const std::optional<QString> text = optionalText(r.at(10));
    const std::optional<QString> day = optionalText(r.at(11));
    const std::optional<QString> party = optionalText(r.at(12));
    line.runningBalance = kit::figureOfUnits(r.at(13));
    const std::optional<QString> customerName = optionalText(r.at(14));
    const std::optional<QString> branchName = optionalText(r.at(15));
    const std::optional<QString> userName = optionalText(r.at(16));
    // A user counts as found only when the row has an id and the join gave a name for it.
    const bool userFound = userId && userName;

    // No id at all means the main branch; an id whose branch has no name to show gives the dash.
    // The parties below draw the same line between no customer and one not found.
    line.branch = !branchId ? LedgerText::tr("Main Branch") : branchName.value_or(dash);
    line.date = ledgerDateText(day, line.sortDate);
    QStringList parts;
    switch (kind) {
    case MovementKind::Sale:
    case MovementKind::Refund: {
        line.party = !customerId ? LedgerText::tr("Walk-in") : customerName.value_or(dash);
        line.accountProvider = method;
        if (text && !text->trimmed().isEmpty()) parts.append(text->trimmed());
        const QString what =
            kind == MovementKind::Sale ? LedgerText::tr("POS sale") : LedgerText::tr("Refund of a return");
        parts.append(userFound ? what + QStringLiteral(" by ") + *userName : what);
        break;
    }
    case MovementKind::Transaction: {
        // A customer id decides even when its name is missing: the party is then the dash, and the
        // user is tried only when there is no customer id.
        line.party = customerId ? customerName.value_or(dash) : (userFound ? *userName : dash);
        // The same text is split in two: "Bank: ABC\nRent June" gives the account "ABC" here and
        // the note "Rent June" on the next line.
        line.accountProvider = accountFromText(text, method);
        if (const std::optional<QString> notes = notesWithoutAccount(text)) parts.append(*notes);
        // The department is taken unless it is NULL, then the role. An empty department is not
        // NULL, so it is chosen and then adds no part.
        const std::optional<QString> department = userFound ? (db::isNull(r.at(17)) ? optionalText(r.at(18))
                                                                                     : optionalText(r.at(17)))
                                                            : std::nullopt;
        if (department && !department->isEmpty()) parts.append(QStringLiteral("Dept/Role: ") + *department);
        break;
    }
    case MovementKind::Expense:
        line.party = party.value_or(LedgerText::tr("Other"));
        line.accountProvider = method;
        parts.append(LedgerText::tr("Expense"));
        if (text && !text->trimmed().isEmpty()) parts.append(text->trimmed());
        break;
    case MovementKind::SupplierPayment:
        line.party = party.value_or(dash);
        line.accountProvider = method;
        parts.append(LedgerText::tr("Supplier payment"));
        break;
    }
    // Joining only the parts that were added leaves no stray separators, and a transaction with
    // neither notes nor department gets an empty description.
    line.description = parts.join(QStringLiteral(" | "));
    return line;
}

}  // namespace

// The key must match exactly, in lower case; it is not a payment method's text, which
// `matchesPaymentChannel` searches in any case.
std::optional<PaymentChannel> paymentChannelOf(const QString& key) {
    if (key == QLatin1String("bank")) return PaymentChannel::Bank;
    if (key == QLatin1String("cash")) return PaymentChannel::Cash;
    if (key == QLatin1String("mobile")) return PaymentChannel::Mobile;
    return std::nullopt;
}

QString paymentLedgerTitle(PaymentChannel channel) {
    switch (channel) {
    case PaymentChannel::Bank: return LedgerText::tr("Bank Ledger");
    case PaymentChannel::Cash: return LedgerText::tr("Cash Ledger");
    case PaymentChannel::Mobile: return LedgerText::tr("Mobile Money Ledger");
    }
    return {};
}

QString paymentChannelName(PaymentChannel channel) {
    switch (channel) {
    case PaymentChannel::Bank: return LedgerText::tr("Bank");
    case PaymentChannel::Cash: return LedgerText::tr("Cash");
    case PaymentChannel::Mobile: return LedgerText::tr("Mobile Money");
    }
    return {};
}

// Applies the same words as `channelSql` to a text in memory. A word added to one must be added to
// the other, or this answer and the ledger's lines would disagree.
bool matchesPaymentChannel(PaymentChannel channel, const QString& paymentMethod) {
    const QString m = paymentMethod.toLower();
    switch (channel) {
    case PaymentChannel::Cash: return m.contains(QLatin1String("cash"));
    case PaymentChannel::Bank: return m.contains(QLatin1String("bank"));
    case PaymentChannel::Mobile:
        return m.contains(QLatin1String("mobile")) || m.contains(QLatin1String("momo")) ||
               m.contains(QLatin1String("mtn")) || m.contains(QLatin1String("airtel"));
    }
    return false;
}

LedgerRange LedgerRange::monthOf(QDate day) {
    const QDate first(day.year(), day.month(), 1);
    // Also holds across a year's end: for 15 December 2026, 1 January 2027 less one day is 31
    // December.
    return {first, first.addMonths(1).addDays(-1)};
}

QString LedgerRange::label() const {
    return from.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + to.toString(QStringLiteral("dd/MM/yyyy"));
}

QString accountFromText(const std::optional<QString>& text, const QString& fallback) {
    if (!text) return fallback;
    for (const QString& line : text->split(QLatin1Char('\n'))) {
        if (!isAccountLine(line)) continue;
        const QString trimmed = line.trimmed();
        // `isAccountLine` has made sure there is a colon. Only the first one splits, so "Account:
        // ABC: 12" gives "ABC: 12".
        const QString rest = trimmed.mid(trimmed.indexOf(QLatin1Char(':')) + 1).trimmed();
        // The first account line settles the result: if it names nothing, the fallback is returned
        // and later account lines are not looked at.
        return rest.isEmpty() ? fallback : rest;
    }
    return fallback;
}

std::optional<QString> notesWithoutAccount(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QStringList kept;
    for (const QString& line : text->split(QLatin1Char('\n'))) {
        // Drops all account lines, not just the one `accountFromText` used. The kept lines keep
        // their own blanks; only the ends of the joined text are trimmed.
        if (!isAccountLine(line)) kept.append(line);
    }
    const QString rest = kept.join(QLatin1Char('\n')).trimmed();
    if (rest.isEmpty()) return std::nullopt;
    return rest;
}

LedgerSummary readLedgerSummary(db::Executor& ex, const AppSession& session, PaymentChannel channel,
                                const LedgerRange& range) {
    const QString sql =
        QStringLiteral("SELECT COUNT(*), exact_sum(money_in), exact_sum(money_out) FROM (%1)").arg(linesSql(channel));
    const std::vector<db::ResultRow> rows = ex.query(sql, ledgerArgs(session, range));
    LedgerSummary out;
    if (rows.empty()) return out;
    out.lines = db::readValue<qint64>(rows.front().at(0));
    const kit::MoneyFigure debit = kit::figureOfUnits(rows.front().at(1));
    const kit::MoneyFigure credit = kit::figureOfUnits(rows.front().at(2));
    // With 100 in and 30 out, the turnover is 130 and the closing balance 70.
    out.total = debit + credit;
    out.closingBalance = debit - credit;
    return out;
}

std::vector<LedgerLine> readLedgerLines(db::Executor& ex, const AppSession& session, PaymentChannel channel,
                                        const LedgerRange& range, qint64 offset, qint64 limit) {
    // The window sums from oldest to newest, and the outer ORDER BY reverses the same three keys,
    // so the balances read upwards: +100, -30, +50 are listed as 120, 70, 100. The window is
    // worked out before LIMIT, so a later page still has the balances of the whole range. kind and
    // id settle equal times the same way in both orders; otherwise lines and balances could fall
    // out of step. The left joins keep a line whose customer, branch or user is not found.
    const QString sql =
        QStringLiteral("SELECT l.*, exact_sum(l.money_in - l.money_out) OVER (ORDER BY l.at, l.kind, l.id ROWS "
                       "UNBOUNDED PRECEDING), c.name, b.name, u.name, u.department, u.department_role FROM (%1) l "
                       "LEFT JOIN customers c ON c.id = l.customer_id LEFT JOIN branches b ON b.id = l.branch_id "
                       "LEFT JOIN users u ON u.id = l.user_id ORDER BY l.at DESC, l.kind DESC, l.id DESC "
                       "LIMIT ?5 OFFSET ?6")
            .arg(linesSql(channel));
    std::vector<db::SqlValue> args = ledgerArgs(session, range);
    // The limit goes first: it is ?5 and the offset ?6.
    args.push_back(db::toSql(limit));
    args.push_back(db::toSql(offset));
    std::vector<LedgerLine> out;
    ex.forEachRow(sql, args, [&out](db::ResultRow&& r) { out.push_back(lineOf(r)); });
    return out;
}

QCoro::Task<LedgerPage> loadLedgerPage(ProviderContainer& container, PaymentChannel channel, LedgerRange range,
                                       qint64 offset, qint64 limit) {
    const AppSession session = kit::requireSession(container);
    db::AppDatabase& database = container.read(db::dbProvider);
    // Everything is captured by value, the session having been read from the container beforehand,
    // so the work on the database does not touch the container.
    QCoro::Task<LedgerPage> reading = database.run([session, channel, range, offset, limit](db::Executor& ex) {
        return ex.reading([&] {
            LedgerPage page;
            page.summary = readLedgerSummary(ex, session, channel, range);
            page.offset = offset;
            page.lines = readLedgerLines(ex, session, channel, range, offset, limit);
            return page;
        });
    });
    LedgerPage page = co_await std::move(reading);
    co_return page;
}

QCoro::Task<std::vector<LedgerLine>> loadLedgerLines(ProviderContainer& container, PaymentChannel channel,
                                                     LedgerRange range) {
    const AppSession session = kit::requireSession(container);
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<std::vector<LedgerLine>> reading = database.run([session, channel, range](db::Executor& ex) {
        // SQLite takes a negative LIMIT as no limit, so -1 from offset 0 reads the whole range.
        return readLedgerLines(ex, session, channel, range, 0, -1);
    });
    std::vector<LedgerLine> lines = co_await std::move(reading);
    co_return lines;
}

// The order of these nine headings is the order of the cells in `ledgerCsv` and `ledgerDocument`
// and of the weights there; a column changed here has to be changed in all of them.
QStringList ledgerExportHeadings() {
    return {QStringLiteral("Party"),       QStringLiteral("Branch"), QStringLiteral("Document Number"),
            QStringLiteral("Account / Provider"), QStringLiteral("Description"), QStringLiteral("Date"),
            QStringLiteral("Debit"),       QStringLiteral("Credit"), QStringLiteral("Running Balance")};
}

QString ledgerCsv(const std::vector<LedgerLine>& lines) {
    CsvWriter writer(ledgerExportHeadings());
    for (const LedgerLine& l : lines) {
        // The three figures go in as amounts rather than as text, so the CSV writer formats them
        // itself, while the printed table uses the caller's `money`.
        writer.addRow({CsvCell::text(l.party), CsvCell::text(l.branch), CsvCell::text(l.documentNumber),
                       CsvCell::text(l.accountProvider), CsvCell::text(l.description), CsvCell::text(l.date),
                       CsvCell::amount(l.debit), CsvCell::amount(l.credit), CsvCell::amount(l.runningBalance)});
    }
    return writer.text();
}

print::Document ledgerDocument(const QString& title, const std::vector<LedgerLine>& lines,
                               const std::function<QString(const kit::MoneyFigure&)>& money) {
    // One weight per heading, with the description widest.
    static const std::vector<double> weights{2, 2, 2, 2, 3, 1.5, 1.7, 1.7, 1.8};
    std::vector<std::vector<QString>> rows;
    rows.reserve(lines.size());
    for (const LedgerLine& l : lines) {
        // The lines keep the order they are given in. Those from `loadLedgerLines` are newest
        // first, so the top row's running balance is the closing balance of the range.
        rows.push_back({l.party, l.branch, l.documentNumber, l.accountProvider, l.description, l.date, money(l.debit),
                        money(l.credit), money(l.runningBalance)});
    }
    return kit::titledTableDocument(title, kit::weightedColumns(ledgerExportHeadings(), weights, 6), std::move(rows),
                                    kit::PageOrientation::Landscape);
}

}  // namespace vx::reports
