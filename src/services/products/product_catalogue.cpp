#include "services/products/product_catalogue.h"

#include "core/utils/exceptions.h"
#include "core/utils/names.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/suppliers_table.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace vx {

namespace {

QString catalogueTr(const char* text) { return QCoreApplication::translate("ProductCatalogue", text); }

using kit::trimmedOrNone;

// How the form's fields read: the base price must be given, the cost, the
// stock and the minimum read 0 when left blank.
FieldReading<Money> basePriceOf(const ProductFormTexts& t) { return readAmountField(t.basePrice); }
FieldReading<Money> costPriceOf(const ProductFormTexts& t) {
    return readAmountField(t.costPrice, AmountRules{.required = false});
}
FieldReading<qint64> stockOf(const QString& text) {
    return readQuantityField(text, QuantityRules{.required = false, .minimum = 0});
}

// The name's message; empty when the name passes.
QString productNameProblem(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return productNameRequiredMessage();
    if (trimmed.size() > kMaxNameLength) return productNameTooLongMessage();
    return {};
}

struct CatalogueSave {
    AppSession session;
    std::optional<db::Product> loaded;
    ProductFormTexts texts;
    QDateTime now;
};

db::Product rowToSave(const CatalogueSave& s, const QString& id) {
    db::Product row;
    if (s.loaded) {
        row = *s.loaded;  // keeps branch, category, supplier, image, shelf and creation time
    } else {
        row.id = id;
        row.branchId = s.session.branchId;
        row.isDeleted = false;
        row.createdAt = s.now;
    }
    row.businessId = s.session.businessId;
    row.name = s.texts.name.trimmed();
    row.sku = trimmedOrNone(s.texts.sku);
    row.barcode = trimmedOrNone(s.texts.barcode);
    row.description = trimmedOrNone(s.texts.description);
    row.itemPurpose = s.texts.itemPurpose;
    row.isSellable = s.texts.isSellable;
    // The form has passed its checks: every reading holds a value.
    row.basePrice = basePriceOf(s.texts).value.value_or(Money());
    row.costPrice = costPriceOf(s.texts).value.value_or(Money());
    row.quantity = stockOf(s.texts.quantity).value.value_or(0);
    row.minStock = stockOf(s.texts.minStock).value.value_or(0);
    row.isSynced = false;
    row.updatedAt = s.now;
    return row;
}

db::ProductsCompanion companionOf(const db::Product& row) {
    db::ProductsCompanion c;
    c.id = row.id;
    c.businessId = row.businessId;
    c.branchId = row.branchId;
    c.name = row.name;
    c.description = row.description;
    c.sku = row.sku;
    c.barcode = row.barcode;
    c.itemPurpose = row.itemPurpose;
    c.isSellable = row.isSellable;
    c.basePrice = row.basePrice;
    c.costPrice = row.costPrice;
    c.quantity = row.quantity;
    c.minStock = row.minStock;
    c.isSynced = row.isSynced;
    c.createdAt = row.createdAt;
    c.updatedAt = row.updatedAt;
    return c;
}

QString writeProductForm(db::Executor& ex, const CatalogueSave& s) {
    const db::ProductsTable products;
    // An edit of a row that has gone since it was read creates it again under its id.
    const QString id = s.loaded ? s.loaded->id : kit::newId();
    const db::Product row = rowToSave(s, id);

    if (row.barcode) {
        db::Query taken;
        taken.where = products.businessId().equals(s.session.businessId) && products.barcode().equals(*row.barcode) &&
                      products.id().notEquals(id) && products.isDeleted().equals(false);
        taken.limit = 1;
        if (!ex.select(products, taken).empty()) throw Exception(ProductCatalogue::barcodeTakenMessage());
    }

    ex.insertOnConflictUpdate(products, companionOf(row));
    const SyncContext context = SyncContext::of(s.session);
    if (s.loaded) {
        SyncNotifier::queueIn(ex, context, products, SyncAction::Update,
                              products.payloadOf(row, {products.id(), products.businessId(), products.name(),
                                                       products.basePrice(), products.costPrice(),
                                                       products.quantity(), products.minStock(), products.sku(),
                                                       products.barcode(), products.itemPurpose(),
                                                       products.isSellable(), products.description(),
                                                       products.branchId(), products.updatedAt()}),
                              id);
    } else {
        SyncNotifier::queueIn(
            ex, context, products, SyncAction::Create,
            products.payloadOf(row, {products.id(), products.businessId(), products.branchId(), products.categoryId(),
                                     products.supplierId(), products.name(), products.description(), products.sku(),
                                     products.barcode(), products.itemPurpose(), products.isSellable(),
                                     products.basePrice(), products.costPrice(), products.quantity(),
                                     products.minStock(), products.image(), products.shelfLocation(),
                                     products.isDeleted(), products.isSynced(), products.createdAt(),
                                     products.updatedAt()}),
            id);
    }
    return id;
}

// Whether the held row of a key gives way to the next row of that key.
int foldRank(const ProductListRow& row) {
    if (!row.branchId) return 2;
    return row.quantity > 0 ? 1 : 0;
}

// The lower-cased texts the list searches and sorts by.
void lowerTexts(ProductListRow& row) {
    row.lowerName = row.name.toLower();
    row.lowerSku = row.sku ? row.sku->toLower() : QString();
    if (row.lowerSupplier.isEmpty()) row.lowerSupplier = row.supplier.toLower();
}

}  // namespace

// --- The form ---------------------------------------------------------------------------

const std::vector<ItemPurpose>& itemPurposes() {
    static const std::vector<ItemPurpose> purposes{
        {QStringLiteral("resale"), catalogueTr("For sale / resale")},
        {QStringLiteral("internal_use"), catalogueTr("Internal use (not sold)")},
        {QStringLiteral("raw_material"), catalogueTr("Raw material / component")},
    };
    return purposes;
}

QString productNameRequiredMessage() { return catalogueTr("Required"); }

QString productNameTooLongMessage() { return catalogueTr("At most %1 characters").arg(kMaxNameLength); }

QString ProductFormErrors::first() const {
    for (const QString* message : {&name, &basePrice, &costPrice, &quantity, &minStock}) {
        if (!message->isEmpty()) return *message;
    }
    return {};
}

ProductFormErrors checkProductForm(const ProductFormTexts& texts) {
    ProductFormErrors errors;
    errors.name = productNameProblem(texts.name);
    errors.basePrice = basePriceOf(texts).message;
    errors.costPrice = costPriceOf(texts).message;
    errors.quantity = stockOf(texts.quantity).message;
    errors.minStock = stockOf(texts.minStock).message;
    return errors;
}

QString priceFieldText(Money value) {
    QString text = value.toText();
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

ProductFormTexts productFormTextsOf(const db::Product& row) {
    ProductFormTexts texts;
    texts.name = row.name;
    texts.sku = row.sku.value_or(QString());
    texts.barcode = row.barcode.value_or(QString());
    texts.itemPurpose = row.itemPurpose;
    texts.isSellable = row.isSellable;
    texts.basePrice = priceFieldText(row.basePrice);
    texts.costPrice = priceFieldText(row.costPrice);
    texts.quantity = QString::number(row.quantity);
    texts.minStock = QString::number(row.minStock);
    texts.description = row.description.value_or(QString());
    return texts;
}

// --- The list ---------------------------------------------------------------------------

std::vector<ProductListRow> loadProductList(db::Executor& ex, const AppSession& session) {
    QHash<QString, std::pair<QString, QString>> suppliers;  // id to name and lower-cased name
    for (const db::ResultRow& r :
         ex.query(QStringLiteral("SELECT id, name FROM suppliers WHERE business_id = ?1"), {session.businessId})) {
        const QString name = db::readValue<QString>(r.at(1));
        suppliers.insert(db::readValue<QString>(r.at(0)), {name, name.toLower()});
    }

    const bool oneBranch = !session.isAdmin() && session.branchId.has_value();
    QString sql = QStringLiteral(
        "SELECT id, branch_id, name, description, sku, supplier_id, quantity, created_at, updated_at "
        "FROM products WHERE business_id = ?1 AND is_deleted = 0 "
        "AND (category_id IS NULL OR category_id <> '__raw_material__') "
        "AND (description IS NULL OR description <> 'RAW_MATERIAL')");
    if (oneBranch) sql += QStringLiteral(" AND (branch_id IS NULL OR branch_id = ?2)");
    sql += QStringLiteral(" ORDER BY name ASC");

    const QString none = QStringLiteral("-");
    std::vector<ProductListRow> rows;
    std::vector<db::SqlValue> args{session.businessId};
    if (oneBranch) args.emplace_back(*session.branchId);
    // Each row is read into its line as the statement steps, never held as a
    // result row beside it; the lines take one block of the business's
    // number of rows (counted within an index), so that none is moved as
    // they grow.
    const std::vector<db::ResultRow> counted = ex.query(
        QStringLiteral("SELECT COUNT(*) FROM products WHERE business_id = ?1"), {session.businessId});
    rows.reserve(std::size_t(counted.empty() ? 0 : db::readValue<qint64>(counted.front().at(0))));
    ex.forEachRow(sql, args, [&](db::ResultRow&& r) {
        ProductListRow& row = rows.emplace_back();
        row.id = db::readValue<QString>(r.at(0));
        if (!db::isNull(r.at(1))) row.branchId = db::readValue<QString>(r.at(1));
        row.name = db::readValue<QString>(r.at(2));
        if (!db::isNull(r.at(3))) row.description = db::readValue<QString>(r.at(3));
        if (!db::isNull(r.at(4))) row.sku = db::readValue<QString>(r.at(4));
        row.supplier = none;
        if (!db::isNull(r.at(5))) {
            const auto found = suppliers.constFind(db::readValue<QString>(r.at(5)));
            if (found != suppliers.constEnd()) {
                row.supplier = found->first;
                row.lowerSupplier = found->second;
            }
        }
        if (row.lowerSupplier.isEmpty()) row.lowerSupplier = none;
        row.quantity = db::readValue<qint64>(r.at(6));
        row.createdSecs = db::readValue<qint64>(r.at(7));
        row.updatedSecs = db::readValue<qint64>(r.at(8));
    });
    return foldProductRows(std::move(rows));
}

std::vector<ProductListRow> foldProductRows(std::vector<ProductListRow> rows) {
    // The rows stay where they are; the fold and the sort work on positions,
    // so that each kept line moves once, into the result.
    // A row's key: its trimmed, lower-cased SKU, or without one its trimmed,
    // lower-cased name; the two kinds of key never meet.
    QHash<QString, std::size_t> bySku, byName;  // key to the position in `kept` of its row
    bySku.reserve(qsizetype(rows.size()));
    byName.reserve(qsizetype(rows.size()));
    std::vector<std::size_t> kept;  // positions in `rows`
    kept.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ProductListRow& row = rows[i];
        lowerTexts(row);
        QString key = row.lowerSku.trimmed();
        QHash<QString, std::size_t>& held = key.isEmpty() ? byName : bySku;
        if (key.isEmpty()) key = row.lowerName.trimmed();
        const auto found = held.constFind(key);
        if (found == held.constEnd()) {
            held.insert(std::move(key), kept.size());
            kept.push_back(i);
            continue;
        }
        const ProductListRow& current = rows[kept[*found]];
        const int heldRank = foldRank(current);
        const int nextRank = foldRank(row);
        const bool stays = heldRank > nextRank || (heldRank == nextRank && current.updatedSecs >= row.updatedSecs);
        if (!stays) kept[*found] = i;
    }
    // Rows read in the order of their names are mostly in the order of their
    // lower-cased names already: then there is nothing to sort.
    const auto byLowerName = [&rows](std::size_t a, std::size_t b) {
        return QStringView(rows[a].lowerName).compare(QStringView(rows[b].lowerName)) < 0;
    };
    if (!std::is_sorted(kept.begin(), kept.end(), byLowerName)) {
        std::stable_sort(kept.begin(), kept.end(), byLowerName);
    }
    std::vector<ProductListRow> sorted;
    sorted.reserve(kept.size());
    for (std::size_t i : kept) sorted.push_back(std::move(rows[i]));
    return sorted;
}

std::vector<int> matchingProductRows(const std::vector<ProductListRow>& rows, const QString& search) {
    std::vector<int> out;
    if (search.isEmpty()) {
        out.resize(rows.size());
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    const QString needle = search.toLower();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ProductListRow& row = rows[i];
        if (row.lowerName.contains(needle) || (row.sku && row.lowerSku.contains(needle)) ||
            row.lowerSupplier.contains(needle)) {
            out.push_back(int(i));
        }
    }
    return out;
}

// --- The service ------------------------------------------------------------------------

QString ProductCatalogue::barcodeTakenMessage() {
    return catalogueTr("That barcode is already assigned to another item.");
}

QCoro::Task<std::optional<db::Product>> ProductCatalogue::load(QString id) {
    const AppSession session = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    const db::ProductsTable products = database.products();
    db::Query byId;
    byId.where = products.id().equals(id) && products.businessId().equals(session.businessId) &&
                 products.isDeleted().equals(false);
    std::optional<db::Product> row = co_await database.getSingleOrNull(products, byId);
    co_return row;
}

QCoro::Task<QString> ProductCatalogue::save(std::optional<db::Product> loaded, ProductFormTexts texts, QDateTime now) {
    ProviderContainer& container = container_;
    const ProductFormErrors errors = checkProductForm(texts);
    if (errors.any()) throw Exception(errors.first());
    CatalogueSave write{.session = kit::requireSession(container),
                        .loaded = std::move(loaded),
                        .texts = std::move(texts),
                        .now = std::move(now)};
    db::AppDatabase& database = container.read(db::dbProvider);
    auto body = [write](db::Executor& ex) { return writeProductForm(ex, write); };
    QString id = co_await database.transaction(std::move(body));

    co_await container.read(syncProvider).announceWrite(QStringLiteral("The synchronisation after a product's save"));
    co_return id;
}

QCoro::Task<void> ProductCatalogue::rename(QString id, QString name, QString description, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    if (const QString problem = productNameProblem(name); !problem.isEmpty()) throw Exception(problem);
    db::AppDatabase& database = container.read(db::dbProvider);
    auto body = [session, id, name = name.trimmed(), description = trimmedOrNone(description), now](db::Executor& ex) {
        const db::ProductsTable products;
        db::ProductsCompanion changed;
        changed.name = name;
        changed.description = description;
        changed.updatedAt = now;
        const qint64 count = ex.update(
            products, products.id().equals(id) && products.businessId().equals(session.businessId), changed);
        if (count == 0) return;
        changed.id = id;
        changed.businessId = session.businessId;
        SyncNotifier::queueIn(ex, SyncContext::of(session), products, SyncAction::Update,
                              products.payloadOf(changed, {products.id(), products.businessId(), products.name(),
                                                           products.description(), products.updatedAt()}),
                              id);
    };
    co_await database.transaction(std::move(body));

    co_await container.read(syncProvider).announceWrite(QStringLiteral("The synchronisation after a product's rename"));
}

QCoro::Task<void> ProductCatalogue::remove(QString id) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    db::AppDatabase& database = container.read(db::dbProvider);
    auto body = [session, id](db::Executor& ex) {
        const db::ProductsTable products;
        db::ProductsCompanion changed;
        changed.isDeleted = true;
        const qint64 count = ex.update(
            products, products.id().equals(id) && products.businessId().equals(session.businessId), changed);
        if (count == 0) return;
        db::ProductsCompanion key;
        key.id = id;
        SyncNotifier::queueIn(ex, SyncContext::of(session), products, SyncAction::Delete,
                              products.payloadOf(key, {products.id()}), id);
    };
    co_await database.transaction(std::move(body));

    co_await container.read(syncProvider).announceWrite(QStringLiteral("The synchronisation after a product's deletion"));
}

db::QueryWatch ProductCatalogue::watchList(db::AppDatabase& database, AppSession session,
                                           std::function<void(std::vector<ProductListRow>)> onData,
                                           std::function<void(std::exception_ptr)> onError) {
    return database.watch<std::vector<ProductListRow>>(
        [session](db::Executor& ex) { return loadProductList(ex, session); }, std::move(onData), std::move(onError));
}

}  // namespace vx
