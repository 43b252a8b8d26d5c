/*
 * Saves a purchase in two stages. The form is checked and turned into a self-contained write, with
 * its ids, trimmed texts and totals, and one database transaction then settles the supplier,
 * restocks or creates a product for each named line, and stores the items and the invoice. A map
 * of products by name key is read once and kept current through the lines, so that repeated names
 * build on each other. Refusals worded for the user leave the transaction unchanged, while other
 * failures get a common prefix, and the synchronisation is announced only after the commit.
 */
#include "services/purchasing/purchase_service.h"

#include "core/utils/exceptions.h"
#include "core/utils/names.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/suppliers_table.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <exception>
#include <utility>

namespace vx::purchasing {

namespace {

// Gives the free functions here a tr() in the PurchaseService context, so that their texts and the
// service's share one translation context.
struct PurchaseText {
    Q_DECLARE_TR_FUNCTIONS(PurchaseService)
};

// Dates are stored as text in this form, year first and zero-padded, so that their text order is
// also their date order.
const QString kPurchaseDateFormat = QStringLiteral("yyyy-MM-dd");

// Decides which lines are stored; save() also uses it to refuse a form in which no line has a
// name.
bool isNamed(const PurchaseLineInput& line) { return !line.name.trimmed().isEmpty(); }

QString purchaseNameTooLongMessage() {
    return PurchaseText::tr("A name can be at most %1 characters").arg(kMaxNameLength);
}

// What is wrong with a line's name or numbers; empty when nothing is.
QString lineProblem(const PurchaseLineInput& line) {
    // The first problem found is the one reported, so a line with a quantity of 0 and a negative
    // cost is told about its quantity. A unit cost of exactly 0 passes.
    if (line.name.trimmed().size() > kMaxNameLength) return purchaseNameTooLongMessage();
    if (line.quantity < 1) return PurchaseText::tr("Quantity must be at least 1");
    if (line.quantity > kMaxQuantity) return quantityTooLargeMessage();
    if (line.unitCost.isNegative()) return PurchaseText::tr("The unit cost cannot be negative");
    if (line.unitCost > kMaxEnteredAmount) return amountTooLargeMessage();
    return {};
}

// The key products are matched by: the name, trimmed and lower-cased.
QString productKey(const QString& name) { return name.trimmed().toLower(); }

// Thrown inside the transaction for a refusal whose message stands as it is.
class PurchaseRefusal : public Exception {
public:
    using Exception::Exception;
};

// One named line, checked and converted before the transaction.
struct PurchaseLineWrite {
    QString name;  // trimmed
    // This and the next two are none when the form left them blank.
    std::optional<QString> description;
    std::optional<QString> batch;
    std::optional<QString> expiryDate;
    qint64 quantity = 1;
    Money unitCost;
    // The unit cost times the quantity, for this line alone.
    Money total;
    // Made for every line in advance, and left unused when the line restocks a product.
    QString newProductId;  // used when no product matches
    QString itemId;
};

// Everything the save's transaction needs, copied for the database worker.
struct PurchaseWrite {
    // The session as it was when the save began; its business bounds every read and write of the
    // transaction.
    AppSession session;
    QString supplierName;  // trimmed
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> address;
    QString newSupplierId;  // used when no supplier matches
    QString invoiceId;
    QString invoiceNumber;  // trimmed
    QString invoiceDate;
    // Covers the unnamed lines too, so it can be more than the sum of the line totals below.
    Money total;
    QDateTime now;
    std::vector<PurchaseLineWrite> lines;
};

// A head-office product as the lines need it.
struct StockedProduct {
    QString id;
    // The running stock: stockLine() updates it after each line, so it can be ahead of what was
    // first read.
    qint64 quantity = 0;
};

// The business's live head-office products by name key, read in one pass; of
// several with the same key the first in the table's order stands.
QHash<QString, StockedProduct> headOfficeProducts(db::Executor& ex, const QString& businessId) {
    const QString sql = QStringLiteral(
        "SELECT id, name, quantity FROM products "
        "WHERE business_id = ? AND is_deleted = 0 AND branch_id IS NULL ORDER BY rowid");
    QHash<QString, StockedProduct> byName;
    ex.forEachRow(sql, {db::toSql(businessId)}, [&byName](db::ResultRow&& row) {
        const QString key = productKey(db::readText(row.at(1)));
        // Later rows with a key already present are passed over; together with the rowid order
        // this makes the choice among same-named products repeatable.
        if (!byName.contains(key)) byName.insert(key, StockedProduct{db::readText(row.at(0)), db::readInteger(row.at(2))});
    });
    return byName;
}

// Gives the id of the live supplier with exactly this name, or creates one and notes that in the
// result. A supplier that is found keeps its stored email, phone and address; what the form holds
// for them is used only for a new one.
QString supplierOf(db::Executor& ex, const PurchaseWrite& w, SavedPurchase& saved) {
    const db::SuppliersTable suppliers;
    db::Query byName;
    byName.where = suppliers.businessId().equals(w.session.businessId) && suppliers.name().equals(w.supplierName) &&
                   suppliers.isDeleted().equals(false);
    byName.limit = 1;
    const std::vector<db::Supplier> found = ex.select(suppliers, byName);
    if (!found.empty()) return found.front().id;

    db::SuppliersCompanion supplier = db::SuppliersCompanion::insert(w.newSupplierId, w.session.businessId, w.supplierName);
    supplier.email = w.email;
    supplier.phone = w.phone;
    supplier.address = w.address;
    supplier.isDeleted = false;
    supplier.createdAt = w.now;
    supplier.updatedAt = w.now;
    kit::insertQueued(ex, w.session, suppliers, supplier,
                      {suppliers.id(), suppliers.businessId(), suppliers.name(), suppliers.email(), suppliers.phone(),
                       suppliers.address(), suppliers.isDeleted()},
                      w.newSupplierId);
    saved.supplierCreated = true;
    return w.newSupplierId;
}

// Restocks the line's product or creates it; gives the product's id and stock.
SavedPurchaseLine stockLine(db::Executor& ex, const PurchaseWrite& w, const QString& supplierId,
                            const PurchaseLineWrite& line,
                            QHash<QString, StockedProduct>& byName) {
    const db::ProductsTable products;
    SavedPurchaseLine saved;
    // The item itself is stored by the caller, which needs the product id from here first.
    saved.itemId = line.itemId;
    const QString key = productKey(line.name);
    auto match = byName.find(key);
    if (match == byName.end()) {
        db::ProductsCompanion product = db::ProductsCompanion::insert(line.newProductId, w.session.businessId, line.name);
        product.description = line.description;
        product.supplierId = std::optional<QString>(supplierId);
        product.costPrice = line.unitCost;
        // The selling side starts at the purchase cost; a later restock changes the cost price and
        // leaves this one alone.
        product.basePrice = line.unitCost;
        product.quantity = line.quantity;
        product.minStock = qint64(0);
        product.createdAt = w.now;
        product.updatedAt = w.now;
        kit::insertQueued(ex, w.session, products, product,
                          {products.id(), products.businessId(), products.supplierId(), products.name(),
                           products.description(), products.costPrice(), products.basePrice(), products.quantity(),
                           products.minStock(), products.createdAt(), products.updatedAt()},
                          line.newProductId);
        // Without this entry a second line of the same name would create a second product. With
        // it, lines of 5 and 3 create the product with 5 and then restock it to 8.
        byName.insert(key, StockedProduct{line.newProductId, line.quantity});
        saved.productId = line.newProductId;
        saved.productCreated = true;
        saved.stock = line.quantity;
        return saved;
    }

    qint64 stock = 0;
    try {
        // The ceiling is tested on the sum of the stock and the line, so a line that is within its
        // own range can still be refused here.
        stock = kit::checkedStock(line.name, match->quantity + line.quantity);
    } catch (const Exception& e) {
        // A plain Exception would reach the user behind the "Error saving invoice: " prefix; the
        // refusal type is what save() lets through untouched.
        throw PurchaseRefusal(e.message());  // the kit's words, as they stand
    }
    db::ProductsCompanion restock;
    // Only stock and cost change: the product keeps its own name and description, even where the
    // line spells the name in another letter case.
    restock.quantity = stock;
    restock.costPrice = line.unitCost;
    kit::updateQueued(ex, w.session, products, match->id, restock, w.now,
                      {products.id(), products.businessId(), products.quantity(), products.costPrice()});
    // Keeps the map in step with the row. With 10 in stock, lines of 5 and 3 write 15 and then 18;
    // without this the second would write 13.
    match->quantity = stock;
    saved.productId = match->id;
    saved.stock = stock;
    return saved;
}

// The body of the transaction. Whatever it throws undoes the whole purchase, so a refusal at the
// last line leaves no supplier, product or item of the earlier ones.
SavedPurchase writePurchase(db::Executor& ex, const PurchaseWrite& w) {
    try {
        // Checked through the transaction's own executor before the first write, and rethrown as a
        // refusal so that the message stays as worded.
        kit::requirePermission(ex, w.session, permission_keys::kProductsStock, PurchaseService::permissionMessage());
    } catch (const Exception& e) {
        throw PurchaseRefusal(e.message());
    }
    SavedPurchase saved;
    saved.invoiceId = w.invoiceId;
    saved.total = w.total;
    // Settled before the rest, because both the invoice and any new product carry the supplier's
    // id.
    saved.supplierId = supplierOf(ex, w, saved);

    const db::SupplierInvoicesTable invoices;
    // Only prepared at this point; the row is inserted after the loop.
    db::SupplierInvoicesCompanion invoice = db::SupplierInvoicesCompanion::insert(
        w.invoiceId, w.session.businessId, saved.supplierId, w.invoiceNumber, w.invoiceDate);
    invoice.totalAmount = w.total;
    invoice.status = QStringLiteral("unpaid");
    invoice.createdAt = w.now;
    invoice.updatedAt = w.now;

    const db::SupplierInvoiceItemsTable items;
    // Read once for all lines. From here on stockLine() has to keep it current, since the table is
    // not read again.
    QHash<QString, StockedProduct> byName = headOfficeProducts(ex, w.session.businessId);
    // The receipt is booked on the invoice's rows and day as the write commits.
    for (const PurchaseLineWrite& line : w.lines) {
        // Runs before the item is built, because the item records the id of the product it
        // restocked or created.
        SavedPurchaseLine stocked = stockLine(ex, w, saved.supplierId, line, byName);
        db::SupplierInvoiceItemsCompanion item =
            db::SupplierInvoiceItemsCompanion::insert(line.itemId, w.invoiceId, line.name);
        item.productId = std::optional<QString>(stocked.productId);
        item.expiryDate = line.expiryDate;
        item.batchNumber = line.batch;
        item.quantity = line.quantity;
        item.unitCost = line.unitCost;
        item.total = line.total;
        kit::insertQueued(ex, w.session, items, item,
                          {items.id(), items.supplierInvoiceId(), items.productId(), items.description(),
                           items.expiryDate(), items.batchNumber(), items.quantity(), items.unitCost(), items.total()},
                          line.itemId);
        // Moved only now, after the item has taken the product id from it.
        saved.lines.push_back(std::move(stocked));
    }

    // The invoice goes last, once its items are queued.
    kit::insertQueued(ex, w.session, invoices, invoice,
                      {invoices.id(), invoices.businessId(), invoices.supplierId(), invoices.invoiceNumber(),
                       invoices.invoiceDate(), invoices.totalAmount(), invoices.status(), invoices.createdAt()},
                      w.invoiceId);
    return saved;
}

// Turns the checked form into the write. It assigns every id up front, so the rows can refer to
// each other before any of them exists. It can throw when a total is beyond what an amount holds.
PurchaseWrite purchaseWriteOf(const AppSession& session, const PurchaseRequest& request) {
    PurchaseWrite w;
    w.session = session;
    w.supplierName = request.supplierName.trimmed();
    w.email = kit::trimmedOrNone(request.email);
    w.phone = kit::trimmedOrNone(request.phone);
    w.address = kit::trimmedOrNone(request.address);
    w.newSupplierId = kit::newId();
    w.invoiceId = kit::newId();
    w.invoiceNumber = request.invoiceNumber.trimmed();
    w.invoiceDate = request.invoiceDate.toString(kPurchaseDateFormat);
    w.total = purchaseTotal(request.lines);
    w.now = request.now;
    for (const PurchaseLineInput& line : request.lines) {
        // An unnamed line gets no product and no item, though its cost is already in the total
        // above.
        if (!isNamed(line)) continue;
        PurchaseLineWrite l;
        l.name = line.name.trimmed();
        l.description = kit::trimmedOrNone(line.description);
        l.batch = kit::trimmedOrNone(line.batch);
        if (line.expiryDate) l.expiryDate = line.expiryDate->toString(kPurchaseDateFormat);
        l.quantity = line.quantity;
        l.unitCost = line.unitCost;
        // For example, 3 at 2.50 gives a line total of 7.50.
        l.total = l.unitCost * l.quantity;
        l.newProductId = kit::newId();
        l.itemId = kit::newId();
        w.lines.push_back(std::move(l));
    }
    return w;
}

}  // namespace

// Skips no line: a named line of 2 at 5.00 and an unnamed one of 1 at 3.00 give 13.00. No lines
// give zero.
Money purchaseTotal(const std::vector<PurchaseLineInput>& lines) {
    Money sum;
    for (const PurchaseLineInput& line : lines) sum += line.unitCost * line.quantity;
    return sum;
}

QString PurchaseService::permissionMessage() {
    return PurchaseText::tr("You do not have permission to add stock.");
}

QString PurchaseService::lineMessage(int lineNumber, const QString& problem) {
    // The number is filled in before the problem is appended, so a percent sign in the problem's
    // text is not taken for a placeholder.
    return PurchaseText::tr("Line %1: ").arg(lineNumber) + problem;
}

QCoro::Task<SavedPurchase> PurchaseService::save(PurchaseRequest request) {
    ProviderContainer& container = container_;
    if (request.supplierName.trimmed().isEmpty()) throw Exception(PurchaseText::tr("Enter supplier name"));
    if (request.invoiceNumber.trimmed().isEmpty()) throw Exception(PurchaseText::tr("Enter invoice number"));
    if (request.supplierName.trimmed().size() > kMaxNameLength) throw Exception(purchaseNameTooLongMessage());
    // Also refuses a form without lines, since none_of holds for an empty list.
    if (std::none_of(request.lines.begin(), request.lines.end(), isNamed)) {
        throw Exception(PurchaseText::tr("Add at least one product"));
    }
    // Every line is checked, the unnamed ones included, because their cost counts in the total.
    // Numbering starts at 1 and counts them too, so it matches the form.
    for (std::size_t i = 0; i < request.lines.size(); ++i) {
        const QString problem = lineProblem(request.lines[i]);
        if (!problem.isEmpty()) throw Exception(lineMessage(int(i) + 1, problem));
    }
    // Taken outside the try below, so its message reaches the user without the prefix.
    const AppSession session = kit::requireSession(container);

    std::exception_ptr failure;
    std::optional<SavedPurchase> saved;
    try {
        // Built inside the try, so an amount out of range here is reported as a failed save like
        // any database error.
        PurchaseWrite write = purchaseWriteOf(session, request);
        db::AppDatabase& database = container.read(db::dbProvider);
        // The job owns the write, so the database worker depends on nothing held by this
        // coroutine.
        auto job = [write = std::move(write)](db::Executor& ex) { return writePurchase(ex, write); };
        saved = co_await database.transaction(std::move(job));
    } catch (const PurchaseRefusal&) {
        // This handler has to stand before the catch-all, which would otherwise put the prefix on
        // refusals as well.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw Exception(PurchaseText::tr("Error saving invoice: ") + userMessageOf(failure));

    // Set whenever no failure was kept: the try either filled it or left through one of the
    // handlers.
    SavedPurchase result = std::move(*saved);
    // Comes after the commit and outside the try, so trouble in announcing is not reported as an
    // invoice that could not be saved.
    co_await kit::announce(container, kit::Announcement::sync(QStringLiteral("The synchronisation after a purchase")));
    co_return result;
}

}  // namespace vx::purchasing
