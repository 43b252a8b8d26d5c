/*
 * Lists, loads, pays, deletes and edits supplier invoices, always within the session's business.
 * The public methods check the session and the input, copy what is needed into a small struct and
 * hand it to a job that runs on the database. Each write job reads the invoice again before
 * changing it, so it works on the stored state and not on what a screen last showed. An edit
 * reaches furthest: it can rename the supplier, recompute the invoice's total, paid amount and
 * status, and carry item changes over to the products and their stock.
 */
#include "services/purchasing/supplier_invoices.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/names.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/products_table.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vx::purchasing {

namespace {

// Lends the free functions here the service's translation context.
struct SupplierInvoiceText {
    Q_DECLARE_TR_FUNCTIONS(SupplierInvoiceService)
};

// Invoice and expiry dates are both written as text in this form.
const QString kSupplierInvoiceDateFormat = QStringLiteral("yyyy-MM-dd");

QString supplierInvoiceNameTooLongMessage() {
    return SupplierInvoiceText::tr("A name can be at most %1 characters").arg(kMaxNameLength);
}

// The business's invoice by id, deleted or not; none when it is another's.
std::optional<db::SupplierInvoice> supplierInvoiceOfBusiness(db::Executor& ex, const QString& businessId,
                                                             const QString& id) {
    const db::SupplierInvoicesTable invoices;
    db::Query byId;
    // The business is part of the condition, so an id from another business looks the same as one
    // that does not exist. Callers test isDeleted themselves: a payment, an edit and a load refuse
    // a deleted invoice, while a deletion accepts it quietly.
    byId.where = invoices.id().equals(id) && invoices.businessId().equals(businessId);
    return ex.getSingleOrNull(invoices, byId);
}

// Filters by the invoice alone, so callers first make sure through supplierInvoiceOfBusiness()
// that the invoice is the business's own.
std::vector<db::SupplierInvoiceItem> itemsOfSupplierInvoice(db::Executor& ex, const QString& invoiceId) {
    const db::SupplierInvoiceItemsTable items;
    db::Query ofInvoice;
    ofInvoice.where = items.supplierInvoiceId().equals(invoiceId);
    return ex.select(items, ofInvoice);
}

// What the payment job needs, held by value; pay() has already made sure the amount is above zero.
struct SupplierInvoicePayment {
    AppSession session;
    QString invoiceId;
    Money amount;
    QDateTime now;
};

// Adds the amount to what is stored as paid, not to a figure sent by the screen, so two payments
// made one after the other both count.
void writeSupplierInvoicePayment(db::Executor& ex, const SupplierInvoicePayment& w) {
    kit::requirePermission(ex, w.session, permission_keys::kFinancePay, SupplierInvoiceService::payMessage());
    const db::SupplierInvoicesTable invoices;
    std::optional<db::SupplierInvoice> row = supplierInvoiceOfBusiness(ex, w.session.businessId, w.invoiceId);
    if (!row || row->isDeleted) throw Exception(SupplierInvoiceService::notFound());

    // A payment beyond the total is cut to it: with a total of 100 and 80 paid, a payment of 50
    // stores 100. The inner max keeps the upper bound from falling below zero, since std::clamp is
    // undefined when its bounds are reversed.
    const Money paid = std::clamp(row->paidAmount + w.amount, Money(), std::max(row->totalAmount, Money()));
    db::SupplierInvoicesCompanion changed;
    changed.paidAmount = paid;
    // Compares the capped amount, so any payment that reaches the total gives "paid": 80 of 100 is
    // "partial", 100 of 100 is "paid".
    changed.status = paid >= row->totalAmount ? QStringLiteral("paid") : QStringLiteral("partial");
    kit::updateQueued(ex, w.session, invoices, row->id, changed, w.now);
}

struct SupplierInvoiceDeletion {
    AppSession session;
    QString invoiceId;
    QDateTime now;
};

// Marks the invoice deleted and keeps its row. Its items, its paid amount and the stock it brought
// in are left as they are.
void writeSupplierInvoiceDeletion(db::Executor& ex, const SupplierInvoiceDeletion& w) {
    const db::SupplierInvoicesTable invoices;
    std::optional<db::SupplierInvoice> row = supplierInvoiceOfBusiness(ex, w.session.businessId, w.invoiceId);
    if (!row) throw Exception(SupplierInvoiceService::notFound());
    // Deleted already (by an earlier press, another screen or the server).
    if (row->isDeleted) return;

    db::SupplierInvoicesCompanion changed;
    changed.isDeleted = true;
    kit::updateQueued(ex, w.session, invoices, row->id, changed, w.now);
}

struct SupplierInvoiceEditWrite {
    AppSession session;
    // Holds the edit as edit() passed it on, with its texts trimmed and its numbers within range.
    SupplierInvoiceEdit edit;
};

// Gives the change for a stored item, or null when the edit leaves it out. The pointer leads into
// the edit and is valid only as long as that is; if an id is listed twice, the first entry counts.
const SupplierInvoiceItemEdit* itemEditOf(const SupplierInvoiceEdit& edit, const QString& itemId) {
    for (const SupplierInvoiceItemEdit& item : edit.items) {
        if (item.itemId == itemId) return &item;
    }
    return nullptr;
}

// Changes the name on the supplier's own row, so other invoices of the same supplier show the new
// name too. A supplier that is not found is passed over without failing the edit. The flag is only
// ever raised here, so earlier writes are not forgotten.
void renameInvoiceSupplier(db::Executor& ex, const SupplierInvoiceEditWrite& w, const db::SupplierInvoice& invoice,
                           bool& wrote) {
    const db::SuppliersTable suppliers;
    db::Query byId;
    byId.where = suppliers.id().equals(invoice.supplierId) && suppliers.businessId().equals(w.session.businessId);
    std::optional<db::Supplier> supplier = ex.getSingleOrNull(suppliers, byId);
    // The comparison is exact, so a change of letter case alone counts as a rename.
    if (!supplier || supplier->name == w.edit.supplierName) return;

    db::SuppliersCompanion changed;
    changed.name = w.edit.supplierName;
    kit::updateQueued(ex, w.session, suppliers, supplier->id, changed, w.edit.now);
    wrote = true;
}

// Renames, re-costs and restocks the item's product as the item's change asks.
void followItemProduct(db::Executor& ex, const SupplierInvoiceEditWrite& w, const db::SupplierInvoiceItem& stored,
                       const db::SupplierInvoiceItem& edited, bool& wrote) {
    // An item without a product has no stock to follow.
    if (!stored.productId || stored.productId->isEmpty()) return;
    const db::ProductsTable products;
    db::Query byId;
    byId.where = products.id().equals(*stored.productId) && products.businessId().equals(w.session.businessId);
    // Read afresh: two items of one product shift its stock one after the other.
    std::optional<db::Product> product = ex.getSingleOrNull(products, byId);
    if (!product) return;

    // A change of either one takes both the name and the cost from the item; a change of quantity
    // alone leaves the product's own name and cost.
    const bool renamed = edited.description != stored.description || edited.unitCost != stored.unitCost;
    // The stock moves by the difference between the quantities, not to the new quantity. With 4 in
    // stock, an item going from 10 to 12 gives 6, while one going from 10 to 3 would give -3 and
    // is stored as 0.
    const bool restocked = edited.quantity != stored.quantity;
    // Reached, for example, when only the item's expiry date changed.
    if (!renamed && !restocked) return;
    // The product goes to the server with its name, stock and cost together,
    // and its row is written with the three as they now stand.
    db::ProductsCompanion changed;
    changed.name = renamed ? edited.description : product->name;
    changed.costPrice = renamed ? edited.unitCost : product->costPrice;
    // Never below 0 (the goods may be sold already); never past the ceiling.
    changed.quantity = restocked ? kit::checkedStock(changed.name.value(),
                                                     std::max<qint64>(product->quantity + edited.quantity -
                                                                          stored.quantity, 0))
                                 : product->quantity;
    kit::updateQueued(ex, w.session, products, product->id, changed, w.edit.now,
                      {products.id(), products.businessId(), products.name(), products.quantity(),
                       products.costPrice()});
    wrote = true;
}

// Whether anything was written (and queued).
bool writeSupplierInvoiceEdit(db::Executor& ex, const SupplierInvoiceEditWrite& w) {
    kit::requirePermission(ex, w.session, permission_keys::kProductsEdit, SupplierInvoiceService::editMessage());
    std::optional<db::SupplierInvoice> invoice =
        supplierInvoiceOfBusiness(ex, w.session.businessId, w.edit.invoiceId);
    if (!invoice || invoice->isDeleted) throw Exception(SupplierInvoiceService::notFound());

    const std::vector<db::SupplierInvoiceItem> stored = itemsOfSupplierInvoice(ex, invoice->id);
    // An id that is not among this invoice's items refuses the whole edit, before anything has
    // been written.
    for (const SupplierInvoiceItemEdit& item : w.edit.items) {
        const bool own = std::any_of(stored.begin(), stored.end(),
                                     [&item](const db::SupplierInvoiceItem& s) { return s.id == item.itemId; });
        if (!own) throw Exception(SupplierInvoiceService::notFound());
    }

    // A copy in the same order as the stored items; the loop at the end pairs the two by index, so
    // neither may be reordered or filtered.
    std::vector<db::SupplierInvoiceItem> edited = stored;
    Money total;
    for (db::SupplierInvoiceItem& item : edited) {
        // Items the edit leaves out keep their stored values and still count in the total. With
        // stored totals of 40 and 60, changing the second to 3 at 25 gives 40 + 75 = 115.
        if (const SupplierInvoiceItemEdit* change = itemEditOf(w.edit, item.id)) {
            item.description = change->description;
            item.quantity = change->quantity;
            item.unitCost = change->unitCost;
            item.total = change->unitCost * change->quantity;
            // No date in the edit leaves the stored one in place.
            if (change->expiryDate) item.expiryDate = change->expiryDate->toString(kSupplierInvoiceDateFormat);
        }
        total += item.total;
    }
    // Single items may have a negative cost, but together they may not go below zero. The clamp of
    // the paid amount further down relies on this as well, because the total is its upper bound.
    if (total.isNegative()) throw Exception(SupplierInvoiceService::negativeTotalMessage());

    // The stock moves today; the receipt's lines are booked on the invoice's day.
    bool wrote = false;
    // The supplier is written first, then the invoice, then the items with their products; the
    // queue rows are made in the same order.
    renameInvoiceSupplier(ex, w, *invoice, wrote);

    const db::SupplierInvoicesTable invoices;
    // Starts from the stored row, so that the comparison below sees only what this edit changes.
    db::SupplierInvoice next = *invoice;
    next.invoiceNumber = w.edit.invoiceNumber;
    if (w.edit.invoiceDate) next.invoiceDate = w.edit.invoiceDate->toString(kSupplierInvoiceDateFormat);
    next.totalAmount = total;
    // A lower total pulls the paid amount down with it: 80 paid of 100 becomes 70 paid when the
    // total drops to 70, and the invoice counts as paid.
    next.paidAmount = std::clamp(invoice->paidAmount, Money(), total);
    next.status = supplierInvoiceStatus(total, next.paidAmount);
    // Compares whole rows, so an edit that ends in the same values writes and queues nothing for
    // the invoice.
    if (next != *invoice) {
        db::SupplierInvoicesCompanion changed;
        changed.invoiceNumber = next.invoiceNumber;
        changed.invoiceDate = next.invoiceDate;
        changed.totalAmount = next.totalAmount;
        changed.paidAmount = next.paidAmount;
        changed.status = next.status;
        // The invoice goes with its supplier.
        db::SupplierInvoicesCompanion sentWith;
        // Kept apart from the changed columns because the supplier's id does not change here; it
        // only accompanies them.
        sentWith.supplierId = next.supplierId;
        kit::updateQueued(ex, w.session, invoices, next.id, changed, sentWith, w.edit.now);
        wrote = true;
    }

    const db::SupplierInvoiceItemsTable items;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const db::SupplierInvoiceItem& before = stored[i];
        const db::SupplierInvoiceItem& after = edited[i];
        // Unchanged items are skipped together with their products, so their stock is not touched.
        if (after == before) continue;
        db::SupplierInvoiceItemsCompanion changed;
        changed.description = after.description;
        changed.expiryDate = after.expiryDate;
        changed.quantity = after.quantity;
        changed.unitCost = after.unitCost;
        changed.total = after.total;
        // An item goes with its invoice and product, without a time: the table keeps none.
        db::SupplierInvoiceItemsCompanion sentWith;
        sentWith.supplierInvoiceId = after.supplierInvoiceId;
        sentWith.productId = after.productId;
        kit::updateQueued(ex, w.session, items, after.id, changed, sentWith, w.edit.now, kit::UpdateTime::NotSent);
        wrote = true;
        // Follows the item's own write, and takes both states because the stock moves by their
        // difference.
        followItemProduct(ex, w, before, after, wrote);
    }
    return wrote;
}

}  // namespace

// A total of zero or less never counts as paid, whatever was paid. For example, 50 paid of 50 is
// "paid", 20 of 50 is "partial", and 0 of 0 is "unpaid".
QString supplierInvoiceStatus(Money total, Money paid) {
    if (!total.isNegative() && !total.isZero() && total <= paid) return QStringLiteral("paid");
    if (paid > Money()) return QStringLiteral("partial");
    return QStringLiteral("unpaid");
}

QString SupplierInvoiceService::notFound() { return SupplierInvoiceText::tr("Supplier invoice not found"); }

QString SupplierInvoiceService::payMessage() {
    return SupplierInvoiceText::tr("You do not have permission to pay a supplier invoice.");
}

QString SupplierInvoiceService::editMessage() {
    return SupplierInvoiceText::tr("You do not have permission to edit a supplier invoice.");
}

QString SupplierInvoiceService::requiredMessage() {
    return SupplierInvoiceText::tr("Supplier, invoice number, and item names are required");
}

QString SupplierInvoiceService::negativeTotalMessage() {
    return SupplierInvoiceText::tr("The invoice total cannot be below zero");
}

QCoro::Task<SupplierInvoiceList> SupplierInvoiceService::list() {
    ProviderContainer& container = container_;
    const AppSession who = kit::requireSession(container);
    db::AppDatabase& database = container.read(db::dbProvider);
    // Invoices, supplier names and the business's name are read in one job, which holds its own
    // copy of the session.
    auto job = [who](db::Executor& ex) {
        const db::SupplierInvoicesTable invoices;
        db::Query live;
        live.where = invoices.businessId().equals(who.businessId) && invoices.isDeleted().equals(false);
        // The id settles the order of invoices created at the same moment, so the list does not
        // change between two reads.
        live.orderBy = {invoices.createdAt().desc(), invoices.id().desc()};
        SupplierInvoiceList result;
        result.invoices = ex.select(invoices, live);

        const db::SuppliersTable suppliers;
        db::Query ofBusiness;
        // Deleted suppliers are not filtered out, so invoices that still refer to them keep a name
        // to show.
        ofBusiness.where = suppliers.businessId().equals(who.businessId);
        for (const db::Supplier& supplier : ex.select(suppliers, ofBusiness)) {
            result.supplierNames.insert(supplier.id, supplier.name);
        }

        const db::BusinessesTable businesses;
        db::Query business;
        business.where = businesses.id().equals(who.businessId);
        const std::optional<db::BusinessesData> row = ex.getSingleOrNull(businesses, business);
        // The session's name stands in while the business's row is not in the local database.
        result.businessName = row ? row->name : who.businessName;
        return result;
    };
    SupplierInvoiceList result = co_await database.run(std::move(job));
    co_return result;
}

QCoro::Task<SupplierInvoiceDetail> SupplierInvoiceService::load(QString invoiceId) {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    // Without a session the invoice is reported as not found, unlike the other methods, which go
    // through requireSession().
    if (!session) throw Exception(notFound());
    db::AppDatabase& database = container.read(db::dbProvider);
    const QString businessId = session->businessId;
    const QString sessionBusinessName = session->businessName;
    auto job = [businessId, sessionBusinessName,
                invoiceId](db::Executor& ex) -> std::optional<SupplierInvoiceDetail> {
        std::optional<db::SupplierInvoice> row = supplierInvoiceOfBusiness(ex, businessId, invoiceId);
        // The job gives none for a missing or deleted invoice, and the method turns that into the
        // exception once the job is done.
        if (!row || row->isDeleted) return std::nullopt;
        SupplierInvoiceDetail detail{.invoice = std::move(*row), .items = {}, .supplier = {}, .businessName = {}};
        detail.items = itemsOfSupplierInvoice(ex, detail.invoice.id);
        // A supplier marked deleted still names the invoice's supplier.
        const db::SuppliersTable suppliers;
        db::Query byId;
        byId.where = suppliers.id().equals(detail.invoice.supplierId) && suppliers.businessId().equals(businessId);
        // Stays none when the supplier's row is not there; the invoice still loads.
        detail.supplier = ex.getSingleOrNull(suppliers, byId);
        const db::BusinessesTable businesses;
        db::Query business;
        business.where = businesses.id().equals(businessId);
        const std::optional<db::BusinessesData> named = ex.getSingleOrNull(businesses, business);
        detail.businessName = named ? named->name : sessionBusinessName;
        return detail;
    };
    std::optional<SupplierInvoiceDetail> detail = co_await database.run(std::move(job));
    if (!detail) throw Exception(notFound());
    SupplierInvoiceDetail found = std::move(*detail);
    co_return found;
}

QCoro::Task<bool> SupplierInvoiceService::pay(QString invoiceId, Money amount, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // Refuses by its result and not by an exception: false means that nothing was written. The
    // session is checked before this, so a missing one is reported even for an amount of zero.
    if (amount.isNegative() || amount.isZero()) co_return false;

    SupplierInvoicePayment write{
        .session = session, .invoiceId = std::move(invoiceId), .amount = amount, .now = std::move(now)};
    // The job works on its own copy of the write; permission and the invoice's state are checked
    // inside it.
    auto job = [write](db::Executor& ex) { writeSupplierInvoicePayment(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a supplier invoice payment")));
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<void> SupplierInvoiceService::deleteInvoice(QString invoiceId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // Goes by the session's role, where payments and edits ask for a permission inside their jobs.
    // It stands before the job, so a refusal never reaches the database.
    kit::requireAdmin(session, SupplierInvoiceText::tr("Only an administrator can delete a supplier invoice."));

    SupplierInvoiceDeletion write{.session = session, .invoiceId = std::move(invoiceId), .now = std::move(now)};
    auto job = [write](db::Executor& ex) { writeSupplierInvoiceDeletion(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a supplier invoice's deletion")));
    co_await std::move(writing);
}

QCoro::Task<void> SupplierInvoiceService::edit(SupplierInvoiceEdit edit) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);

    // Trimmed in place, so the job compares and stores the trimmed texts, and blanks around an
    // otherwise unchanged name do not count as a change.
    edit.supplierName = edit.supplierName.trimmed();
    edit.invoiceNumber = edit.invoiceNumber.trimmed();
    bool named = !edit.supplierName.isEmpty() && !edit.invoiceNumber.isEmpty();
    // An edit without items passes this loop, and then concerns the supplier's name and the
    // invoice's number and date.
    for (SupplierInvoiceItemEdit& item : edit.items) {
        item.description = item.description.trimmed();
        if (item.description.isEmpty()) named = false;
    }
    if (!named) throw Exception(requiredMessage());
    // Lengths are measured after trimming, so surrounding blanks do not use up the allowance.
    if (edit.supplierName.size() > kMaxNameLength) throw Exception(supplierInvoiceNameTooLongMessage());
    for (const SupplierInvoiceItemEdit& item : edit.items) {
        if (item.description.size() > kMaxNameLength) throw Exception(supplierInvoiceNameTooLongMessage());
        if (item.quantity < 1) throw Exception(SupplierInvoiceText::tr("Quantity must be at least 1"));
        if (item.quantity > kMaxQuantity) throw Exception(quantityTooLargeMessage());
        // Unlike a purchase line, an edited item may have a negative cost, down to the same size
        // as the largest positive one; the job checks the resulting total.
        if (item.unitCost > kMaxEnteredAmount || item.unitCost < -kMaxEnteredAmount) {
            throw Exception(amountTooLargeMessage());
        }
    }

    SupplierInvoiceEditWrite write{.session = session, .edit = std::move(edit)};
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [write](db::Executor& ex) { return writeSupplierInvoiceEdit(ex, write); };
    // The transaction covers the supplier, invoice, items and products together: a stock ceiling
    // exceeded at the last item undoes the changes before it.
    const bool wrote = co_await database.transaction(std::move(job));
    // An edit that changed nothing announces nothing.
    if (wrote) {
        co_await kit::announce(container,
                               kit::Announcement::sync(QStringLiteral("The synchronisation after a supplier invoice edit")));
    }
}

}  // namespace vx::purchasing
