#pragma once

// Quotations: the save of a new quotation, the load of one with its lines and
// customer, its status change, its deletion and the business's list.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/quotation_items_table.h"
#include "data/local/tables/quotations_table.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::sales {

// One line of the quotation form.
struct QuotationLineInput {
    std::optional<QString> productId;  // none (or empty) until a product is picked
    QString description;
    qint64 quantity = 1;
    Money unitPrice;
};

// What the quotation form holds when it is saved.
struct QuotationRequest {
    std::optional<QString> customerId;  // none (or empty) when nobody is selected
    QDate issueDate;
    std::optional<QDate> validUntil;
    Money discount;  // as typed; may exceed the sum of the lines
    std::vector<QuotationLineInput> lines;
    QDateTime now;  // the rows' times and the number
};

struct SavedQuotation {
    QString quotationId;
    QString quotationNumber;
    Money total;
    std::vector<QString> itemIds;  // one per stored line, in form order
};

// One quotation with its lines (as stored) and its customer, when found.
struct QuotationDetail {
    db::Quotation quotation;
    std::vector<db::QuotationItem> items;
    std::optional<db::Customer> customer;
};

// Up to a limit of the listed quotations, newest first, and whether more follow.
struct QuotationListPage {
    std::vector<db::Quotation> quotations;
    bool more = false;

    // The later page's quotations after these, and whether more follow it.
    void append(QuotationListPage&& later);
};

// The sum of the lines' amounts less the discount, never below 0.
Money quotationTotal(const std::vector<QuotationLineInput>& keptLines, Money discount);

// The discount a stored quotation was given: its lines' amounts less its
// total (a quotation stores no discount of its own), 0 when there was none.
// Its printout and its detail screen show it alike, under its lines' amounts
// (the total plus this discount).
Money quotationDiscount(const QuotationDetail& detail);

class QuotationService {
public:
    explicit QuotationService(ProviderContainer& container) : container_(container) {}

    // Stores the quotation ("QUO-" and `now` in milliseconds, status "draft")
    // and one item per line with a product, each with its queue row, in one
    // transaction; then starts a synchronisation without waiting for it.
    // Lines without a product are dropped and count nowhere.
    //
    // Throws, storing and queueing nothing: "Not logged in. Please log in
    // again."; "Select a customer"; "Add at least one product"; "Quantity must
    // be at least 1"; the price or discount problem of the invoice save; any
    // failure of the database, the queue rows included.
    QCoro::Task<SavedQuotation> save(QuotationRequest request);

    // The quotation of the session's business that is not deleted, with its
    // lines and customer. Throws notFound() when there is none (or no session).
    QCoro::Task<QuotationDetail> load(QString quotationId);

    // Sets the status of the business's quotation (one of statuses()) and
    // its update time, queued in the same transaction; the row is written even
    // when the status is unchanged. Throws, writing nothing: without a
    // session; permissionMessage() without "sales.edit"; for an unknown
    // status; notFound() for a quotation that is not the business's or is
    // deleted; any failure of the database.
    QCoro::Task<void> updateStatus(QString quotationId, QString status, QDateTime now);

    // Marks the business's quotation deleted (its items stay), queued in the
    // same transaction. One already deleted is left as it is. Throws, writing
    // nothing: without a session; for a user whose role is not "admin";
    // notFound(); any failure of the database.
    QCoro::Task<void> deleteQuotation(QString quotationId, QDateTime now);

    // The quotations of the session's business that are not deleted, newest
    // first: `limit` of them from `offset` and whether there are more.
    // Delivered at once and again after every committed write to the quotations.
    static db::QueryWatch watchList(db::AppDatabase& database, const AppSession& session, qint64 offset, qint64 limit,
                                    std::function<void(QuotationListPage)> onData,
                                    std::function<void(std::exception_ptr)> onError);

    // "draft", "sent", "accepted", "rejected", "expired", in this order.
    static QStringList statuses();
    // "Quotation not found"
    static QString notFound();
    static QString permissionMessage();

private:
    ProviderContainer& container_;
};

}  // namespace vx::sales
