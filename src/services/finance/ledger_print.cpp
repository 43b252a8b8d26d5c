/*
 * Builds the A5 printout of one ledger line. ledgerEntryPrintout() takes the session, reads from
 * the database what the line's kind needs, and passes it to ledgerEntryDocument(), which picks a
 * layout and lets a builder fill the document's body from top to bottom. The builders read no
 * database: they work from the line, the gathered LedgerPrintData and Fmt. A point-of-sale receipt
 * draws its heading from data.header, the other layouts from data.businessName and data.email, so
 * the loading and the layout must take the same branch.
 */
#include "services/finance/ledger_print.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/finance/ledger_query.h"
#include "services/kit/money_figure.h"

namespace vx::finance {

namespace {

constexpr double kLedgerA5WidthMm = 148;
constexpr double kLedgerA5HeightMm = 210;
constexpr double kPosMarginPt = 20;
constexpr double kEntryMarginPt = 24;

const QColor kPrintGrey(0x61, 0x61, 0x61);
const QColor kPrintLightGrey(0x75, 0x75, 0x75);
const QColor kPrintIndigo(0x30, 0x3F, 0x9F);
const QColor kPrintGreen(0x2E, 0x7D, 0x32);
const QColor kPrintRed(0xD3, 0x2F, 0x2F);

print::TextStyle style(double size, bool bold = false, QColor color = QColor(0, 0, 0)) {
    return print::TextStyle{.size = size, .bold = bold, .color = color};
}

// The margin comes in points and is divided by points per millimetre, because the page is
// described in millimetres: 20 points become about 7 mm on each side.
print::Document a5(double marginPt, const QString& title) {
    print::Document d;
    d.pageSizeMm = QSizeF(kLedgerA5WidthMm, kLedgerA5HeightMm);
    const double mm = marginPt / print::kPointsPerMm;
    d.marginsMm = QMarginsF(mm, mm, mm, mm);
    d.title = title;
    return d;
}

print::Divider divider(double thickness = 1) { return print::Divider{.thickness = thickness, .band = 16}; }

// A label in a 110 point column and its value in bold.
print::LabelValue entryRow(const QString& label, const QString& value) {
    return print::LabelValue{.label = label,
                             .labelStyle = style(10, false, kPrintGrey),
                             .labelWidth = 110,
                             .value = value,
                             .valueStyle = style(10, true),
                             .above = 3,
                             .below = 3};
}

// A label in an 82 point column and its value in bold (the receipt's heading lines).
print::LabelValue posLine(const QString& label, const QString& value) {
    return print::LabelValue{.label = label,
                             .labelStyle = style(9, false, kPrintGrey),
                             .labelWidth = 82,
                             .value = value,
                             .valueStyle = style(9, true),
                             .above = 2,
                             .below = 2};
}

// A label at the left edge and its value at the right edge.
print::LabelValue amountLine(const QString& label, const QString& value, bool bold = false) {
    const print::TextStyle s = bold ? style(12, true) : style(10);
    return print::LabelValue{.label = label,
                             .labelStyle = s,
                             .labelWidth = 150,
                             .value = value,
                             .valueStyle = s,
                             .valueAlign = print::Align::End,
                             .shrinkToFit = true,
                             .above = 2,
                             .below = 2};
}

print::LabelValue totalLine(const QString& label, const QString& value) {
    return print::LabelValue{.label = label,
                             .labelStyle = style(12, true),
                             .labelWidth = 150,
                             .value = value,
                             .valueStyle = style(16, true, kPrintGreen),
                             .valueAlign = print::Align::End,
                             .shrinkToFit = true};
}

QString orDash(const std::optional<QString>& text) { return text && !text->isEmpty() ? *text : QStringLiteral("-"); }

// The creation time is turned to local time first, so a line made shortly before or after midnight
// can bear another day than its stored time does.
QString printDate(const LedgerEntry& e) { return e.date.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")); }

// Shared by transactionReceipt() and entryDocument(). It expects data.businessName to be resolved
// already, which ledgerEntryPrintout() does only for lines that are not point-of-sale ones. An
// empty email leaves out its whole line.
void centredHeading(print::Document& d, const LedgerPrintData& data, const QString& title) {
    d.body.emplace_back(print::Text{.text = data.businessName, .style = style(18, true), .align = print::Align::Center});
    if (!data.email.isEmpty())
        d.body.emplace_back(
            print::Text{.text = data.email, .style = style(10, false, kPrintLightGrey), .align = print::Align::Center});
    d.body.emplace_back(print::Gap{4});
    d.body.emplace_back(print::Text{.text = title, .style = style(13, true, kPrintIndigo), .align = print::Align::Center});
    d.body.emplace_back(print::Gap{12});
    d.body.emplace_back(divider());
    d.body.emplace_back(print::Gap{8});
}

// Prints the line's order as a till receipt. The amounts are worked out again from data.items and
// the discount; e.amount is not used, so the printed total follows the items as they were read.
print::Document posReceipt(const LedgerEntry& e, const LedgerPrintData& data, const Fmt& fmt) {
    print::Document d = a5(kPosMarginPt, e.docNo);
    const PrintableHeader& h = data.header;
    print::Block left;
    left.children.emplace_back(print::Text{.text = h.businessName, .style = style(15, true)});
    if (h.branchName) left.children.emplace_back(print::Text{.text = *h.branchName, .style = style(9, false, kPrintGrey)});
    print::Block right;
    right.children.emplace_back(print::Text{.text = h.address.isEmpty() ? h.email : h.address,
                                            .style = style(9, false, kPrintGrey),
                                            .align = print::Align::End});
    d.body.emplace_back(print::Row{.cells = {{1, std::move(left)}, {1, std::move(right)}}, .spacing = 16});
    d.body.emplace_back(print::Gap{12});
    d.body.emplace_back(posLine(QStringLiteral("Document No."), e.docNo));
    d.body.emplace_back(posLine(QStringLiteral("Served by"), orDash(e.cashierName)));
    d.body.emplace_back(posLine(QStringLiteral("Date"), printDate(e)));
    if (e.customerName) d.body.emplace_back(posLine(QStringLiteral("Customer"), *e.customerName));
    d.body.emplace_back(print::Gap{10});
    d.body.emplace_back(divider());

    // The items: no rules between them, a thin one under the headings.
    print::Table items;
    items.columns = {{QStringLiteral("Product"), 4, print::Align::Start},
                     {QStringLiteral("Qty"), 1, print::Align::Center, 30},
                     {QStringLiteral("Unit Px"), 2, print::Align::End},
                     {QStringLiteral("Amount"), 2, print::Align::End}};
    items.headerStyle = style(9, true);
    items.cellStyle = style(10);
    items.headerPadding = 4;
    items.cellPadding = 3;
    items.sidePadding = 0;
    items.ruleThickness = 0.5;
    items.ruleColor = QColor(255, 255, 255);
    // Kept as a figure instead of Money because a price times a quantity, or the sum of such
    // lines, can pass what Money holds. A price of 12.50 and a quantity of 3 add 37.50 here.
    kit::MoneyFigure subtotal;
    for (const db::OrderItem& item : data.items) {
        const kit::MoneyFigure line = kit::MoneyFigure::product(item.unitPrice, item.quantity);
        subtotal += line;
        items.rows.push_back({item.productName, QString::number(item.quantity), Fmt::num(item.unitPrice.toReal()),
                              kit::figureText(line, [](Money m) { return Fmt::num(m.toReal()); })});
        std::vector<print::Text> notes;
        if (item.batchNumber && !item.batchNumber->isEmpty())
            notes.push_back({QStringLiteral("Batch: ") + *item.batchNumber, style(8, false, kPrintLightGrey)});
        if (item.expiryDate && !item.expiryDate->isEmpty())
            notes.push_back({QStringLiteral("Exp: ") + *item.expiryDate, style(8, false, kPrintRed)});
        // Pushed for each item, even with no notes, so that the entry at an index belongs to the
        // row at the same index. Without the empty ones, a later item's batch would stand at an
        // earlier product's index.
        items.firstCellNotes.push_back(std::move(notes));
    }
    d.body.emplace_back(std::move(items));
    d.body.emplace_back(divider());

    // The order's own discount, as its detail shows; the line's when the order is gone.
    const kit::MoneyFigure discount = data.order ? kit::MoneyFigure(data.order->discount) : e.discount;
    kit::MoneyFigure total = subtotal - discount;
    // A discount above the subtotal prints a total of zero: items of 50.00 less a discount of
    // 60.00 give -10.00, which becomes 0. The range is tested first because a figure beyond range
    // has no amount to look at; it stays as it is for figureMoney() to show.
    if (total.inRange() && total.amount()->isNegative()) total = Money();
    d.body.emplace_back(amountLine(QStringLiteral("Discount"), kit::figureMoney(fmt, discount)));
    d.body.emplace_back(amountLine(QStringLiteral("Tax"), fmt.money(Money())));
    d.body.emplace_back(amountLine(QStringLiteral("Payment Mode"), orDash(e.paymentMethod)));
    d.body.emplace_back(print::Gap{4});
    d.body.emplace_back(amountLine(QStringLiteral("Total"), kit::figureMoney(fmt, total), true));
    d.body.emplace_back(print::Gap{12});
    d.body.emplace_back(print::Text{.text = QStringLiteral("Goods once sold are not returnable."),
                                    .style = style(9, false, kPrintLightGrey),
                                    .align = print::Align::Center});
    return d;
}

// Serves receipts and expense vouchers, which differ in their wording and in the closing thanks.
// The caller must make sure that e.tx is set, since it is dereferenced at once;
// ledgerPrintLayout() chooses these two layouts only for lines that carry a transaction.
print::Document transactionReceipt(const LedgerEntry& e, const LedgerPrintData& data, const Fmt& fmt, bool expense) {
    const db::Transaction& t = *e.tx;
    print::Document d = a5(kEntryMarginPt, t.transactionNumber);
    centredHeading(d, data, expense ? QStringLiteral("EXPENSE VOUCHER") : QStringLiteral("PAYMENT RECEIPT"));
    d.body.emplace_back(entryRow(expense ? QStringLiteral("Voucher No:") : QStringLiteral("Receipt No:"),
                                 t.transactionNumber));
    // The transaction's own date goes out as stored text, not through printDate(), which would
    // give the row's creation day instead.
    d.body.emplace_back(entryRow(QStringLiteral("Date:"), t.transactionDate));
    if (e.customerName)
        d.body.emplace_back(entryRow(expense ? QStringLiteral("Paid To:") : QStringLiteral("Received From:"),
                                     *e.customerName));
    if (t.paymentMethod) d.body.emplace_back(entryRow(QStringLiteral("Payment Method:"), *t.paymentMethod));
    if (t.description && !t.description->isEmpty())
        d.body.emplace_back(entryRow(QStringLiteral("Narration:"), *t.description));
    if (t.invoiceId) d.body.emplace_back(entryRow(QStringLiteral("Invoice Ref:"), *t.invoiceId));
    d.body.emplace_back(print::Gap{12});
    d.body.emplace_back(divider());
    d.body.emplace_back(print::Gap{8});
    // t.amount is plain Money and needs no range check: a row whose amount Money cannot hold gives
    // a line without tx, and that prints through entryDocument().
    d.body.emplace_back(totalLine(expense ? QStringLiteral("AMOUNT SPENT") : QStringLiteral("AMOUNT PAID"),
                                  fmt.money(t.amount)));
    d.body.emplace_back(print::Gap{16});
    d.body.emplace_back(divider());
    d.body.emplace_back(print::Gap{8});
    d.body.emplace_back(print::Text{.text = QStringLiteral("Served by: ") + orDash(e.cashierName),
                                    .style = style(9, false, kPrintGrey),
                                    .align = print::Align::Center});
    if (!expense) {
        d.body.emplace_back(print::Gap{4});
        d.body.emplace_back(print::Text{.text = QStringLiteral("Thank you for your payment!"),
                                        .style = style(10, false, kPrintLightGrey),
                                        .align = print::Align::Center});
    }
    return d;
}

// The layout for lines that carry no transaction and are not point-of-sale sales: invoices,
// quotations, return orders, and transactions whose row could not be read. Below the heading it
// works from the line's own fields, and its amounts go through figureMoney(), so a line with an
// amount beyond range still prints.
print::Document entryDocument(const LedgerEntry& e, const LedgerPrintData& data, const Fmt& fmt) {
    print::Document d = a5(kEntryMarginPt, e.docNo);
    centredHeading(d, data, e.label);
    d.body.emplace_back(entryRow(QStringLiteral("Doc No:"), e.docNo));
    d.body.emplace_back(entryRow(QStringLiteral("Date:"), printDate(e)));
    if (e.customerName) d.body.emplace_back(entryRow(QStringLiteral("Customer:"), *e.customerName));
    d.body.emplace_back(entryRow(QStringLiteral("Branch:"), orDash(e.branchName)));
    d.body.emplace_back(entryRow(QStringLiteral("Cashier:"), orDash(e.cashierName)));
    d.body.emplace_back(entryRow(QStringLiteral("Payment Mode:"), orDash(e.paymentMethod)));
    if (e.hasDiscount()) d.body.emplace_back(entryRow(QStringLiteral("Discount:"), kit::figureMoney(fmt, e.discount)));
    d.body.emplace_back(print::Gap{12});
    d.body.emplace_back(divider());
    d.body.emplace_back(print::Gap{8});
    d.body.emplace_back(totalLine(QStringLiteral("TOTAL"), kit::figureMoney(fmt, e.amount)));
    d.body.emplace_back(print::Gap{12});
    d.body.emplace_back(print::Text{.text = QStringLiteral("Goods once sold are not returnable."),
                                    .style = style(9, false, kPrintLightGrey),
                                    .align = print::Align::Center});
    return d;
}

}  // namespace

// Prefers the session's business name, but not when it merely repeats session.name; then the
// stored row's name goes first. With "Jane" in both session fields and "Corner Shop" in the row,
// the result is "Corner Shop"; with a blank row it is "Jane" after all. Names are trimmed before
// they are compared, and blank ones count as absent, so the result is never empty.
QString ledgerBusinessName(const AppSession& session, const std::optional<QString>& businessRowName) {
    const QString sessionName = session.businessName.trimmed();
    if (!sessionName.isEmpty() && sessionName != session.name.trimmed()) return sessionName;
    if (businessRowName && !businessRowName->trimmed().isEmpty()) return businessRowName->trimmed();
    if (!sessionName.isEmpty()) return sessionName;
    return QStringLiteral("Your Business");
}

// The point-of-sale test must come first: such a line can be built from the payment of an order
// and then carries a tx too, so testing tx first would print a sale as a payment receipt.
LedgerPrintLayout ledgerPrintLayout(const LedgerEntry& entry) {
    if (entry.isPos()) return LedgerPrintLayout::PosReceipt;
    if (entry.tx) return entry.isExpense() ? LedgerPrintLayout::ExpenseVoucher : LedgerPrintLayout::PaymentReceipt;
    return LedgerPrintLayout::Entry;
}

print::Document ledgerEntryDocument(const LedgerEntry& entry, const LedgerPrintData& data, const Fmt& fmt) {
    switch (ledgerPrintLayout(entry)) {
        case LedgerPrintLayout::PosReceipt: return posReceipt(entry, data, fmt);
        case LedgerPrintLayout::PaymentReceipt: return transactionReceipt(entry, data, fmt, false);
        case LedgerPrintLayout::ExpenseVoucher: return transactionReceipt(entry, data, fmt, true);
        case LedgerPrintLayout::Entry: break;
    }
    return entryDocument(entry, data, fmt);
}

// The line and the formatter are taken by value because the coroutine suspends while the database
// works, and the caller's own objects may be gone by then. The container is held by reference and
// must outlive the task. Without a session the result is empty and nothing is read from the
// database.
QCoro::Task<std::optional<print::Document>> ledgerEntryPrintout(ProviderContainer& container, LedgerEntry entry,
                                                                Fmt fmt) {
    // One copy of the session serves the whole printout, so a change of session during a wait
    // cannot mix two businesses on one page.
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return std::nullopt;
    db::AppDatabase& database = container.read(db::dbProvider);
    LedgerPrintData data;
    data.email = session->email;
    if (entry.isPos()) {
        QCoro::Task<PrintableHeader> header = loadPrintableHeader(database, *session);
        data.header = co_await std::move(header);
        // For a point-of-sale line entry.id is the order's id, even when the line came from a
        // payment. The ids are copied into the lambda, so it does not depend on this coroutine's
        // variables when database.run() calls it.
        auto readOrder = [businessId = session->businessId, orderId = entry.id](db::Executor& ex) {
            return posOrderDetail(ex, businessId, orderId);
        };
        QCoro::Task<PosOrderDetail> detailTask = database.run(std::move(readOrder));
        PosOrderDetail detail = co_await std::move(detailTask);
        data.order = std::move(detail.order);
        data.items = std::move(detail.items);
    } else {
        auto readName = [businessId = session->businessId](db::Executor& ex) -> std::optional<QString> {
            const std::vector<db::ResultRow> rows =
                ex.query(QStringLiteral("SELECT name FROM businesses WHERE id = ?1"), {businessId});
            // A missing row is no error: ledgerBusinessName() then falls back on the session's
            // name or the fixed text.
            if (rows.empty()) return std::nullopt;
            return db::readText(rows.front().at(0));
        };
        QCoro::Task<std::optional<QString>> nameTask = database.run(std::move(readName));
        const std::optional<QString> rowName = co_await std::move(nameTask);
        data.businessName = ledgerBusinessName(*session, rowName);
    }
    co_return ledgerEntryDocument(entry, data, fmt);
}

}  // namespace vx::finance
