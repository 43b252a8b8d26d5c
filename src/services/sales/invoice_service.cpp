/*
 * Checks an invoice request, works out its figures and stores the invoice with its items, lowered
 * stock and any income in one transaction. InvoiceService::save does the checks that need no
 * database and prepares the ids, lines, sums per product and totals. writeInvoice then works from
 * a copy of these inside the transaction, because the stock check and the choice of a free number
 * depend on what is stored at that moment. It hands back the two numbers, which save joins to the
 * figures it already holds. latestSupplierBatch is a separate read that save does not call.
 */
#include "services/sales/invoice_service.h"

#include "services/kit/customer_balance.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "services/kit/payment_methods.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <utility>

namespace vx::sales {

namespace {

// Supplies tr() to the static methods and to save, since InvoiceService is not a QObject. The
// texts are looked up under the context "InvoiceService", so renaming it would detach them from
// their translations.
struct InvoiceText {
    Q_DECLARE_TR_FUNCTIONS(InvoiceService)
};

// An amount of 0 up to the largest a person may type.
bool isTakenAmount(Money amount) { return !amount.isNegative() && amount <= kMaxEnteredAmount; }

QString invoiceNumberAt(qint64 msecsSinceEpoch) { return QStringLiteral("INV-") + QString::number(msecsSinceEpoch); }

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// One product of the invoice: its summed quantity and the description of its
// first line, which names it when its row is gone.
struct InvoicedProduct {
    QString productId;
    QString firstDescription;
    // Summed over the lines because each could fit the stock alone and still exceed it together:
    // with 5 in stock, two lines of 3 make 6 and are refused.
    qint64 quantity = 0;
};

// Everything the transaction needs, copied for the database worker.
struct InvoiceWrite {
    AppSession session;
    QString customerId;
    QString issueDate;
    QString dueDate;
    QString paymentMethod;
    QDateTime now;
    // The discount as entered, from which save computes the totals; writeInvoice stores the equal
    // value held in `invoice`.
    Money discount;
    SavedInvoice invoice;  // its two numbers are chosen in the transaction
    std::vector<InvoicedProduct> products;  // in order of first appearance
};

// The invoice's number and its income's, both of the same millisecond.
struct InvoiceNumbers {
    QString invoice;
    QString transaction;
};

// Checks the stock of every product, chooses the invoice's number and stores
// the invoice with its queue rows, in the caller's transaction.
InvoiceNumbers writeInvoice(db::Executor& ex, const InvoiceWrite& w) {
    const db::ProductsTable products;
    const db::InvoicesTable invoices;
    const db::InvoiceItemsTable items;
    const db::TransactionsTable transactions;
    // A copy, as `w` is const: the numbers chosen below are filled in here and reach save through
    // the return value.
    SavedInvoice saved = w.invoice;

    // The stock as it is now, read in the transaction that lowers it.
    std::vector<db::Product> lowered;
    // All products are checked before the first row is written, and the first one that falls short
    // ends the write with its message.
    for (const InvoicedProduct& wanted : w.products) {
        db::Query byId;
        // The business is part of the condition, so a product id belonging to another business
        // finds no row and counts as a stock of 0.
        byId.where = products.id().equals(wanted.productId) && products.businessId().equals(w.session.businessId);
        const std::optional<db::Product> row = ex.getSingleOrNull(products, byId);
        const qint64 stock = row && !row->isDeleted ? row->quantity : 0;
        if (wanted.quantity > stock) {
            throw Exception(
                InvoiceService::stockMessage(row ? row->name : wanted.firstDescription, stock, wanted.quantity));
        }
        // The row exists here: a missing product has a stock of 0 and save admits no quantity
        // below 1, so the throw above has already taken that case. Loosening either check would
        // dereference an empty optional.
        db::Product after = *row;
        after.quantity = stock - wanted.quantity;
        lowered.push_back(std::move(after));
    }

    // The number is checked in the transaction that writes it, as a sale's is.
    saved.invoiceNumber = firstFreeInvoiceNumber(ex, w.session.businessId, w.now.toMSecsSinceEpoch());
    // Drops the four characters of "INV-" and keeps the digits, so "INV-1700000000005" gives
    // "TXN-1700000000005". A prefix of another length would need another offset.
    saved.transactionNumber = QStringLiteral("TXN-") + saved.invoiceNumber.mid(4);

    db::InvoicesCompanion invoice = db::InvoicesCompanion::insert(saved.invoiceId, w.session.businessId,
                                                                  saved.invoiceNumber, w.issueDate);
    invoice.branchId = w.session.branchId;
    invoice.userId = std::optional<QString>(w.session.userId);
    invoice.customerId = std::optional<QString>(w.customerId);
    invoice.dueDate = std::optional<QString>(w.dueDate);
    invoice.totalAmount = saved.subtotal;
    invoice.discountAmount = saved.discount;
    invoice.grandTotal = saved.grandTotal;
    invoice.paymentMethod = std::optional<QString>(w.paymentMethod);
    invoice.status = saved.status;
    invoice.createdAt = w.now;
    invoice.updatedAt = w.now;
    kit::insertQueued(ex, w.session, invoices, invoice,
                      {invoices.id(), invoices.businessId(), invoices.branchId(), invoices.userId(),
                       invoices.invoiceNumber(), invoices.customerId(), invoices.issueDate(), invoices.dueDate(),
                       invoices.totalAmount(), invoices.discountAmount(), invoices.grandTotal(),
                       invoices.paymentMethod(), invoices.status(), invoices.createdAt()},
                      saved.invoiceId);

    for (const SavedInvoiceLine& line : saved.lines) {
        db::InvoiceItemsCompanion item =
            db::InvoiceItemsCompanion::insert(line.itemId, saved.invoiceId, line.description);
        item.productId = std::optional<QString>(line.productId);
        item.quantity = line.quantity;
        item.unitPrice = line.unitPrice;
        item.total = line.total;
        item.expiryDate = line.expiryDate;
        item.batchNumber = line.batchNumber;
        kit::insertQueued(ex, w.session, items, item,
                          {items.id(), items.invoiceId(), items.productId(), items.description(), items.quantity(),
                           items.unitPrice(), items.total(), items.expiryDate(), items.batchNumber()},
                          line.itemId);
    }

    // Writes the remaining quantity itself, not a difference. It was computed from the stock read
    // earlier in this same transaction, so the read and this write must stay together.
    for (const db::Product& product : lowered) {
        db::ProductsCompanion stock;
        stock.quantity = product.quantity;
        kit::updateQueued(ex, w.session, products, product.id, stock, w.now);
    }
    // The id is set only when the limited payment is above 0, so an unpaid invoice gets no income
    // row. The amount stored is that limited payment, not what was typed.
    if (saved.transactionId) {
        db::TransactionsCompanion income =
            db::TransactionsCompanion::insert(*saved.transactionId, w.session.businessId, saved.transactionNumber,
                                              QStringLiteral("income"), w.issueDate);
        income.branchId = w.session.branchId;
        income.userId = std::optional<QString>(w.session.userId);
        income.invoiceId = std::optional<QString>(saved.invoiceId);
        income.customerId = std::optional<QString>(w.customerId);
        income.amount = saved.paid;
        income.paymentMethod = std::optional<QString>(w.paymentMethod);
        income.createdAt = w.now;
        kit::insertQueued(ex, w.session, transactions, income,
                          {transactions.id(), transactions.businessId(), transactions.branchId(),
                           transactions.userId(), transactions.transactionNumber(), transactions.type(),
                           transactions.invoiceId(), transactions.customerId(), transactions.amount(),
                           transactions.paymentMethod(), transactions.transactionDate(), transactions.createdAt()},
                          *saved.transactionId);
    }

    // What the customer owes now includes this invoice (less what was paid on it).
    kit::recomputeCustomerBalance(ex, w.session, w.customerId, w.now);
    return {saved.invoiceNumber, saved.transactionNumber};
}

}  // namespace

QString firstFreeInvoiceNumber(db::Executor& ex, const QString& businessId, qint64 msecsSinceEpoch) {
    const db::InvoicesTable invoices;
    QString number = invoiceNumberAt(msecsSinceEpoch);
    // Deleted invoices are counted too, so their numbers are not given out again. Another
    // business's equal number does not matter. If the business already has INV-1000 and INV-1001,
    // a start at 1000 returns INV-1002.
    while (ex.count(invoices, invoices.businessId().equals(businessId) && invoices.invoiceNumber().equals(number)) > 0)
        number = invoiceNumberAt(++msecsSinceEpoch);
    return number;
}

LineBatch latestSupplierBatch(db::Executor& ex, const QString& businessId, const QString& productId) {
    const db::SupplierInvoiceItemsTable items;
    const db::SupplierInvoicesTable invoices;
    db::Query ofProduct;
    // Supplier lines are found by product alone; the business and the deletion mark are tested on
    // their invoices below. The newest invoice is sought among those that hold the product, so a
    // later delivery of other goods does not hide it.
    ofProduct.where = items.productId().equals(productId);
    const std::vector<db::SupplierInvoiceItem> delivered = ex.select(items, ofProduct);
    if (delivered.empty()) return {};

    std::vector<QString> invoiceIds;
    for (const db::SupplierInvoiceItem& item : delivered) invoiceIds.push_back(item.supplierInvoiceId);
    db::Query live;
    live.where = invoices.id().isIn(invoiceIds) && invoices.businessId().equals(businessId) &&
                 invoices.isDeleted().equals(false);
    live.orderBy = {invoices.createdAt().desc(), invoices.id().desc()};
    live.limit = 1;
    const std::optional<db::SupplierInvoice> latest = ex.getSingleOrNull(invoices, live);
    // Reached when the product's deliveries are all on deleted invoices or on those of another
    // business.
    if (!latest) return {};

    const db::SupplierInvoiceItem* chosen = nullptr;
    for (const db::SupplierInvoiceItem& item : delivered) {
        // One invoice may list the product several times; the greatest line id wins, whatever
        // order the rows were read in, so the result is repeatable.
        if (item.supplierInvoiceId == latest->id && (!chosen || item.id > chosen->id)) chosen = &item;
    }
    // `chosen` is not null: the invoice was searched by ids taken from these same lines, so at
    // least one of them belongs to it.
    return {chosen->expiryDate, chosen->batchNumber};
}

// With a subtotal of 100 and a discount of 10 the grand total is 90: paying 0 gives "draft", 40
// gives "sent" with a balance of 50, and 200 is cut to 90 and gives "paid". A discount of 120
// makes the grand total 0, which is "paid" with nothing paid.
InvoiceTotals invoiceTotals(Money subtotal, Money discount, Money amountPaid) {
    InvoiceTotals totals;
    totals.subtotal = subtotal;
    // The floor of 0 also keeps the bounds of the clamp below in order, as std::clamp requires a
    // lower bound that is not above the upper one.
    totals.grandTotal = std::max(subtotal - discount, Money());
    totals.paid = std::clamp(amountPaid, Money(), totals.grandTotal);
    totals.balance = totals.grandTotal - totals.paid;
    if (totals.balance.isZero()) {
        totals.status = QStringLiteral("paid");
    } else {
        totals.status = totals.paid.isZero() ? QStringLiteral("draft") : QStringLiteral("sent");
    }
    return totals;
}

QString InvoiceService::stockMessage(const QString& name, qint64 stock, qint64 quantity) {
    // The pieces are translated separately and the spaces inside them join the sentence, as in
    // "Soap has only 3 in stock. You cannot invoice 5."
    return name + InvoiceText::tr(" has only ") + QString::number(stock) +
           InvoiceText::tr(" in stock. You cannot invoice ") + QString::number(quantity) + QStringLiteral(".");
}

// Both ends are accepted: a price of 0 passes, and so does exactly kMaxEnteredAmount.
std::optional<QString> InvoiceService::priceProblem(const QString& description, Money unitPrice) {
    if (isTakenAmount(unitPrice)) return std::nullopt;
    return InvoiceText::tr("The price of %1 must be a finite amount of 0 or more").arg(description);
}

std::optional<QString> InvoiceService::discountProblem(Money discount) {
    if (isTakenAmount(discount)) return std::nullopt;
    return InvoiceText::tr("The discount must be a finite amount of 0 or more");
}

std::optional<QString> InvoiceService::amountPaidProblem(Money amountPaid) {
    // A negative amount is taken as nothing paid.
    if (amountPaid <= kMaxEnteredAmount) return std::nullopt;
    return InvoiceText::tr("The amount paid must be a finite amount");
}

QCoro::Task<SavedInvoice> InvoiceService::save(InvoiceRequest request) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    if (!request.customerId || request.customerId->isEmpty()) throw Exception(InvoiceText::tr("Select a customer"));

    // Lines without a product are dropped before the checks, so an unfilled line with a quantity
    // of 0 does not stop the save.
    std::vector<InvoiceLineInput> kept;
    for (const InvoiceLineInput& line : request.lines) {
        if (line.productId && !line.productId->isEmpty()) kept.push_back(line);
    }
    if (kept.empty()) throw Exception(InvoiceText::tr("Add at least one product"));
    for (const InvoiceLineInput& line : kept) {
        if (line.quantity < 1) throw Exception(InvoiceText::tr("Quantity must be at least 1"));
        if (auto problem = priceProblem(line.description, line.unitPrice)) throw Exception(*problem);
    }
    if (auto problem = discountProblem(request.discount)) throw Exception(*problem);
    if (auto problem = amountPaidProblem(request.amountPaid)) throw Exception(*problem);

    InvoiceWrite write;
    write.session = session;
    write.customerId = *request.customerId;
    // The dates become text such as "2024-03-05". An invalid QDate turns into an empty string
    // without an error.
    write.issueDate = request.issueDate.toString(kDateFormat);
    write.dueDate = request.dueDate.toString(kDateFormat);
    write.paymentMethod = kit::paymentMethodForm(request.paymentMethod);
    write.now = request.now;
    write.discount = request.discount;

    SavedInvoice& saved = write.invoice;
    saved.invoiceId = kit::newId();

    Money subtotal;
    std::map<QString, std::size_t> productIndex;
    for (const InvoiceLineInput& line : kept) {
        SavedInvoiceLine stored;
        stored.itemId = kit::newId();
        stored.productId = *line.productId;
        stored.description = line.description;
        stored.quantity = line.quantity;
        stored.unitPrice = line.unitPrice;
        stored.total = stored.unitPrice * line.quantity;
        stored.expiryDate = line.expiryDate;
        stored.batchNumber = line.batchNumber;
        subtotal += stored.total;
        saved.lines.push_back(std::move(stored));

        // emplace leaves an existing entry alone, so a repeated product keeps its first position
        // and description. Lines A 2, B 1, A 3 give A 5 and B 1. The index is taken before
        // push_back and is therefore the position the new entry gets.
        const auto [at, isNew] = productIndex.emplace(*line.productId, write.products.size());
        if (isNew) write.products.push_back({*line.productId, line.description, 0});
        write.products[at->second].quantity += line.quantity;
    }

    const InvoiceTotals totals = invoiceTotals(subtotal, write.discount, request.amountPaid);
    saved.subtotal = totals.subtotal;
    saved.discount = write.discount;
    saved.grandTotal = totals.grandTotal;
    saved.paid = totals.paid;
    saved.balance = totals.balance;
    saved.status = totals.status;
    // Tests the limited payment: an amount typed on an invoice whose grand total is 0 creates no
    // income.
    if (!saved.paid.isZero()) saved.transactionId = kit::newId();

    // The job captures its own copy, so the database worker shares no data with this coroutine,
    // and the original remains here to build the result from.
    auto job = [write](db::Executor& ex) { return writeInvoice(ex, write); };
    QCoro::Task<InvoiceNumbers> writing = kit::writeAndAnnounce(
        container, std::move(job), kit::Announcement::sync(QStringLiteral("The synchronisation after an invoice")));
    const InvoiceNumbers numbers = co_await std::move(writing);

    // Its two numbers are still empty at this point, because the transaction filled in its own
    // copy; they are set from `numbers` below.
    SavedInvoice result = std::move(write.invoice);
    result.invoiceNumber = numbers.invoice;
    result.transactionNumber = numbers.transaction;
    co_return result;
}

}  // namespace vx::sales
