/*
 * Checks, stores, deactivates and lists price tiers. A draft holds its numbers as text, and check
 * and rowOf read them through the same three helpers, so what passes the check is what gets
 * stored. save runs check, builds the row with rowOf and writes it through kit::writeAndAnnounce,
 * and remove takes the same route with only the active flag. Both take their session from
 * kit::requireSession, while the listing methods return an empty list when there is none. Removed
 * tiers stay in the table, so each tier query here filters on is_active.
 */
#include "services/products/price_tier_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "core/utils/search_folding.h"
#include "data/local/sql_value.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>

#include <utility>

namespace vx {

namespace {

// Gives the free-standing code here a tr() under the context "PriceTiers". Translations are looked
// up by that context, so renaming it would detach the existing ones.
struct TierText {
    Q_DECLARE_TR_FUNCTIONS(PriceTiers)
};

// Returns the session as it is at the moment of the call, or nothing when there is none.
std::optional<AppSession> tierSession(ProviderContainer& container) {
    return container.read(sessionProvider).value();
}

// How a tier's fields read: a minimum of at least 1, a maximum that may be
// left blank, a price of 0 or more.
FieldReading<qint64> tierMinimumOf(const TierDraft& draft) { return readQuantityField(draft.minQty); }
// The two levels mean different things. No reading at all means the field was blank, spaces
// included, and the tier has no upper limit, while a reading without a value means the text could
// not be used and carries a message.
std::optional<FieldReading<qint64>> tierMaximumOf(const TierDraft& draft) {
    if (draft.maxQty.trimmed().isEmpty()) return std::nullopt;
    return readQuantityField(draft.maxQty);
}
FieldReading<Money> tierPriceOf(const TierDraft& draft) { return readAmountField(draft.price); }

// The tier's columns as stored, each under its own name, for PriceTiersTable::map.
const char* const kTierColumns =
    "t.id AS id, t.business_id AS business_id, t.product_id AS product_id, t.branch_id AS branch_id, "
    "t.name AS name, t.min_qty AS min_qty, t.max_qty AS max_qty, t.price AS price, t.is_active AS is_active, "
    "t.is_synced AS is_synced, t.created_at AS created_at, t.updated_at AS updated_at";

// The left joins keep a tier in the list even when its product is deleted or its branch cannot be
// found. The tier columns carry aliases because the joined tables have columns of the same names,
// such as id and name.
std::vector<BusinessTierRow> readBusinessTiers(db::Executor& ex, const QString& businessId) {
    const db::PriceTiersTable tiers;
    const QString sql = QStringLiteral("SELECT %1, p.name AS product_name, t.branch_id IS NOT NULL AS has_branch, "
                                       "b.name AS branch_name "
                                       "FROM price_tiers t "
                                       "LEFT JOIN products p ON p.id = t.product_id AND p.business_id = t.business_id "
                                       "AND p.is_deleted = 0 "
                                       "LEFT JOIN branches b ON b.id = t.branch_id AND b.business_id = t.business_id "
                                       "WHERE t.business_id = ?1 AND t.is_active = 1 "
                                       "ORDER BY t.name, t.rowid")
                            .arg(QLatin1String(kTierColumns));
    std::vector<BusinessTierRow> rows;
    for (const db::ResultRow& r : ex.query(sql, {db::toSql(businessId)})) {
        BusinessTierRow row{.tier = tiers.map(r), .productName = QStringLiteral("-"), .branchName = std::nullopt};
        const db::SqlValue& product = r.at(QStringLiteral("product_name"));
        if (!db::isNull(product)) row.productName = db::readText(product);
        // A tier without a branch leaves branchName unset, a known branch gives its name, and a
        // branch id that matches no row gives "-". The display can therefore tell "no branch" from
        // "unknown branch".
        if (row.tier.branchId) {
            const db::SqlValue& branch = r.at(QStringLiteral("branch_name"));
            row.branchName = db::isNull(branch) ? QStringLiteral("-") : db::readText(branch);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// Built on first(), so the list of fields is kept in one place. A new field left out of that list
// would let its errors pass unnoticed by save.
bool TierFieldErrors::any() const { return !first().isEmpty(); }

QString TierFieldErrors::first() const {
    // The order here decides which message is reported when several fields are wrong: a missing
    // product is named before a bad price.
    for (const QString* message : {&branch, &product, &name, &minQty, &maxQty, &price}) {
        if (!message->isEmpty()) return *message;
    }
    return {};
}

QString PriceTierService::noSessionMessage() { return kit::notLoggedInMessage(); }

QString PriceTierService::maxBelowMinMessage(qint64 minimum) {
    // The number is grouped in the English way, so a minimum of 1000 reads "1,000" in the message.
    return TierText::tr("The maximum cannot be less than the minimum (%1)")
        .arg(QLocale(QLocale::English).toString(minimum));
}

QString PriceTierService::priceText(Money price) { return db::realText(price.toReal()); }

// Goes through all the fields without stopping at the first error, so a form can mark each of them
// at once. The kind of form changes only the wording for a missing name.
TierFieldErrors PriceTierService::check(const TierDraft& draft) {
    TierFieldErrors errors;
    const bool dialog = draft.kind == TierFormKind::ManagementDialog;
    if (draft.specificBranch && (!draft.branchId || draft.branchId->isEmpty())) {
        errors.branch = TierText::tr("Select a branch");
    }
    if (draft.productId.isEmpty()) errors.product = TierText::tr("Select a product");
    if (draft.name.trimmed().isEmpty())
        errors.name = dialog ? TierText::tr("Enter a tier name") : TierText::tr("Required");
    const FieldReading<qint64> minimum = tierMinimumOf(draft);
    // A reading that succeeds must have an empty message, because any() counts every non-empty
    // text as an error.
    errors.minQty = minimum.message;
    if (const auto maximum = tierMaximumOf(draft)) {
        errors.maxQty = maximum->message;
        // The two are compared only when both could be read, otherwise the maximum keeps its own
        // message. With a minimum of 10, a maximum of 9 is refused and a maximum of 10 is
        // accepted.
        if (minimum.ok() && maximum->ok() && *maximum->value < *minimum.value) {
            errors.maxQty = maxBelowMinMessage(*minimum.value);
        }
    }
    errors.price = tierPriceOf(draft).message;
    return errors;
}

// Expects a draft that has passed check, and does not check it again. An edited tier keeps its id
// and creation time, and newId is then ignored.
db::PriceTier PriceTierService::rowOf(const TierDraft& draft, const AppSession& session, const QString& newId,
                                      const QDateTime& now) {
    db::PriceTier row;
    row.id = draft.editing ? draft.editing->id : newId;
    row.businessId = session.businessId;
    row.productId = draft.productId;
    // An empty branch id is stored as no branch, which the price list reads as a tier for every
    // branch.
    if (draft.branchId && !draft.branchId->isEmpty()) row.branchId = draft.branchId;
    row.name = draft.name.trimmed();
    // The fallbacks of 1 here and 0 for the price apply only to text that could not be read, which
    // check has already refused when save is the caller.
    row.minQty = tierMinimumOf(draft).value.value_or(1);
    if (const auto maximum = tierMaximumOf(draft)) row.maxQty = maximum->value;
    row.price = tierPriceOf(draft).value.value_or(Money());
    row.isActive = true;
    // Every save clears the synced mark, also for an edited tier that had been synced before.
    row.isSynced = false;
    row.createdAt = draft.editing ? draft.editing->createdAt : now;
    row.updatedAt = now;
    return row;
}

// The draft and the time are taken by value because the coroutine can be suspended and must not
// depend on the caller's objects.
QCoro::Task<db::PriceTier> PriceTierService::save(TierDraft draft, QDateTime now) {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = kit::requireSession(container);
    // The draft is checked here whatever the form did before, and an error is thrown before
    // anything is written.
    const TierFieldErrors errors = check(draft);
    if (errors.any()) throw Exception(errors.first());

    // The row is built once, outside the write, so that the stored values and the returned row are
    // the same.
    const db::PriceTier row = rowOf(draft, *session, kit::newId(), now);
    const SyncAction action = draft.editing ? SyncAction::Update : SyncAction::Create;
    auto body = [row, action, session = *session](db::Executor& ex) {
        const db::PriceTiersTable tiers;
        db::PriceTiersCompanion values;
        values.id = row.id;
        values.businessId = row.businessId;
        values.productId = row.productId;
        values.branchId = row.branchId;
        values.name = row.name;
        values.minQty = row.minQty;
        values.maxQty = row.maxQty;
        values.price = row.price;
        values.isActive = row.isActive;
        values.isSynced = row.isSynced;
        values.createdAt = row.createdAt;
        values.updatedAt = row.updatedAt;
        // The column list leaves out the synced mark and the two times, although the values
        // include them. A new tier column must be added to the values above, and its place in this
        // list decided separately.
        kit::saveQueued(ex, session, tiers, values,
                        {tiers.id(), tiers.businessId(), tiers.productId(), tiers.branchId(), tiers.name(),
                         tiers.minQty(), tiers.maxQty(), tiers.price(), tiers.isActive()},
                        row.id, action);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a price tier's save")));
    co_await std::move(writing);
    // Reached only when the write has ended without an exception.
    co_return row;
}

QCoro::Task<void> PriceTierService::remove(QString tierId) {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = kit::requireSession(container);

    auto body = [tierId, session = *session](db::Executor& ex) {
        const db::PriceTiersTable tiers;
        // Only the active flag is set, so the tier's name, range and price are left as they were.
        db::PriceTiersCompanion inactive;
        inactive.isActive = false;
        kit::markGoneQueued(ex, session, tiers, tierId, inactive, tiers.isActive().equals(true));
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a price tier's removal")));
    co_await std::move(writing);
}

// Lists the product's active tiers from the smallest minimum quantity up, with rowid settling
// equal minimums. The business id is part of the condition, so a product id alone does not reach
// another business's tiers.
QCoro::Task<std::vector<db::PriceTier>> PriceTierService::tiersOf(QString productId) {
    const std::optional<AppSession> session = tierSession(container_);
    if (!session) co_return std::vector<db::PriceTier>{};
    db::AppDatabase& database = container_.read(db::dbProvider);
    const QString businessId = session->businessId;
    auto read = [productId, businessId](db::Executor& ex) {
        const db::PriceTiersTable tiers;
        const QString sql = QStringLiteral("SELECT %1 FROM price_tiers t WHERE t.product_id = ?1 AND "
                                           "t.business_id = ?2 AND t.is_active = 1 ORDER BY t.min_qty, t.rowid")
                                .arg(QLatin1String(kTierColumns));
        std::vector<db::PriceTier> rows;
        for (const db::ResultRow& r : ex.query(sql, {db::toSql(productId), db::toSql(businessId)})) {
            rows.push_back(tiers.map(r));
        }
        return rows;
    };
    std::vector<db::PriceTier> rows = co_await database.run(std::move(read));
    co_return rows;
}

QCoro::Task<std::vector<db::Branche>> PriceTierService::activeBranches() {
    const std::optional<AppSession> session = tierSession(container_);
    if (!session) co_return std::vector<db::Branche>{};
    db::AppDatabase& database = container_.read(db::dbProvider);
    const db::BranchesTable branches;
    db::Query active;
    // No order is asked for, so callers should not count on one.
    active.where = branches.businessId().equals(session->businessId) && branches.isActive().equals(true);
    std::vector<db::Branche> rows = co_await database.select(branches, active);
    co_return rows;
}

// Offers each product name once, comparing names trimmed and in lower case. A main "Soap" and a
// branch copy "soap " give only the main row, while two copies of "Brush" without a main row give
// the first of them.
QCoro::Task<std::vector<TierProductChoice>> PriceTierService::productChoices() {
    const std::optional<AppSession> session = tierSession(container_);
    if (!session) co_return std::vector<TierProductChoice>{};
    db::AppDatabase& database = container_.read(db::dbProvider);
    const QString businessId = session->businessId;
    auto read = [businessId](db::Executor& ex) {
        const auto rows = ex.query(QStringLiteral("SELECT id, name, branch_id IS NOT NULL AS is_copy FROM products "
                                                  "WHERE business_id = ?1 AND is_deleted = 0 ORDER BY name, rowid"),
                                   {db::toSql(businessId)});
        auto keyOf = [](const db::ResultRow& r) { return db::readText(r.at(1)).trimmed().toLower(); };
        // The main names are collected in a pass of their own, because the ordering by name can
        // put a copy ahead of its main row.
        QSet<QString> mainKeys;
        for (const db::ResultRow& r : rows) {
            if (db::readInteger(r.at(2)) == 0) mainKeys.insert(keyOf(r));
        }
        QSet<QString> taken;
        std::vector<TierProductChoice> choices;
        for (const db::ResultRow& r : rows) {
            const QString key = keyOf(r);
            const bool copy = db::readInteger(r.at(2)) != 0;
            if ((copy && mainKeys.contains(key)) || taken.contains(key)) continue;
            taken.insert(key);
            // The choice keeps the name as stored; the trimmed, lower-cased key serves only for
            // comparing.
            choices.push_back({db::readText(r.at(0)), db::readText(r.at(1))});
        }
        return choices;
    };
    std::vector<TierProductChoice> choices = co_await database.run(std::move(read));
    co_return choices;
}

// Keeps the rows in their order and moves them out of its own copy. The search is folded once
// ahead of the loop, and a tier without a branch is matched on its own name and the product's name
// alone.
std::vector<BusinessTierRow> PriceTierService::matching(std::vector<BusinessTierRow> rows, const QString& search) {
    if (search.isEmpty()) return rows;
    const QString needle = searchFolded(search);
    std::vector<BusinessTierRow> kept;
    for (BusinessTierRow& row : rows) {
        if (searchFoldedContains(row.tier.name, needle) || searchFoldedContains(row.productName, needle) ||
            (row.branchName && searchFoldedContains(*row.branchName, needle))) {
            kept.push_back(std::move(row));
        }
    }
    return kept;
}

db::QueryWatch PriceTierService::watchBusinessTiers(db::AppDatabase& database, const AppSession& session,
                                                    QString search, std::function<void(std::vector<BusinessTierRow>)> onData,
                                                    std::function<void(std::exception_ptr)> onError) {
    const QString businessId = session.businessId;
    // The filter runs inside the watched read, so each delivery is already narrowed. The search
    // text is fixed when the watch starts, and a different search needs a new watch.
    return database.watch<std::vector<BusinessTierRow>>(
        [businessId, search](db::Executor& ex) { return matching(readBusinessTiers(ex, businessId), search); },
        std::move(onData), std::move(onError));
}

}  // namespace vx
