#pragma once

// The writes and reads of the price tiers: a tier's form (its checks and its
// save), its removal, the tiers of one product, and the business's tiers with
// their product and branch names.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/price_tiers_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

// Which form a tier is typed in: the product's own tier form or the
// business-wide tier dialog. They differ in their words and in the dialog's
// product and branch choices.
enum class TierFormKind { ProductForm, ManagementDialog };

// A tier as typed: the texts of the fields and the choices.
struct TierDraft {
    TierFormKind kind = TierFormKind::ProductForm;
    // The tier being edited; none when adding one.
    std::optional<db::PriceTier> editing;
    // The product priced; empty when none is chosen (the dialog).
    QString productId;
    // The dialog's "Apply to a specific Branch": a branch must then be chosen.
    bool specificBranch = false;
    // The branch the tier is limited to; none (or empty) for every branch.
    std::optional<QString> branchId;
    QString name;
    QString minQty = QStringLiteral("1");
    QString maxQty;
    QString price;
};

// The message of each field whose check failed; empty where it passed.
struct TierFieldErrors {
    QString branch;
    QString product;
    QString name;
    QString minQty;
    QString maxQty;
    QString price;

    bool any() const;
    // The first message, in the form's order.
    QString first() const;
};

// One line of the business's tier table.
struct BusinessTierRow {
    db::PriceTier tier;
    // "-" when the product is missing or deleted.
    QString productName;
    // None for a tier of every branch; "-" when its branch row is missing.
    std::optional<QString> branchName;
};

// A product offered by the tier dialog's product choice.
struct TierProductChoice {
    QString id;
    QString name;
};

class PriceTierService {
public:
    explicit PriceTierService(ProviderContainer& container) : container_(container) {}

    // The checks of the form, run when it is submitted: the name must hold
    // something once trimmed; the minimum is a quantity of 1..999,999 and the
    // maximum, when it is not blank (blank: no upper bound), one of 1..999,999
    // not below the minimum (maxBelowMinMessage()); the price an amount not
    // below 0; each read by the shared readers, whose messages they give. The
    // dialog also needs a product and, with its switch on, a branch.
    static TierFieldErrors check(const TierDraft& draft);

    // "The maximum cannot be less than the minimum (<min>)".
    static QString maxBelowMinMessage(qint64 minimum);
    // A stored price as the form shows it: the shortest decimal form, with a
    // fraction even when whole ("1500.0").
    static QString priceText(Money price);

    // The row a draft that passed its checks stores for the session's
    // business: a new id and `now` as creation time when adding, the edited
    // tier's id and creation time when editing; active, not synced, updated
    // `now`.
    static db::PriceTier rowOf(const TierDraft& draft, const AppSession& session, const QString& newId,
                               const QDateTime& now);

    // Checks the draft and stores the tier with its queued "create" (adding)
    // or "update" (editing) in one transaction, then starts a synchronisation
    // without waiting for it. Gives the stored row. Throws, storing nothing:
    // without a session; the first failed check's message; any failure of
    // the database.
    QCoro::Task<db::PriceTier> save(TierDraft draft, QDateTime now);

    // Marks the tier of the session's business inactive (nothing else of the
    // row changes) and queues its "delete" in one transaction, then starts a
    // synchronisation. A tier that is not an active tier of the business is
    // left alone and nothing is queued. Throws without a session and on any
    // failure of the database.
    QCoro::Task<void> remove(QString tierId);

    // The active tiers of the product in the session's business, of every
    // branch, by minimum quantity (then as stored). Empty without a session.
    QCoro::Task<std::vector<db::PriceTier>> tiersOf(QString productId);

    // The active branches of the session's business, in table order. Empty
    // without a session.
    QCoro::Task<std::vector<db::Branche>> activeBranches();

    // The products of the session's business that are not deleted, by name,
    // one per name once trimmed and lower-cased: a main product before its
    // branch copies, otherwise the first by name. Empty without a session.
    QCoro::Task<std::vector<TierProductChoice>> productChoices();

    // The active tiers of the business by name (SQLite's plain text order),
    // with their product's and branch's names, read in one statement; a
    // non-empty search keeps the rows whose tier, product or branch name holds
    // it, ignoring case. Delivered at once and again after every committed
    // write to the tiers, the products or the branches.
    static db::QueryWatch watchBusinessTiers(db::AppDatabase& database, const AppSession& session, QString search,
                                             std::function<void(std::vector<BusinessTierRow>)> onData,
                                             std::function<void(std::exception_ptr)> onError);

    // The subset of rows whose tier, product or branch name holds the search
    // text (lower-cased as typed, not trimmed); all of them for an empty search.
    static std::vector<BusinessTierRow> matching(std::vector<BusinessTierRow> rows, const QString& search);

    // "Not logged in. Please log in again."
    static QString noSessionMessage();

private:
    ProviderContainer& container_;
};

}  // namespace vx
