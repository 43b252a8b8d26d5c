#include "services/products/product_catalogue.h"

#include <QTimeZone>

#include "core/utils/exceptions.h"
#include "core/utils/names.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/suppliers_table.h"
#include "services/kit/branch_scope.h"
#include "services/kit/product_kinds.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "data/local/stock_bases.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>

namespace vx {

namespace {

struct CatalogueText {
    Q_DECLARE_TR_FUNCTIONS(ProductCatalogue)
};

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

    // A SKU names one product: a second one of it would fold into the first's
    // line of the list. Its rows elsewhere (the head office's and the
    // branches' rows of one product share SKU and name) may hold it; a SKU
    // the row holds already is not looked at again.
    if (row.sku) {
        const db::SqlValue heldBefore = db::toSql(s.loaded ? s.loaded->sku.value_or(QString()) : QString());
        const db::SqlValue place = row.branchId ? db::toSql(*row.branchId) : db::SqlValue{};
        const std::vector<db::ResultRow> holders = ex.query(
            QStringLiteral("SELECT name FROM products WHERE business_id = ?1 AND is_deleted = 0 AND %1 AND id <> ?2 "
                           "AND product_fold_key(sku, name) = product_fold_key(?3, '') AND product_fold_key(?3, '') "
                           "IS NOT product_fold_key(?4, '') AND (branch_id IS ?5 OR product_fold_key(NULL, name) IS NOT "
                           "product_fold_key(NULL, ?6)) ORDER BY branch_id IS NOT ?5, name LIMIT 1")
                .arg(kit::notKindConditionSql(kit::ProductKind::RawMaterial)),
            {db::toSql(s.session.businessId), db::toSql(id), db::toSql(*row.sku), heldBefore, place,
             db::toSql(row.name)});
        if (!holders.empty()) throw ProductSkuTaken(skuTakenMessage(db::readText(holders.front().at(0))));
    }

    // A quantity changed in the form, and a new row's first stock, are
    // booked on the day of the change, or of the row's creation.
    db::Query stored;
    stored.where = products.id().equals(id);
    const std::optional<db::Product> before = s.loaded ? ex.getSingleOrNull(products, stored) : std::nullopt;
    if (s.loaded && before) {
        // An edit sends the columns the person changed in the form and no
        // other: a column left as it was loaded keeps what another device
        // set on it since (a rename sent before this price stays).
        const db::Product& was = *s.loaded;
        db::ProductsCompanion changed;
        bool any = false;
        auto note = [&any](const auto& now, const auto& then, auto& field) {
            if (now == then) return;
            field = now;
            any = true;
        };
        note(row.name, was.name, changed.name);
        note(row.description, was.description, changed.description);
        note(row.sku, was.sku, changed.sku);
        note(row.barcode, was.barcode, changed.barcode);
        note(row.itemPurpose, was.itemPurpose, changed.itemPurpose);
        note(row.isSellable, was.isSellable, changed.isSellable);
        note(row.basePrice, was.basePrice, changed.basePrice);
        note(row.costPrice, was.costPrice, changed.costPrice);
        note(row.quantity, was.quantity, changed.quantity);
        note(row.minStock, was.minStock, changed.minStock);
        // A form saved as it was loaded changes nothing and sends nothing.
        if (!any) return id;
        // A stock changed in the form is a count: it stands against what
        // other devices changed before it.
        const bool counted = row.quantity != was.quantity && before->quantity != row.quantity;
        changed.isSynced = false;
        kit::updateQueued(ex, s.session, products, id, changed, s.now);
        if (counted) db::noteStockSet(ex, id, s.now);
    } else if (s.loaded) {
        // The row has gone since the form read it: it is written again
        // whole under its id, and the form's columns go to the server.
        kit::saveQueued(ex, s.session, products, companionOf(row),
                        {products.id(), products.businessId(), products.name(), products.basePrice(),
                         products.costPrice(), products.quantity(), products.minStock(), products.sku(),
                         products.barcode(), products.itemPurpose(), products.isSellable(), products.description(),
                         products.branchId(), products.updatedAt()},
                        id, SyncAction::Update);
    } else {
        // A new product is sent whole: the columns the form does not fill
        // go as the new row holds them.
        db::ProductsCompanion created = companionOf(row);
        created.categoryId = row.categoryId;
        created.supplierId = row.supplierId;
        created.image = row.image;
        created.shelfLocation = row.shelfLocation;
        created.isDeleted = row.isDeleted;
        kit::saveQueued(ex, s.session, products, created,
                        {products.id(), products.businessId(), products.branchId(), products.categoryId(),
                         products.supplierId(), products.name(), products.description(), products.sku(),
                         products.barcode(), products.itemPurpose(), products.isSellable(), products.basePrice(),
                         products.costPrice(), products.quantity(), products.minStock(), products.image(),
                         products.shelfLocation(), products.isDeleted(), products.isSynced(), products.createdAt(),
                         products.updatedAt()},
                        id, SyncAction::Create);
    }
    return id;
}

// A row's rank among the rows of its product, as SQL over the row's columns
// (prefixed): a main row, then a branch copy in stock, then one without,
// the later update on equal ranks.
QString foldRankSql(const QString& row) {
    return QStringLiteral("((CASE WHEN %1branch_id IS NULL THEN 2 WHEN %1quantity > 0 THEN 1 ELSE 0 END) * "
                          "1099511627776 + %1updated_at)")
        .arg(row);
}

}  // namespace

// --- The form ---------------------------------------------------------------------------

const std::vector<ItemPurpose>& itemPurposes() {
    static const std::vector<ItemPurpose> purposes{
        {QStringLiteral("resale"), CatalogueText::tr("For sale / resale")},
        {QStringLiteral("internal_use"), CatalogueText::tr("Internal use (not sold)")},
        {QStringLiteral("raw_material"), CatalogueText::tr("Raw material / component")},
    };
    return purposes;
}

QString skuTakenMessage(const QString& holder) { return CatalogueText::tr("Already the SKU of %1").arg(holder); }

QString productNameRequiredMessage() { return CatalogueText::tr("Required"); }

QString productNameTooLongMessage() { return CatalogueText::tr("At most %1 characters").arg(kMaxNameLength); }

QString ProductFormErrors::first() const {
    for (const QString* message : {&name, &sku, &basePrice, &costPrice, &quantity, &minStock}) {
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

kit::KeysetList productLines(const AppSession& session, const QString& search) {
    kit::KeysetList list;
    list.args = {session.businessId};
    // The same terms as the index's partial condition, so that it covers them.
    QString rows = QStringLiteral("business_id = ?1 AND is_deleted = 0 AND ") +
                   kit::notKindConditionSql(kit::ProductKind::RawMaterial);
    QString otherRows = QStringLiteral("q.business_id = ?1 AND q.is_deleted = 0 AND ") +
                        kit::notKindConditionSql(kit::ProductKind::RawMaterial, QStringLiteral("q"));
    if (const std::optional<QString> branch = kit::scopedBranchId(session)) {
        list.args.emplace_back(*branch);
        rows += QStringLiteral(" AND (branch_id IS NULL OR branch_id = ?2)");
        otherRows += QStringLiteral(" AND (q.branch_id IS NULL OR q.branch_id = ?2)");
    }
    list.table = QStringLiteral("products");
    list.index = QStringLiteral("products_business_listed_name");
    list.where = rows;
    list.keyColumns = {QStringLiteral("name"), QStringLiteral("rowid")};
    list.order = {QStringLiteral("folded_order(name)"), QStringLiteral("name"), QStringLiteral("rowid")};
    list.orderOfKey = {QStringLiteral("folded_order(%1)"), QStringLiteral("%1"), QStringLiteral("%2")};

    // A row shows as its product's line when no row of its key in another
    // place ranks above it: the higher rank, then the later update; of equal
    // ones the first by name, then by branch, stock and as stored. (Two rows
    // of one key in one place are two products: each has its line.)
    const QString outranked =
        QStringLiteral("NOT EXISTS (SELECT 1 FROM products q INDEXED BY products_business_line WHERE %1 AND "
                       "product_fold_key(q.sku, q.name) = product_fold_key(products.sku, products.name) AND "
                       "q.branch_id IS NOT products.branch_id AND (%2 > %3 OR (%2 = %3 AND (q.name, COALESCE(q.branch_id, ''), q.quantity, q.rowid) < "
                       "(products.name, COALESCE(products.branch_id, ''), products.quantity, products.rowid))))")
            .arg(otherRows, foldRankSql(QStringLiteral("q.")), foldRankSql(QStringLiteral("products.")));
    if (search.isEmpty()) {
        list.filter = outranked;
        return list;
    }
    const QString needle = search.toLower();
    list.args.emplace_back(needle);
    const QString n = QStringLiteral("?") + QString::number(list.args.size());
    QString matches = QStringLiteral("folded_contains(name, %1) OR folded_contains(sku, %1) OR supplier_id IN "
                                     "(SELECT id FROM suppliers WHERE business_id = ?1 AND folded_contains(name, %1))")
                          .arg(n);
    // A line without a supplier of the business shows "-", which a search
    // for "-" finds.
    if (QStringLiteral("-").contains(needle)) {
        matches += QStringLiteral(" OR supplier_id IS NULL OR supplier_id NOT IN "
                                  "(SELECT id FROM suppliers WHERE business_id = ?1)");
    }
    // The search first: the fold is looked at for the rows it finds alone.
    list.filter = QStringLiteral("CASE WHEN ") + matches + QStringLiteral(" THEN ") + outranked +
                  QStringLiteral(" ELSE 0 END");
    return list;
}

std::vector<ProductListRow> productLinesOf(db::Executor& ex, const AppSession& session,
                                           const std::vector<kit::RowKey>& keys) {
    if (keys.empty()) return {};
    const QString none = QStringLiteral("-");
    std::vector<std::pair<qint64, ProductListRow>> read;
    read.reserve(keys.size());
    ex.forEachRow(
        QStringLiteral("SELECT p.rowid, p.id, p.branch_id, p.name, p.description, p.sku, s.name, p.quantity, "
                       "p.created_at, p.updated_at FROM products p "
                       "LEFT JOIN suppliers s ON s.id = p.supplier_id AND s.business_id = ?1 "
                       "WHERE p.rowid IN (SELECT value FROM json_each(?2))"),
        {session.businessId, kit::rowidsJson(keys)}, [&](db::ResultRow&& r) {
            auto& [rowid, row] = read.emplace_back();
            rowid = db::readValue<qint64>(r.at(0));
            row.id = db::readValue<QString>(r.at(1));
            if (!db::isNull(r.at(2))) row.branchId = db::readValue<QString>(r.at(2));
            row.name = db::readValue<QString>(r.at(3));
            if (!db::isNull(r.at(4))) row.description = db::readValue<QString>(r.at(4));
            if (!db::isNull(r.at(5))) row.sku = db::readValue<QString>(r.at(5));
            row.supplier = db::isNull(r.at(6)) ? none : db::readValue<QString>(r.at(6));
            row.quantity = db::readValue<qint64>(r.at(7));
            row.createdSecs = db::readValue<qint64>(r.at(8));
            row.updatedSecs = db::readValue<qint64>(r.at(9));
        });
    return kit::inKeyOrder(keys, std::move(read));
}

std::vector<ProductListRow> firstProductLines(db::Executor& ex, const AppSession& session, const QString& search,
                                              qint64 limit) {
    return ex.reading([&] { return productLinesOf(ex, session, productLines(session, search).keysAfter(ex, {}, {}, limit)); });
}

// --- The service ------------------------------------------------------------------------

QString ProductCatalogue::barcodeTakenMessage() {
    return CatalogueText::tr("That barcode is already assigned to another item.");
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
    auto body = [write](db::Executor& ex) { return writeProductForm(ex, write); };
    QCoro::Task<QString> writing = kit::writeAndAnnounce(
        container, std::move(body), kit::Announcement::sync(QStringLiteral("The synchronisation after a product's save")));
    QString id = co_await std::move(writing);
    co_return id;
}

QCoro::Task<void> ProductCatalogue::rename(QString id, QString name, QString description, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    if (const QString problem = productNameProblem(name); !problem.isEmpty()) throw Exception(problem);
    auto body = [session, id, name = name.trimmed(), description = trimmedOrNone(description), now](db::Executor& ex) {
        const db::ProductsTable products;
        // A new name moves no stock: every movement is booked on the row
        // it moved.
        db::ProductsCompanion changed;
        changed.name = name;
        changed.description = description;
        kit::updateQueued(ex, session, products, id, changed, now);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a product's rename")));
    co_await std::move(writing);
}

QCoro::Task<void> ProductCatalogue::remove(QString id) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    auto body = [session, id](db::Executor& ex) {
        const db::ProductsTable products;
        db::ProductsCompanion changed;
        changed.isDeleted = true;
        kit::markGoneQueued(ex, session, products, id, changed);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a product's deletion")));
    co_await std::move(writing);
}

}  // namespace vx
