/*
 * Reads the invoices of the session's business, as a watched list page by page or one at a time
 * with its related rows, and writes two changes to them: deletion and a new status. Each change
 * checks the session first, then hands a struct of values to a write function that reads the
 * invoice again, so the decision rests on the row as it is when the write runs. Both changes go
 * through kit::updateQueued() and carry an announcement for the synchronisation. An invoice id of
 * another business counts as not found throughout.
 */
#include "services/sales/invoice_records.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/stock_days.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"
#include "services/kit/service_kit.h"
#include "services/kit/customer_balance.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <utility>

namespace vx::sales {

namespace {

// Gives the free functions here a tr() whose texts share the translation context "InvoiceRecords";
// renaming the context would cut them off from their existing translations.
struct InvoiceRecordsText {
    Q_DECLARE_TR_FUNCTIONS(InvoiceRecords)
};

QString statusRefusal() { return InvoiceRecordsText::tr("You do not have permission to change an invoice's status."); }

// The business's invoice of that id, deleted or not; none when there is none.
std::optional<db::Invoice> businessInvoice(db::Executor& ex, const QString& businessId, const QString& invoiceId) {
    const db::InvoicesTable invoices;
    db::Query byId;
    // A deleted invoice is returned too, since the callers treat it differently: deleting it again
    // does nothing, while loading it or changing its status fails as not found.
    byId.where = invoices.id().equals(invoiceId) && invoices.businessId().equals(businessId);
    return ex.getSingleOrNull(invoices, byId);
}

// What the server is sent with every change of the invoice: its branch, and
// for an invoice raised without a branch, the session's.
db::InvoicesCompanion sentWithInvoice(const db::Invoice& invoice, const AppSession& session) {
    db::InvoicesCompanion sent;
    // Goes only into what is sent, not into the changed columns; with no branch on either side it
    // stays empty.
    sent.branchId = invoice.branchId ? invoice.branchId : session.branchId;
    return sent;
}

struct InvoiceDeletion {
    AppSession session;
    QString invoiceId;
    QDateTime now;
};

void writeInvoiceDeletion(db::Executor& ex, const InvoiceDeletion& w) {
    const db::InvoicesTable invoices;
    const std::optional<db::Invoice> invoice = businessInvoice(ex, w.session.businessId, w.invoiceId);
    if (!invoice) throw Exception(InvoiceRecords::notFound());
    // Deleted already (by an earlier press, another screen or the server).
    if (invoice->isDeleted) return;

    // The goods stay out of stock: the stock report no longer counts them as
    // sold, but as a change of the invoice's day (they left that day).
    const db::InvoiceItemsTable items;
    db::Query itemsOf;
    itemsOf.where = items.invoiceId().equals(invoice->id);

    // The row is marked, not removed: businessInvoice() still finds it, which is what lets a
    // second deletion end quietly.
    db::InvoicesCompanion changed;
    changed.isDeleted = true;
    // Must come before the customer's balance is computed again, or the invoice would still count
    // as owed.
    kit::updateQueued(ex, w.session, invoices, invoice->id, changed, sentWithInvoice(*invoice, w.session), w.now);
    // The customer no longer owes what the invoice asked for.
    if (invoice->customerId && !invoice->customerId->isEmpty())
        kit::recomputeCustomerBalance(ex, w.session, *invoice->customerId, w.now);
}

struct StatusChange {
    AppSession session;
    QString invoiceId;
    QString status;
    QDateTime now;
};

void writeStatusChange(db::Executor& ex, const StatusChange& w) {
    // The grants as they are now, read in the transaction that writes.
    kit::requirePermission(ex, w.session, permission_keys::kSalesEdit, statusRefusal());
    const db::InvoicesTable invoices;
    const std::optional<db::Invoice> invoice = businessInvoice(ex, w.session.businessId, w.invoiceId);
    if (!invoice || invoice->isDeleted) throw Exception(InvoiceRecords::notFound());

    db::InvoicesCompanion changed;
    changed.status = w.status;
    kit::updateQueued(ex, w.session, invoices, invoice->id, changed, sentWithInvoice(*invoice, w.session), w.now);
}

}  // namespace

// The exact stored texts changeStatus() accepts. The list is built once, on the first call, and
// callers share it by reference.
const QStringList& invoiceStatuses() {
    static const QStringList statuses{QStringLiteral("draft"), QStringLiteral("sent"), QStringLiteral("paid"),
                                      QStringLiteral("overdue"), QStringLiteral("cancelled")};
    return statuses;
}

QColor invoiceListStatusColor(const QString& status) {
    if (status == QLatin1String("paid")) return QColor::fromRgba(0xFF22C55E);
    if (status == QLatin1String("sent")) return QColor::fromRgba(0xFF3B82F6);
    if (status == QLatin1String("overdue")) return QColor::fromRgba(0xFFEF4444);
    // Reached by "draft", "cancelled" and any unknown text: white at alpha 0xCC, 204 of 255, so 80
    // % opaque.
    return QColor::fromRgba(0xCCFFFFFF);
}

QColor invoiceDetailStatusColor(const QString& status) {
    if (status == QLatin1String("paid") || status == QLatin1String("sent") || status == QLatin1String("overdue"))
        return invoiceListStatusColor(status);
    return QColor::fromRgba(0xFF94A3B8);
}

// Only a missing id means the main branch; an id that is set but absent from the map gives
// "Unknown branch".
QString invoiceBranchText(const db::Invoice& invoice, const std::map<QString, QString>& branchNames) {
    if (!invoice.branchId) return InvoiceRecordsText::tr("Main Branch");
    const auto found = branchNames.find(*invoice.branchId);
    return found != branchNames.end() ? found->second : InvoiceRecordsText::tr("Unknown branch");
}

QString InvoiceRecords::notFound() { return InvoiceRecordsText::tr("Invoice not found"); }

// Joins the next page to this one, so pages must be appended in reading order. A branch name
// already held wins over a later one of the same id, as std::map::merge keeps existing keys, and
// the later page alone knows whether more rows follow.
void InvoiceListPage::append(InvoiceListPage&& later) {
    invoices.insert(invoices.end(), std::make_move_iterator(later.invoices.begin()),
                    std::make_move_iterator(later.invoices.end()));
    totals.merge(later.totals);
    branchNames.merge(later.branchNames);
    more = later.more;
}

db::QueryWatch InvoiceRecords::watchList(db::AppDatabase& database, const AppSession& session, qint64 offset, qint64 limit,
                                         std::function<void(InvoiceListPage)> onData,
                                         std::function<void(std::exception_ptr)> onError) {
    const db::InvoicesTable invoices = database.invoices();
    const db::BranchesTable branches = database.branches();
    db::Query q;
    q.where = invoices.businessId().equals(session.businessId) && invoices.isDeleted().equals(false);
    // The id settles equal creation times; without it their order could differ between two reads,
    // and a row could show on two pages or on none.
    q.orderBy = {invoices.createdAt().desc(), invoices.id().desc()};
    // One more than asked tells whether more follow.
    q.limit = limit + 1;
    q.offset = offset;
    db::Query branchesOf;
    branchesOf.where = branches.businessId().equals(session.businessId);
    return database.watch<InvoiceListPage>(
        [branches, q, branchesOf, limit](db::Executor& ex) {
            InvoiceListPage page;
            page.invoices = page.totals.select(ex, q);
            // With a limit of 50 the query asks for 51: a 51st row is cut off and sets the flag,
            // while 50 or fewer stay as read.
            if (qint64(page.invoices.size()) > limit) {
                page.invoices.resize(std::size_t(limit));
                page.more = true;
            }
            for (db::Branche& branch : ex.select(branches, branchesOf))
                page.branchNames.emplace(std::move(branch.id), std::move(branch.name));
            return page;
        },
        std::move(onData), std::move(onError));
}

QCoro::Task<void> InvoiceRecords::deleteInvoice(QString invoiceId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    kit::requireAdmin(session, InvoiceRecordsText::tr("Only an administrator can delete an invoice."));

    InvoiceDeletion write{.session = session, .invoiceId = std::move(invoiceId), .now = std::move(now)};
    auto body = [write](db::Executor& ex) { writeInvoiceDeletion(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after an invoice's deletion")));
    co_await std::move(writing);
}

QCoro::Task<InvoiceDetail> InvoiceRecords::load(QString invoiceId) {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) throw Exception(notFound());
    db::AppDatabase& database = container.read(db::dbProvider);
    const QString businessId = session->businessId;
    // The job holds its own copies of the ids. It answers with nothing rather than throwing, and
    // the one message below then serves a missing, a deleted and another business's invoice alike.
    auto job = [businessId, invoiceId](db::Executor& ex) -> std::optional<InvoiceDetail> {
        std::optional<db::Invoice> invoice = businessInvoice(ex, businessId, invoiceId);
        if (!invoice || invoice->isDeleted) return std::nullopt;
        InvoiceDetail detail{.invoice = std::move(*invoice)};
        const db::InvoiceItemsTable items;
        db::Query itemsOf;
        itemsOf.where = items.invoiceId().equals(invoiceId);
        detail.items = ex.select(items, itemsOf);
        // The customer, branch and user are each looked up only when the invoice names them, and
        // stay empty if the id finds no row of the business. Being deleted does not exclude a
        // customer here.
        if (detail.invoice.customerId) {
            const db::CustomersTable customers;
            db::Query q;
            q.where = customers.id().equals(*detail.invoice.customerId) && customers.businessId().equals(businessId);
            detail.customer = ex.getSingleOrNull(customers, q);
        }
        if (detail.invoice.branchId) {
            const db::BranchesTable branches;
            db::Query q;
            q.where = branches.id().equals(*detail.invoice.branchId) && branches.businessId().equals(businessId);
            detail.branch = ex.getSingleOrNull(branches, q);
        }
        if (detail.invoice.userId) {
            const db::UsersTable users;
            db::Query q;
            q.where = users.id().equals(*detail.invoice.userId) && users.businessId().equals(businessId);
            detail.user = ex.getSingleOrNull(users, q);
        }
        return detail;
    };
    std::optional<InvoiceDetail> detail = co_await database.run(std::move(job));
    if (!detail) throw Exception(notFound());
    InvoiceDetail found = std::move(*detail);
    co_return found;
}

// Answers for the moment of the call; the grants may change afterwards, so writeStatusChange()
// asks again when it writes.
bool InvoiceRecords::canChangeStatus() const {
    return currentSessionCan(container_, permission_keys::kSalesEdit);
}

QCoro::Task<void> InvoiceRecords::changeStatus(QString invoiceId, QString status, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // An exact match, so "Paid" is refused like any unknown text, before the write starts.
    if (!invoiceStatuses().contains(status))
        throw Exception(InvoiceRecordsText::tr("Unknown invoice status: ") + status);

    StatusChange write{
        .session = session, .invoiceId = std::move(invoiceId), .status = std::move(status), .now = std::move(now)};
    auto body = [write](db::Executor& ex) { writeStatusChange(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after an invoice's status change")));
    co_await std::move(writing);
}

}  // namespace vx::sales
