/*
 * Reads one deposit ledger from the local database and turns it into rows, CSV text or a printable
 * document. A load takes the current session and runs the read on the database, which asks for the
 * permission, lists the deposits, then the transactions, and last fetches both totals. The bank
 * name has no column of its own: it sits as a line inside the notes, and two helpers split that
 * text into bank name and description. The export functions work only on the ledger already read
 * and run no query.
 */
#include "services/reports/deposit_ledgers.h"

#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/auth/permission_keys.h"
#include "services/kit/csv_writer.h"
#include "services/kit/payment_methods.h"
#include "services/kit/service_kit.h"
#include "services/kit/table_export.h"

#include <QCoreApplication>
#include <QStringList>

#include <utility>

namespace vx::reports {

namespace {

// Gives the free functions and static methods of this file a tr() with the context
// "DepositLedgers".
struct DepositText {
    Q_DECLARE_TR_FUNCTIONS(DepositLedgers)
};

// Decides for both helpers below what a bank line is, so the line that gives the name is also one
// that leaves the description. " BANK: First" counts, "Banker: First" does not, nor does "Bank :
// First" with a space before the colon.
bool isLedgerBankLine(const QString& line) { return line.trimmed().toLower().startsWith(QLatin1String("bank:")); }

std::optional<QString> optionalLedgerText(const db::SqlValue& v) {
    return db::isNull(v) ? std::nullopt : std::optional<QString>(db::readText(v));
}

}  // namespace

const std::vector<LedgerTypeInfo>& ledgerTypes() {
    // Built once, on the first call, so the labels keep the language in force at that moment. The
    // entries must stand in the order of the LedgerType enum, because ledgerTypeInfo uses the enum
    // value as an index.
    static const std::vector<LedgerTypeInfo> types{
        {LedgerType::Bank, QStringLiteral("bank"), DepositText::tr("Bank Ledger"),
         DepositText::tr("View bank transactions"), QStringLiteral("Bank"), 0xFF8B5CF6},
        {LedgerType::Cash, QStringLiteral("cash"), DepositText::tr("Cash Ledger"),
         DepositText::tr("View cash transactions"), QStringLiteral("Cash"), 0xFFF97316},
        {LedgerType::Mobile, QStringLiteral("mobile_money"), DepositText::tr("Mobile Money"),
         DepositText::tr("View mobile money transactions"), QStringLiteral("Mobile Money"), 0xFF06B6D4},
        {LedgerType::Banked, QStringLiteral("banked"), DepositText::tr("Banked Amounts"),
         DepositText::tr("View all recorded deposits"), std::nullopt, 0xFF10B981},
    };
    return types;
}

// The reference points into the static list and stays valid for the whole run. A value past the
// end of the list makes at() throw.
const LedgerTypeInfo& ledgerTypeInfo(LedgerType type) { return ledgerTypes().at(std::size_t(type)); }

QString bankNameFromText(const std::optional<QString>& text) {
    if (!text) return QStringLiteral("-");
    for (const QString& line : text->split(QLatin1Char('\n'))) {
        if (!isLedgerBankLine(line)) continue;
        // "bank:" is five characters long, so " Bank: First " is trimmed, cut after the colon and
        // trimmed again to "First". The first bank line decides: when its name is empty the result
        // is "-", even if a later line carries one.
        const QString name = line.trimmed().mid(5).trimmed();
        return name.isEmpty() ? QStringLiteral("-") : name;
    }
    return QStringLiteral("-");
}

// Drops every bank line, not just the one the name is taken from. "Bank: First", a line feed and
// "Paid late" leave "Paid late". Blank lines between kept lines survive, since only the ends of
// the joined text are trimmed.
std::optional<QString> notesWithoutBank(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QStringList kept;
    for (const QString& line : text->split(QLatin1Char('\n')))
        if (!isLedgerBankLine(line)) kept.push_back(line);
    const QString rest = kept.join(QLatin1Char('\n')).trimmed();
    return rest.isEmpty() ? std::nullopt : std::optional<QString>(rest);
}

QString DepositLedgerService::permissionMessage() {
    return DepositText::tr("You do not have permission to view reports.");
}

DepositLedger DepositLedgerService::read(db::Executor& ex, const AppSession& session, LedgerType type) {
    const LedgerTypeInfo& info = ledgerTypeInfo(type);
    // The names of the buyer and of the branch: ?3 stands for "no customer"
    // (a deposit's "General Deposit", a transaction's "-"), ?4 for "Main Branch".
    static const QString names = QStringLiteral(
        "CASE WHEN x.customer_id IS NULL THEN ?3 ELSE COALESCE((SELECT c.name FROM customers c WHERE c.id = "
        "x.customer_id AND c.business_id = ?1 LIMIT 1), '-') END, "
        "CASE WHEN x.branch_id IS NULL THEN ?4 ELSE COALESCE((SELECT b.name FROM branches b WHERE b.id = x.branch_id "
        "AND b.business_id = ?1 LIMIT 1), '-') END");
    // Must yield the same six columns in the same order as the transactions query below, since
    // lineOf reads both by position. The rowid settles the order of deposits created at the same
    // moment.
    static const QString depositsSql = QStringLiteral("SELECT ") + names +
                                       QStringLiteral(", x.reference, x.notes, x.deposit_date, x.amount FROM deposits x "
                                                      "WHERE x.business_id = ?1 AND x.deposit_type = ?2 "
                                                      "ORDER BY x.created_at DESC, x.rowid DESC");
    // The two arg() calls bind to the last literal alone, not to the joined text: %1 becomes the
    // limit and %2 the comparison of the payment method. The ?1 to ?4 marks are left for the
    // database to bind.
    static const QString transactionsSql =
        QStringLiteral("SELECT ") + names +
        QStringLiteral(", x.transaction_number, x.description, x.transaction_date, x.amount FROM transactions x "
                       "WHERE x.business_id = ?1 AND %2 ORDER BY x.created_at DESC, x.rowid DESC "
                       "LIMIT %1")
            .arg(kLedgerTransactionLimit)
            .arg(kit::paymentMethodIsSql(QStringLiteral("x.payment_method"), QStringLiteral("?2")));
    // The inner SELECT repeats the filter, order and limit of the transactions list, so with 250
    // matching transactions the total covers the same 200 that are listed. Change one query and
    // the other has to follow. Here ?3 is the payment method, while in the two list queries it is
    // the text for a missing customer.
    static const QString totalsSql =
        QStringLiteral("SELECT (SELECT exact_sum(%1) FROM deposits WHERE business_id = ?1 AND deposit_type = ?2), "
                       "(SELECT exact_sum(%1) FROM (SELECT amount FROM transactions WHERE business_id = ?1 AND "
                       "%3 ORDER BY created_at DESC, rowid DESC LIMIT %2))")
            .arg(kit::unitsSql(QStringLiteral("amount")))
            .arg(kLedgerTransactionLimit)
            .arg(kit::paymentMethodIsSql(QStringLiteral("payment_method"), QStringLiteral("?3")));
    const QString mainBranch = DepositText::tr("Main Branch");
    // Columns by position: buyer, branch, document number, notes, date, amount. The notes are read
    // once and feed both the description and the bank name.
    auto lineOf = [](db::ResultRow& r, bool deposit) {
        const std::optional<QString> notes = optionalLedgerText(r.at(3));
        return DepositLedgerLine{.buyerName = db::readText(r.at(0)),
                                 .branch = db::readText(r.at(1)),
                                 .documentNumber = optionalLedgerText(r.at(2)).value_or(QStringLiteral("-")),
                                 .description = notesWithoutBank(notes).value_or(QStringLiteral("-")),
                                 .bankName = bankNameFromText(notes),
                                 .date = db::readText(r.at(4)),
                                 .amount = db::readMoney(r.at(5)),
                                 .deposit = deposit};
    };
    return ex.reading([&] {
        // Asked before any ledger row is queried, and here rather than in load, so a direct caller
        // of read passes the same check.
        kit::requirePermission(ex, session, permission_keys::kReportsView, permissionMessage());
        DepositLedger ledger;
        ex.forEachRow(depositsSql,
                      {db::toSql(session.businessId), db::toSql(info.depositType),
                       db::toSql(DepositText::tr("General Deposit")), db::toSql(mainBranch)},
                      [&](db::ResultRow&& r) { ledger.lines.push_back(lineOf(r, true)); });
        // The banked ledger names no payment method, so its lines are deposits alone.
        if (info.transactionMethod) {
            ex.forEachRow(transactionsSql,
                          {db::toSql(session.businessId), db::toSql(*info.transactionMethod),
                           db::toSql(QStringLiteral("-")), db::toSql(mainBranch)},
                          [&](db::ResultRow&& r) { ledger.lines.push_back(lineOf(r, false)); });
        }
        // A SELECT of two subqueries without a FROM gives exactly one row, even for an empty
        // ledger, so front() has a row to take.
        const db::ResultRow totals =
            ex.query(totalsSql, {db::toSql(session.businessId), db::toSql(info.depositType),
                                 info.transactionMethod ? db::toSql(*info.transactionMethod) : db::SqlValue{}})
                .front();
        ledger.totalDeposits = kit::figureOfUnits(totals.at(0));
        ledger.totalTransactions = kit::figureOfUnits(totals.at(1));
        return ledger;
    });
}

QCoro::Task<DepositLedger> DepositLedgerService::load(LedgerType type) {
    const AppSession current = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    // The lambda holds its own copies of the session and the type, so the read does not lean on
    // the locals of this coroutine.
    QCoro::Task<DepositLedger> reading =
        database.run([session = current, type](db::Executor& ex) { return read(ex, session, type); });
    DepositLedger ledger = co_await std::move(reading);
    co_return ledger;
}

// Keeps the ledger's order of lines. The seven cells must match the headings in
// depositLedgerDocument, which pairs them by position.
std::vector<std::vector<QString>> depositLedgerRows(const DepositLedger& ledger, const Fmt& fmt) {
    std::vector<std::vector<QString>> rows;
    rows.reserve(ledger.lines.size());
    for (const DepositLedgerLine& l : ledger.lines)
        rows.push_back({l.buyerName, l.branch, l.documentNumber, l.description, l.bankName, l.date, fmt.money(l.amount)});
    return rows;
}

QString depositLedgerCsv(const DepositLedger& ledger) {
    // These headings are not translated, unlike those of the printed document, so the CSV has the
    // same columns in every language.
    CsvWriter csv({QStringLiteral("Buyer Name"), QStringLiteral("Branch"), QStringLiteral("Document Number"),
                   QStringLiteral("Description"), QStringLiteral("Bank Name"), QStringLiteral("Date"),
                   QStringLiteral("Amount")});
    for (const DepositLedgerLine& l : ledger.lines) {
        // The amount goes in as a Money value, not as the text of a Fmt, so the export does not
        // vary with the display format.
        csv.addRow({CsvCell::text(l.buyerName), CsvCell::text(l.branch), CsvCell::text(l.documentNumber),
                    CsvCell::text(l.description), CsvCell::text(l.bankName), CsvCell::text(l.date),
                    CsvCell::amount(l.amount)});
    }
    return csv.text();
}

// Expects rows shaped like those of depositLedgerRows. The description has the largest weight, 3
// of 15, and the other six columns have 2 each.
print::Document depositLedgerDocument(const QString& label, const std::vector<std::vector<QString>>& rows) {
    return kit::titledTableDocument(
        label,
        kit::weightedColumns({DepositText::tr("Buyer Name"), DepositText::tr("Branch"),
                              DepositText::tr("Document Number"), DepositText::tr("Description"),
                              DepositText::tr("Bank Name"), DepositText::tr("Date"), DepositText::tr("Amount")},
                             {2, 2, 2, 3, 2, 2, 2}, 6),
        rows, kit::PageOrientation::Landscape);
}

}  // namespace vx::reports
