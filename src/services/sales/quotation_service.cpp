/*
 * Stores, loads, restates, deletes and lists a business's quotations in the local database. Each
 * writing method checks what it can on the caller's side, copies its values into a plain struct
 * and hands a job with that copy to kit::writeAndAnnounce; the write functions in the unnamed
 * namespace then run in the transaction and queue each change for the synchronisation. Checks that
 * depend on stored rows are made inside the job, so they see the data that is being changed. Reads
 * are limited to the session's business.
 */
#include "services/sales/quotation_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "services/sales/invoice_service.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vx::sales {

namespace {

// Gives the free functions and the service a tr() under the context "QuotationService";
// translations are looked up by that name, so renaming it would lose them.
struct QuotationText {
    Q_DECLARE_TR_FUNCTIONS(QuotationService)
};

// Dates are stored as text in this form, and the printout shows the stored text unchanged.
const QString kQuotationDateFormat = QStringLiteral("yyyy-MM-dd");

// An empty id counts as no product, the same as none at all.
bool hasProduct(const QuotationLineInput& line) { return line.productId && !line.productId->isEmpty(); }

// Everything the save's transaction needs, copied for the database worker.
struct QuotationWrite {
    AppSession session;
    QString customerId;
    QString issueDate;
    std::optional<QString> validUntil;
    QDateTime now;
    // Filled in before the write starts. itemIds runs parallel to lines: the id at index i belongs
    // to the line at index i.
    SavedQuotation saved;
    std::vector<QuotationLineInput> lines;  // the kept lines, one per item id
};

// Runs inside the write's transaction: a failure at any row, a queue row included, leaves neither
// the quotation nor any of its items stored.
void writeQuotation(db::Executor& ex, const QuotationWrite& w) {
    const db::QuotationsTable quotations;
    const db::QuotationItemsTable items;

    db::QuotationsCompanion quotation = db::QuotationsCompanion::insert(
        w.saved.quotationId, w.session.businessId, w.saved.quotationNumber, w.issueDate);
    quotation.customerId = std::optional<QString>(w.customerId);
    quotation.validUntil = w.validUntil;
    quotation.totalAmount = w.saved.total;
    quotation.status = QStringLiteral("draft");
    quotation.createdAt = w.now;
    quotation.updatedAt = w.now;
    kit::insertQueued(ex, w.session, quotations, quotation,
                      {quotations.id(), quotations.businessId(), quotations.quotationNumber(), quotations.customerId(),
                       quotations.issueDate(), quotations.validUntil(), quotations.totalAmount(), quotations.status()},
                      w.saved.quotationId);

    // save() makes exactly one id for each kept line, which keeps the index into itemIds within
    // range.
    for (std::size_t i = 0; i < w.lines.size(); ++i) {
        const QuotationLineInput& line = w.lines[i];
        const QString& itemId = w.saved.itemIds[i];
        db::QuotationItemsCompanion item =
            db::QuotationItemsCompanion::insert(itemId, w.saved.quotationId, line.description);
        const Money price = line.unitPrice;
        item.productId = line.productId;
        item.quantity = line.quantity;
        item.unitPrice = price;
        // The same product of price and quantity that quotationTotal() sums. quotationDiscount()
        // relies on this: it finds the discount by comparing these stored amounts with the stored
        // total.
        item.total = price * line.quantity;
        kit::insertQueued(ex, w.session, items, item,
                          {items.id(), items.quotationId(), items.productId(), items.description(), items.quantity(),
                           items.unitPrice(), items.total()},
                          itemId);
    }
}

// The business's quotation by id, deleted or not; none when it is another's.
std::optional<db::Quotation> quotationOfBusiness(db::Executor& ex, const QString& businessId, const QString& id) {
    const db::QuotationsTable quotations;
    db::Query byId;
    // Both conditions are needed: with the id alone, a quotation of another business would be
    // found and could be changed.
    byId.where = quotations.id().equals(id) && quotations.businessId().equals(businessId);
    return ex.getSingleOrNull(quotations, byId);
}

struct QuotationStatusWrite {
    AppSession session;
    QString quotationId;
    QString status;
    QDateTime now;
};

// The permission comes first, so a user without it learns nothing about whether the quotation
// exists. A deleted quotation is refused like a missing one.
void writeQuotationStatus(db::Executor& ex, const QuotationStatusWrite& w) {
    // The grants as they are now, read in the transaction that writes.
    kit::requirePermission(ex, w.session, permission_keys::kSalesEdit, QuotationService::permissionMessage());
    const db::QuotationsTable quotations;
    std::optional<db::Quotation> row = quotationOfBusiness(ex, w.session.businessId, w.quotationId);
    if (!row || row->isDeleted) throw Exception(QuotationService::notFound());

    // Only the fields set here are changed; the update time comes from the time passed to
    // updateQueued.
    db::QuotationsCompanion changed;
    changed.status = w.status;
    kit::updateQueued(ex, w.session, quotations, row->id, changed, w.now);
}

struct QuotationDeletion {
    AppSession session;
    QString quotationId;
    QDateTime now;
};

// Reads no permission, since deleteQuotation() has already checked the role from the session. A
// missing quotation is an error, but a repeated deletion ends quietly and queues nothing.
void writeQuotationDeletion(db::Executor& ex, const QuotationDeletion& w) {
    const db::QuotationsTable quotations;
    std::optional<db::Quotation> row = quotationOfBusiness(ex, w.session.businessId, w.quotationId);
    if (!row) throw Exception(QuotationService::notFound());
    // Deleted already (by an earlier press, another screen or the server).
    if (row->isDeleted) return;

    db::QuotationsCompanion changed;
    changed.isDeleted = true;
    kit::updateQueued(ex, w.session, quotations, row->id, changed, w.now);
}

}  // namespace

// Lines of 2 x 300 and 1 x 400 with a discount of 100 give 900; a discount of 1200 gives 0, not
// -200. The caller must have dropped the lines without a product, because every line passed in
// counts.
Money quotationTotal(const std::vector<QuotationLineInput>& keptLines, Money discount) {
    Money sum;
    for (const QuotationLineInput& line : keptLines) sum += line.unitPrice * line.quantity;
    return std::max(sum - discount, Money());
}

// Lines of 1000 and a total of 900 give 100. A discount typed as 1200 on those lines was stored as
// a total of 0 and comes back as 1000, so subtotal and total still agree on paper.
Money quotationDiscount(const QuotationDetail& detail) {
    Money lines;
    for (const db::QuotationItem& item : detail.items) lines += item.total;
    return std::max(lines - detail.quotation.totalAmount, Money());
}

// updateStatus() accepts these values only. save() writes "draft" directly, so a change to that
// word must be made in both places.
QStringList QuotationService::statuses() {
    return {QStringLiteral("draft"), QStringLiteral("sent"), QStringLiteral("accepted"), QStringLiteral("rejected"),
            QStringLiteral("expired")};
}

QString QuotationService::notFound() { return QuotationText::tr("Quotation not found"); }

QString QuotationService::permissionMessage() {
    return QuotationText::tr("You do not have permission to change a quotation's status.");
}

// The request is taken by value because the coroutine may outlive the caller's object once it
// suspends.
QCoro::Task<SavedQuotation> QuotationService::save(QuotationRequest request) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    if (!request.customerId || request.customerId->isEmpty()) throw Exception(QuotationText::tr("Select a customer"));

    // Lines without a product go before the checks below, so an untouched form row with a quantity
    // of 0 does not block the save.
    std::vector<QuotationLineInput> kept;
    for (const QuotationLineInput& line : request.lines) {
        if (hasProduct(line)) kept.push_back(line);
    }
    if (kept.empty()) throw Exception(QuotationText::tr("Add at least one product"));
    // Checked in form order; the first line with a problem decides the message.
    for (const QuotationLineInput& line : kept) {
        if (line.quantity < 1) throw Exception(QuotationText::tr("Quantity must be at least 1"));
        if (auto problem = InvoiceService::priceProblem(line.description, line.unitPrice)) throw Exception(*problem);
    }
    if (auto problem = InvoiceService::discountProblem(request.discount)) throw Exception(*problem);

    QuotationWrite write;
    write.session = session;
    write.customerId = *request.customerId;
    write.issueDate = request.issueDate.toString(kQuotationDateFormat);
    if (request.validUntil) write.validUntil = request.validUntil->toString(kQuotationDateFormat);
    write.now = request.now;
    // Ids and number are made before the write, so the result can be returned without reading the
    // rows back.
    write.saved.quotationId = kit::newId();
    // Midnight UTC on 1 January 2024 gives "QUO-1704067200000".
    write.saved.quotationNumber = QStringLiteral("QUO-") + QString::number(request.now.toMSecsSinceEpoch());
    write.saved.total = quotationTotal(kept, request.discount);
    for (std::size_t i = 0; i < kept.size(); ++i) write.saved.itemIds.push_back(kit::newId());
    // Must stay after the total and the ids, which are both worked out from kept; it is empty from
    // here on.
    write.lines = std::move(kept);

    // The job holds its own copy, so the database worker shares nothing with this coroutine and
    // write.saved can still be moved out below.
    auto job = [write](db::Executor& ex) { writeQuotation(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job), kit::Announcement::sync(QStringLiteral("The synchronisation after a quotation")));
    // A failure of the write is thrown here, before any result is returned.
    co_await std::move(writing);
    SavedQuotation result = std::move(write.saved);
    co_return result;
}

QCoro::Task<QuotationDetail> QuotationService::load(QString quotationId) {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    // Without a session there is no business to search, so the answer is the same as for a missing
    // quotation.
    if (!session) throw Exception(notFound());
    db::AppDatabase& database = container.read(db::dbProvider);
    const QString businessId = session->businessId;
    // The quotation, its items and its customer are read in one job. A missing quotation is passed
    // back as an empty result and turned into the exception after the wait.
    auto job = [businessId, quotationId](db::Executor& ex) -> std::optional<QuotationDetail> {
        std::optional<db::Quotation> row = quotationOfBusiness(ex, businessId, quotationId);
        if (!row || row->isDeleted) return std::nullopt;
        const db::QuotationItemsTable items;
        db::Query itemsOf;
        itemsOf.where = items.quotationId().equals(quotationId);
        // The row is moved into the detail here, so the lines below read detail.quotation and no
        // longer row.
        QuotationDetail detail{.quotation = std::move(*row), .items = ex.select(items, itemsOf), .customer = {}};
        if (detail.quotation.customerId) {
            // A customer marked deleted still names the quotation's customer.
            const db::CustomersTable customers;
            db::Query customerById;
            customerById.where = customers.id().equals(*detail.quotation.customerId) &&
                                 customers.businessId().equals(businessId);
            detail.customer = ex.getSingleOrNull(customers, customerById);
        }
        return detail;
    };
    std::optional<QuotationDetail> detail = co_await database.run(std::move(job));
    if (!detail) throw Exception(notFound());
    QuotationDetail found = std::move(*detail);
    co_return found;
}

QCoro::Task<void> QuotationService::updateStatus(QString quotationId, QString status, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // Checked before the status is moved into the write, and before the database is touched.
    if (!statuses().contains(status)) throw Exception(QuotationText::tr("Unknown quotation status: ") + status);

    QuotationStatusWrite write{
        .session = session, .quotationId = std::move(quotationId), .status = std::move(status), .now = std::move(now)};
    auto job = [write](db::Executor& ex) { writeQuotationStatus(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a quotation status")));
    co_await std::move(writing);
}

QCoro::Task<void> QuotationService::deleteQuotation(QString quotationId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // Decided by the role held in the session, before any job is started.
    kit::requireAdmin(session, QuotationText::tr("Only an administrator can delete a quotation."));

    QuotationDeletion write{.session = session, .quotationId = std::move(quotationId), .now = std::move(now)};
    auto job = [write](db::Executor& ex) { writeQuotationDeletion(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a quotation's deletion")));
    co_await std::move(writing);
}

// Pages must be appended in list order. The later page's flag replaces this one's, because only
// the last page knows whether the list goes on.
void QuotationListPage::append(QuotationListPage&& later) {
    quotations.insert(quotations.end(), std::make_move_iterator(later.quotations.begin()),
                      std::make_move_iterator(later.quotations.end()));
    more = later.more;
}

db::QueryWatch QuotationService::watchList(db::AppDatabase& database, const AppSession& session, qint64 offset, qint64 limit,
                                           std::function<void(QuotationListPage)> onData,
                                           std::function<void(std::exception_ptr)> onError) {
    const db::QuotationsTable quotations;
    db::Query q;
    q.where = quotations.businessId().equals(session.businessId) && quotations.isDeleted().equals(false);
    // The id settles the order of quotations created at the same moment; without it, rows with
    // equal times could change places between pages and be shown twice or missed.
    q.orderBy = {quotations.createdAt().desc(), quotations.id().desc()};
    // One more than asked tells whether more follow.
    q.limit = limit + 1;
    q.offset = offset;
    // The query, the table and the limit are captured by value because the job runs again after
    // later writes, long after this function has returned.
    return database.watch<QuotationListPage>(
        [quotations, q, limit](db::Executor& ex) {
            QuotationListPage page;
            page.quotations = ex.select(quotations, q);
            // With a limit of 50, 51 rows are asked for: if 51 arrive, the last is cut off and
            // more is set; with 50 or fewer, more stays false.
            if (qint64(page.quotations.size()) > limit) {
                page.quotations.resize(std::size_t(limit));
                page.more = true;
            }
            return page;
        },
        std::move(onData), std::move(onError));
}

}  // namespace vx::sales
