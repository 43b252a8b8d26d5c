#include "services/products/product_catalogue.h"

#include "core/utils/exceptions.h"
#include "core/utils/names.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/suppliers_table.h"
#include "services/kit/product_kinds.h"
#include "services/kit/service_kit.h"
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

    if (s.loaded) {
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

// The product list's reads: ?1 the business, ?2 the branch when the session
// sees one branch's rows beside the main rows, then the lower-cased search.
class ProductLines {
public:
    ProductLines(const AppSession& session, const QString& search) : args_{session.businessId} {
        // The same terms as the index of the listed products, so that its
        // partial condition covers this one.
        where_ = QStringLiteral("business_id = ?1 AND is_deleted = 0 AND ") +
                 kit::notKindConditionSql(kit::ProductKind::RawMaterial);
        if (!session.isAdmin() && session.branchId) {
            args_.emplace_back(*session.branchId);
            where_ += QStringLiteral(" AND (branch_id IS NULL OR branch_id = ?2)");
        }
        if (search.isEmpty()) return;
        const QString needle = search.toLower();
        args_.emplace_back(needle);
        const QString n = QStringLiteral("?") + QString::number(args_.size());
        matches_ = QStringLiteral(" WHERE folded_contains(name, %1) OR folded_contains(sku, %1) OR supplier_id IN "
                                  "(SELECT id FROM suppliers WHERE business_id = ?1 AND folded_contains(name, %1))")
                       .arg(n);
        // A line without a supplier of the business shows "-", which a
        // search for "-" finds.
        if (QStringLiteral("-").contains(needle)) {
            matches_ += QStringLiteral(" OR supplier_id IS NULL OR supplier_id NOT IN "
                                       "(SELECT id FROM suppliers WHERE business_id = ?1)");
        }
    }

    // Each line's row (the winner of its key: the highest rank, then the
    // later update; of equal ones the first in the index, by name), with
    // what the search reads. The index holds every column read, and walks
    // the rows of one key together, so nothing is sorted.
    QString lines() const {
        return QStringLiteral(
                   "SELECT rowid AS line, name, sku, supplier_id, MAX((CASE WHEN branch_id IS NULL THEN 2 "
                   "WHEN quantity > 0 THEN 1 ELSE 0 END) * 1099511627776 + updated_at) "
                   "FROM products INDEXED BY products_business_line WHERE ") +
               where_ + QStringLiteral(" GROUP BY product_fold_key(sku, name)");
    }

    QString countSql() const {
        if (matches_.isEmpty()) {
            return QStringLiteral("SELECT COUNT(DISTINCT product_fold_key(sku, name)) FROM products INDEXED BY "
                                  "products_business_line WHERE ") +
                   where_;
        }
        return QStringLiteral("SELECT COUNT(*) FROM (") + lines() + QStringLiteral(")") + matches_;
    }

    // The window's lines, ordered as the list shows them, read in full from
    // their rows; the last column, with `counted`, the number of lines that
    // pass the search (else 0).
    QString windowSql(bool counted) {
        const QString limit = next();
        const QString offset = QStringLiteral("?") + QString::number(args_.size() + 2);
        return QStringLiteral(
                   "SELECT p.id, p.branch_id, p.name, p.description, p.sku, s.name, p.quantity, p.created_at, "
                   "p.updated_at, w.lines FROM (SELECT line, name, ") +
               (counted ? QStringLiteral("COUNT(*) OVER ()") : QStringLiteral("0")) + QStringLiteral(" AS lines FROM (") +
               lines() + QStringLiteral(")") + matches_ +
               QStringLiteral(" ORDER BY folded_order(name), name, line LIMIT %1 OFFSET %2) AS w "
                              "JOIN products p ON p.rowid = w.line "
                              "LEFT JOIN suppliers s ON s.id = p.supplier_id AND s.business_id = ?1 "
                              "ORDER BY folded_order(w.name), w.name, w.line")
                   .arg(limit, offset);
    }

    std::vector<db::SqlValue>& args() { return args_; }

private:
    QString next() const { return QStringLiteral("?") + QString::number(args_.size() + 1); }

    QString where_;
    QString matches_;
    std::vector<db::SqlValue> args_;
};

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

QString productNameRequiredMessage() { return CatalogueText::tr("Required"); }

QString productNameTooLongMessage() { return CatalogueText::tr("At most %1 characters").arg(kMaxNameLength); }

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

qint64 countProductLines(db::Executor& ex, const AppSession& session, const QString& search) {
    ProductLines lines(session, search);
    const std::vector<db::ResultRow> rows = ex.query(lines.countSql(), lines.args());
    return rows.empty() ? 0 : db::readValue<qint64>(rows.front().at(0));
}

namespace {

// The lines [offset, offset + limit) and, when `counted`, the number of
// lines that pass the search (0 when the window is past the end).
std::pair<qint64, std::vector<ProductListRow>> readProductLines(db::Executor& ex, const AppSession& session,
                                                                const QString& search, qint64 offset, qint64 limit,
                                                                bool counted) {
    ProductLines lines(session, search);
    const QString sql = lines.windowSql(counted);
    lines.args().emplace_back(limit);
    lines.args().emplace_back(offset);
    const QString none = QStringLiteral("-");
    qint64 count = 0;
    std::vector<ProductListRow> window;
    window.reserve(std::size_t(std::clamp<qint64>(limit, 0, 1000)));
    ex.forEachRow(sql, lines.args(), [&](db::ResultRow&& r) {
        count = db::readValue<qint64>(r.at(9));
        ProductListRow& row = window.emplace_back();
        row.id = db::readValue<QString>(r.at(0));
        if (!db::isNull(r.at(1))) row.branchId = db::readValue<QString>(r.at(1));
        row.name = db::readValue<QString>(r.at(2));
        if (!db::isNull(r.at(3))) row.description = db::readValue<QString>(r.at(3));
        if (!db::isNull(r.at(4))) row.sku = db::readValue<QString>(r.at(4));
        row.supplier = db::isNull(r.at(5)) ? none : db::readValue<QString>(r.at(5));
        row.quantity = db::readValue<qint64>(r.at(6));
        row.createdSecs = db::readValue<qint64>(r.at(7));
        row.updatedSecs = db::readValue<qint64>(r.at(8));
    });
    return {count, std::move(window)};
}

}  // namespace

std::vector<ProductListRow> productLinesWindow(db::Executor& ex, const AppSession& session, const QString& search,
                                               qint64 offset, qint64 limit) {
    return readProductLines(ex, session, search, offset, limit, false).second;
}

std::pair<qint64, std::vector<ProductListRow>> firstProductLines(db::Executor& ex, const AppSession& session,
                                                                 const QString& search, qint64 limit) {
    return readProductLines(ex, session, search, 0, limit, true);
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
