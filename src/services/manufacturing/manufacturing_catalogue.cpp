/*
 * Reads and changes the bills of manufactured products: the finished products, the lines that say
 * what each is made from, and the cost these add up to. A component is itself a row of products,
 * tied to its finished product by a line in manufacturing_components. Reads are plain functions
 * over an Executor, and the watch functions hand the same reads to the database to run; bomViewOf
 * works on data already read. A write takes the session and checks typed values first, then checks
 * the permission and writes inside one transaction.
 */
#include "services/manufacturing/manufacturing_catalogue.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <utility>

namespace vx::mfg {

namespace {

// Gives the free functions here the translation context of the catalogue's messages. The context
// is the string in the macro, not the name of the struct, so changing that string would detach the
// existing translations.
struct CatalogueMfgText {
    Q_DECLARE_TR_FUNCTIONS(ManufacturingCatalogue)
};

// The rowid settles the order of lines created at the same moment, so a bill does not reshuffle
// between two reads.
const QString kMfgComponentsSql = QStringLiteral(
    "SELECT * FROM manufacturing_components WHERE finished_product_id = ?1 ORDER BY created_at ASC, rowid ASC");

// The condition is pasted into the statement as text, so only fixed SQL belongs in it. Values go
// through args and are named by their ?n numbers.
std::vector<db::Product> mfgProductsWhere(db::Executor& ex, const QString& condition,
                                       const std::vector<db::SqlValue>& args) {
    const db::ProductsTable products;
    std::vector<db::Product> rows;
    ex.forEachRow(QStringLiteral("SELECT * FROM products WHERE ") + condition + QStringLiteral(" ORDER BY name ASC"),
                  args, [&](db::ResultRow&& r) { rows.push_back(products.map(r)); });
    return rows;
}

// Takes ?1 for the business id. A caller that adds conditions numbers its own values from ?2 on
// and puts the business id first in args, as finishedProductLines does.
QString mfgKindWhere(kit::ProductKind kind) {
    return QStringLiteral("business_id = ?1 AND is_deleted = 0 AND ") + kit::kindConditionSql(kind);
}

// A typed decimal quantity as its REAL column stores it.
double mfgStoredQuantity(Money quantity) { return quantity.toReal(); }

// A decimal quantity above 0, at most the stock ceiling; a negative or too
// large one is refused in the shared readers' words.
void mfgRequireQuantityAboveZero(Money quantity) {
    // The sign is tested before zero so that each case gets its own message. The ceiling itself is
    // accepted: only a quantity above kMaxQuantity is refused.
    if (quantity.isNegative()) throw Exception(quantityNegativeMessage());
    if (quantity.units() == 0) throw Exception(CatalogueMfgText::tr("Enter a number above zero"));
    if (quantity > Money::fromWhole(kMaxQuantity)) throw Exception(quantityTooLargeMessage());
}

// A price or a cost of 0 up to the largest amount a person may enter.
void mfgRequireNotNegative(Money amount) {
    if (amount.isNegative()) throw Exception(amountNegativeMessage());
    if (amount > kMaxEnteredAmount) throw Exception(amountTooLargeMessage());
}

// Called first in every transaction body below, with the executor that then writes, so a refusal
// comes before any row is touched.
void mfgRequireManufacturingRight(db::Executor& ex, const AppSession& session) {
    kit::requirePermission(ex, session, permission_keys::kProductsCreate, ManufacturingCatalogue::noRightMessage());
}

// The finished product of the business the line is for.
void mfgRequireFinishedProduct(db::Executor& ex, const AppSession& session, const QString& productId) {
    // The business id is part of the condition, so the id of another business's product counts as
    // not found, just as a deleted one does.
    const auto found = ex.query(
        QStringLiteral("SELECT 1 FROM products WHERE id = ?1 AND business_id = ?2 AND is_deleted = 0"),
        {productId, session.businessId});
    if (found.empty()) throw Exception(ManufacturingCatalogue::productNotFound());
}

// Inserts a component product (raw material or cost item) and queues it with
// the keys the server takes for one.
void mfgInsertComponentProduct(db::Executor& ex, const AppSession& session, const QString& id, const QString& name,
                            kit::ProductKind kind, Money costPrice, const QDateTime& now) {
    const db::ProductsTable products;
    db::ProductsCompanion optional;
    optional.branchId = session.branchId;
    const kit::KindMarkers& markers = kit::markersOf(kind);
    // A raw material takes the category of its kind and a cost item gets none, while both carry
    // the description of their kind.
    optional.categoryId = kind == kit::ProductKind::RawMaterial ? std::optional<QString>(markers.category)
                                                                 : std::optional<QString>();
    optional.description = std::optional<QString>(markers.description);
    optional.costPrice = costPrice;
    optional.createdAt = now;
    optional.updatedAt = now;
    // Some listed columns, such as the base price and the quantity, are not set above. A column
    // added to the companion has to be added to this list as well if it is to be queued.
    kit::insertQueuedAsStored(ex, session, products, db::ProductsCompanion::insert(id, session.businessId, name, optional),
                              {products.id(), products.businessId(), products.branchId(), products.categoryId(),
                               products.name(), products.description(), products.basePrice(), products.costPrice(),
                               products.quantity(), products.minStock(), products.isDeleted(), products.createdAt(),
                               products.updatedAt()},
                              id);
}

// Checks nothing itself: the callers have already checked the quantity and the price, and have
// found or inserted both products in the same transaction. The price is kept on the line, and
// bomViewOf costs the bill from there, not from the component's product.
void mfgInsertLine(db::Executor& ex, const AppSession& session, const QString& finishedProductId,
                const QString& componentId, Money quantity, const QString& unit, Money unitPrice,
                const QDateTime& now) {
    const db::ManufacturingComponentsTable lines;
    const QString id = kit::newId();
    db::ManufacturingComponentsCompanion optional;
    optional.quantity = mfgStoredQuantity(quantity);
    optional.unitPrice = unitPrice;
    optional.unit = unit;
    optional.createdAt = now;
    optional.updatedAt = now;
    kit::insertQueuedAsStored(ex, session, lines,
                              db::ManufacturingComponentsCompanion::insert(id, session.businessId, finishedProductId,
                                                                           componentId, optional),
                              {lines.id(), lines.businessId(), lines.finishedProductId(), lines.componentProductId(),
                               lines.quantity(), lines.unitPrice(), lines.unit(), lines.createdAt(), lines.updatedAt()},
                              id);
}

// Matches the id and the business together, so nullopt stands for a removed line and for one of
// another business alike.
std::optional<db::ManufacturingComponent> mfgLineOfBusiness(db::Executor& ex, const AppSession& session,
                                                         const QString& lineId) {
    const db::ManufacturingComponentsTable lines;
    db::Query byId{.where = lines.id().equals(lineId) && lines.businessId().equals(session.businessId)};
    return ex.getSingleOrNull(lines, byId);
}

}  // namespace

// --- Reads ----------------------------------------------------------------------

std::vector<db::Product> productsOfKind(db::Executor& ex, const QString& businessId, kit::ProductKind kind) {
    return mfgProductsWhere(ex, mfgKindWhere(kind), {businessId});
}

std::vector<db::ManufacturingComponent> componentsOf(db::Executor& ex, const QString& finishedProductId) {
    const db::ManufacturingComponentsTable lines;
    std::vector<db::ManufacturingComponent> rows;
    ex.forEachRow(kMfgComponentsSql, {finishedProductId}, [&](db::ResultRow&& r) { rows.push_back(lines.map(r)); });
    return rows;
}

QHash<QString, qint64> componentCounts(db::Executor& ex, const QStringList& finishedProductIds) {
    QHash<QString, qint64> counts;
    // Without ids there is nothing to count, and the list inside IN would be empty.
    if (finishedProductIds.isEmpty()) return counts;
    QStringList marks;
    std::vector<db::SqlValue> args;
    for (const QString& id : finishedProductIds) {
        // GROUP BY gives no row for a product without lines, so every id asked for starts at 0 and
        // the loop below overwrites those that have some. With A and B asked for and three lines
        // under A, the statement returns only A with 3, and B stays at 0.
        counts.insert(id, 0);
        marks << QStringLiteral("?");
        args.emplace_back(id);
    }
    for (const db::ResultRow& r :
         ex.query(QStringLiteral("SELECT finished_product_id, COUNT(*) FROM manufacturing_components "
                                 "WHERE finished_product_id IN (") +
                      marks.join(QLatin1Char(',')) + QStringLiteral(") GROUP BY finished_product_id"),
                  args)) {
        counts.insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
    }
    return counts;
}

std::vector<db::User> activeUsers(db::Executor& ex, const QString& businessId) {
    const db::UsersTable users;
    db::Query q{.where = users.businessId().equals(businessId) && users.isActive().equals(true),
                .orderBy = {users.name().asc()}};
    return ex.select(users, q);
}

// The reader captures the business id and the kind by value, because it runs again after this
// function has returned and its reference parameter may be gone.
db::QueryWatch watchProductsOfKind(db::AppDatabase& database, const QString& businessId, kit::ProductKind kind,
                                   std::function<void(std::vector<db::Product>)> onData,
                                   std::function<void(std::exception_ptr)> onError) {
    return database.watch<std::vector<db::Product>>(
        [businessId, kind](db::Executor& ex) { return productsOfKind(ex, businessId, kind); }, std::move(onData),
        std::move(onError));
}

std::vector<FinishedProductLine> finishedProductLines(db::Executor& ex, const QString& businessId,
                                                      const QString& search) {
    QString condition = mfgKindWhere(kit::ProductKind::Finished);
    std::vector<db::SqlValue> args{businessId};
    // An empty search lists every finished product. Otherwise one bound value serves both mentions
    // of ?2, so a match in either the name or the sku is enough.
    if (!search.isEmpty()) {
        args.emplace_back(search.toLower());
        condition += QStringLiteral(" AND (folded_contains(name, ?2) OR folded_contains(sku, ?2))");
    }
    std::vector<FinishedProductLine> out;
    QStringList ids;
    for (db::Product& p : mfgProductsWhere(ex, condition, args)) {
        // The id has to be copied before the next line moves the product away.
        ids << p.id;
        out.push_back({std::move(p), 0});
    }
    // One grouped statement counts the lines of all the products found, instead of one statement
    // for each product. The counts are then matched back by product id, which keeps the order by
    // name.
    const QHash<QString, qint64> counts = componentCounts(ex, ids);
    for (FinishedProductLine& line : out) line.components = counts.value(line.product.id);
    return out;
}

db::QueryWatch watchFinishedProductLines(db::AppDatabase& database, const QString& businessId, const QString& search,
                                         std::function<void(std::vector<FinishedProductLine>)> onData,
                                         std::function<void(std::exception_ptr)> onError) {
    return database.watch<std::vector<FinishedProductLine>>(
        [businessId, search](db::Executor& ex) {
            // The products and their counts come from two statements, so both run inside one
            // ex.reading call.
            return ex.reading([&] { return finishedProductLines(ex, businessId, search); });
        },
        std::move(onData), std::move(onError));
}

// A product that is deleted or belongs to another business leaves data.product empty, while the
// lines and the two product lists are still read. The order is looked up only when an id is given
// and stays empty when no order of the business has it, so a caller has to allow for either being
// absent.
ProductDetailData productDetail(db::Executor& ex, const QString& businessId, const QString& productId,
                                const std::optional<QString>& orderId) {
    return ex.reading([&] {
        ProductDetailData data;
        const db::ProductsTable products;
        db::Query byId{.where = products.id().equals(productId) && products.businessId().equals(businessId) &&
                                products.isDeleted().equals(false)};
        data.product = ex.getSingleOrNull(products, byId);
        data.lines = componentsOf(ex, productId);
        data.materials = productsOfKind(ex, businessId, kit::ProductKind::RawMaterial);
        data.miscellaneous = productsOfKind(ex, businessId, kit::ProductKind::Miscellaneous);
        if (orderId) {
            const db::ManufacturingOrdersTable orders;
            db::Query order{.where = orders.id().equals(*orderId) && orders.businessId().equals(businessId)};
            data.order = ex.getSingleOrNull(orders, order);
        }
        return data;
    });
}

db::QueryWatch watchProductDetail(db::AppDatabase& database, const QString& businessId, const QString& productId,
                                  const std::optional<QString>& orderId,
                                  std::function<void(ProductDetailData)> onData,
                                  std::function<void(std::exception_ptr)> onError) {
    return database.watch<ProductDetailData>(
        [businessId, productId, orderId](db::Executor& ex) { return productDetail(ex, businessId, productId, orderId); },
        std::move(onData), std::move(onError));
}

// Without an order the bill is worked out for one bag, so the required quantities equal those on
// the lines.
double bagsOf(const std::optional<db::ManufacturingOrder>& order) { return order ? order->quantity : 1.0; }

// Joins each line to its component's product, splits the lines into materials and miscellaneous
// items, and adds up the cost of both groups in one figure. It reads no database, so its result is
// as current as the data passed in.
BomView bomViewOf(const ProductDetailData& data) {
    BomView view;
    // Holds pointers into the vectors of data, which stay valid because data is const here and
    // outlives the map. What the view needs is copied out of them.
    QHash<QString, const db::Product*> known;
    QSet<QString> miscellaneous;
    for (const db::Product& p : data.materials) {
        // Materials go in first and the first entry for an id is kept, so a product in both lists
        // is shown from its material row. Its line still goes under miscellaneous, which is
        // decided by the set below.
        if (!known.contains(p.id)) known.insert(p.id, &p);
    }
    for (const db::Product& p : data.miscellaneous) {
        if (!known.contains(p.id)) known.insert(p.id, &p);
        miscellaneous.insert(p.id);
    }
    const double bags = bagsOf(data.order);
    // The cost in Money's units, summed as a long double and checked once:
    // a quantity is a real, so the cost of a line is a real too.
    long double costUnits = 0;
    for (const db::ManufacturingComponent& line : data.lines) {
        BomLineView shown;
        shown.line = line;
        // A component in neither list, such as a deleted product, keeps the default name and stock
        // of BomLineView. Its line is still shown, among the materials, and still adds to the
        // cost.
        if (const db::Product* product = known.value(line.componentProductId, nullptr)) {
            shown.name = product->name;
            shown.stock = product->quantity;
        }
        // With 2.5 on the line and an order of 4 bags, 10 are required: a stock of 10 is enough
        // and one of 9 is not.
        shown.required = line.quantity * bags;
        shown.available = double(shown.stock) >= shown.required;
        // The cast on the first factor makes the whole product a long double. A price of 1500
        // units, a quantity of 2.5 and 4 bags add 15000 units. Lines are not rounded one by one:
        // two lines of 0.4 units make 0.8 and round to 1, where rounding each would give 0.
        costUnits += static_cast<long double>(line.unitPrice.units()) * line.quantity * bags;
        (miscellaneous.contains(line.componentProductId) ? view.miscellaneous : view.materials)
            .push_back(std::move(shown));
    }
    const long double rounded = std::round(costUnits);
    // The limit lies a little under the largest qint64, about 9.22e18, so the cast below cannot
    // overflow. Infinity and NaN are caught by the first test, and such a cost is shown as beyond
    // range instead of as a wrong amount.
    if (!std::isfinite(static_cast<double>(rounded)) || std::fabs(static_cast<double>(rounded)) >= 9.2e18) {
        view.materialCost = kit::MoneyFigure::beyondRange();
    } else {
        view.materialCost = Money::fromUnits(static_cast<qint64>(rounded));
    }
    return view;
}

QString editableNumber(double value) {
    // Infinity and NaN have no editable form and give an empty text. Other values use a point as
    // the decimal mark whatever the user's locale, since QString::number does: 2.5 gives 2.5 and
    // 2.0 gives 2.
    if (!std::isfinite(value)) return QString();
    // The shortest text that reads back as the value, never with an exponent
    // for the numbers a bill holds.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return text;
}

// These names do not pass through tr(), so they are the same in every language, as are those of
// miscellaneousUnits.
QStringList componentUnits() {
    return {QStringLiteral("Pieces"), QStringLiteral("Kg"),    QStringLiteral("Litres"), QStringLiteral("Metres"),
            QStringLiteral("Grams"),  QStringLiteral("Bags"), QStringLiteral("Boxes")};
}

QStringList miscellaneousUnits() {
    return {QStringLiteral("Pieces"), QStringLiteral("Hours"), QStringLiteral("Kg"),
            QStringLiteral("Litres"), QStringLiteral("Bags"),  QStringLiteral("Other")};
}

// --- Writes ---------------------------------------------------------------------

QString ManufacturingCatalogue::duplicateCodeMessage(const QString& code) {
    // The code is put in after the translation, so the text looked up is the same for every code.
    return CatalogueMfgText::tr("Product reference “%1” already exists. References must be unique.").arg(code);
}

QString ManufacturingCatalogue::duplicateNameMessage(const QString& name) {
    return CatalogueMfgText::tr("A product named “%1” already exists.").arg(name);
}

QString ManufacturingCatalogue::lineNotFound() {
    return CatalogueMfgText::tr("This component is no longer in the bill.");
}

QString ManufacturingCatalogue::productNotFound() { return CatalogueMfgText::tr("This product no longer exists."); }

QString ManufacturingCatalogue::noRightMessage() {
    return CatalogueMfgText::tr("You do not have permission to manage manufacturing.");
}

// Returns the id of the new product. The parameters are taken by value because the coroutine can
// still be suspended in the transaction when the caller's own objects are gone. The texts are
// trimmed once at the start, and the trimmed forms are both compared and stored.
QCoro::Task<QString> ManufacturingCatalogue::addFinishedProduct(NewFinishedProduct product, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    const QString name = product.name.trimmed();
    const QString code = product.code.trimmed();
    if (name.isEmpty()) throw Exception(CatalogueMfgText::tr("Required"));
    mfgRequireNotNegative(product.sellingPrice);
    if (product.openingQuantity < 0) throw Exception(quantityNegativeMessage());
    // The result is not used; the call stands here for its check of the opening quantity.
    kit::checkedStock(name, product.openingQuantity);

    auto body = [session, name, code, product, now](db::Executor& ex) -> QString {
        mfgRequireManufacturingRight(ex, session);
        // Codes and names are compared trimmed and lower-cased over every kind
        // of product of the business, as people see them.
        const QString wanted = (code.isEmpty() ? name : code).toLower();
        // The rows are compared here and not in SQL because QString::toLower also folds letters
        // outside ASCII, which SQLite's own lower() leaves alone by default. The comparison shares
        // a transaction with the insert that depends on it.
        for (const db::ResultRow& r :
             ex.query(QStringLiteral("SELECT sku, name FROM products WHERE business_id = ?1 AND is_deleted = 0"),
                      {session.businessId})) {
            // With a code only codes are compared, and the name may repeat. Without one the name
            // must be new: "Cake" is refused when "cake " is stored, but accepted with an unused
            // code. A code " ab-1 " meets a stored "AB-1" as "ab-1" and is refused.
            if (!code.isEmpty()) {
                // A product without a sku reads as empty text, which can never equal the wanted
                // code, as that is not empty in this branch.
                const QString sku = db::isNull(r.at(0)) ? QString() : db::readText(r.at(0));
                if (sku.trimmed().toLower() == wanted) throw Exception(duplicateCodeMessage(code));
            } else if (db::readText(r.at(1)).trimmed().toLower() == wanted) {
                throw Exception(duplicateNameMessage(name));
            }
        }
        const db::ProductsTable products;
        const QString id = kit::newId();
        db::ProductsCompanion optional;
        optional.branchId = session.branchId;
        optional.categoryId = std::optional<QString>();
        optional.description = std::optional<QString>(kit::markersOf(kit::ProductKind::Finished).description);
        optional.sku = kit::trimmedOrNone(code);
        optional.basePrice = product.sellingPrice;
        optional.quantity = product.openingQuantity;
        optional.createdAt = now;
        optional.updatedAt = now;
        kit::insertQueuedAsStored(ex, session, products,
                                  db::ProductsCompanion::insert(id, session.businessId, name, optional),
                                  {products.id(), products.businessId(), products.branchId(), products.categoryId(),
                                   products.name(), products.sku(), products.description(), products.basePrice(),
                                   products.costPrice(), products.quantity(), products.minStock(),
                                   products.isDeleted(), products.createdAt(), products.updatedAt()},
                                  id);
        return id;
    };
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<QString> writing = database.transaction(std::move(body));
    QString id = co_await std::move(writing);
    co_return id;
}

// Adds a line for a raw material that is either picked by its id or created from a typed name.
// When both are given, the id wins and the name is ignored.
QCoro::Task<void> ManufacturingCatalogue::addComponent(NewComponentLine line, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    mfgRequireQuantityAboveZero(line.quantity);
    mfgRequireNotNegative(line.unitPrice);
    const QString newName = line.newMaterialName.trimmed();
    if (!line.materialId && newName.isEmpty()) throw Exception(CatalogueMfgText::tr("Enter the component name"));

    auto body = [session, line, newName, now](db::Executor& ex) {
        mfgRequireManufacturingRight(ex, session);
        mfgRequireFinishedProduct(ex, session, line.finishedProductId);
        QString componentId;
        if (line.materialId) {
            // The picked material is looked up again inside the transaction, since it may have
            // been deleted after the user chose it. The condition of the kind also keeps a product
            // of another kind from being added as a raw material.
            const auto found = ex.query(
                QStringLiteral("SELECT 1 FROM products WHERE id = ?1 AND business_id = ?2 AND is_deleted = 0 AND ") +
                    kit::kindConditionSql(kit::ProductKind::RawMaterial),
                {*line.materialId, session.businessId});
            if (found.empty()) throw Exception(CatalogueMfgText::tr("This raw material no longer exists."));
            componentId = *line.materialId;
        } else {
            // The new material and its line are written in one transaction, so a failure at the
            // line leaves no material without a bill. The typed price becomes both the product's
            // cost price and the line's price; for a picked material only the line gets it.
            componentId = kit::newId();
            mfgInsertComponentProduct(ex, session, componentId, newName, kit::ProductKind::RawMaterial, line.unitPrice,
                                   now);
        }
        mfgInsertLine(ex, session, line.finishedProductId, componentId, line.quantity, line.unit, line.unitPrice, now);
    };
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<void> writing = database.transaction(std::move(body));
    co_await std::move(writing);
}

// Creates a new product for each line and does not look for an existing one of the same name, so
// adding "Labour" twice gives two cost items, each with its own line.
QCoro::Task<void> ManufacturingCatalogue::addMiscellaneous(NewMiscellaneousLine line, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    const QString name = line.name.trimmed();
    if (name.isEmpty()) throw Exception(CatalogueMfgText::tr("Required"));
    mfgRequireQuantityAboveZero(line.quantity);
    mfgRequireNotNegative(line.unitCost);

    auto body = [session, line, name, now](db::Executor& ex) {
        mfgRequireManufacturingRight(ex, session);
        mfgRequireFinishedProduct(ex, session, line.finishedProductId);
        const QString itemId = kit::newId();
        // The item goes in before the line that names its id, and its cost is stored on both.
        mfgInsertComponentProduct(ex, session, itemId, name, kit::ProductKind::Miscellaneous, line.unitCost, now);
        mfgInsertLine(ex, session, line.finishedProductId, itemId, line.quantity, line.unit, line.unitCost, now);
    };
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<void> writing = database.transaction(std::move(body));
    co_await std::move(writing);
}

QCoro::Task<void> ManufacturingCatalogue::changeLineQuantity(QString lineId, Money quantity, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    mfgRequireQuantityAboveZero(quantity);

    auto body = [session, lineId, quantity, now](db::Executor& ex) {
        mfgRequireManufacturingRight(ex, session);
        // The line may have been removed since the bill was shown. Looking it up in the same
        // transaction turns that case into a message for the user.
        if (!mfgLineOfBusiness(ex, session, lineId)) throw Exception(lineNotFound());
        const db::ManufacturingComponentsTable lines;
        // Only the quantity is set, so the line keeps its price, unit and component.
        db::ManufacturingComponentsCompanion changed;
        changed.quantity = mfgStoredQuantity(quantity);
        kit::updateQueued(ex, session, lines, lineId, changed, now);
    };
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<void> writing = database.transaction(std::move(body));
    co_await std::move(writing);
}

// Takes out the line alone. The product row of the component stays, even when addComponent or
// addMiscellaneous created it for this line.
QCoro::Task<void> ManufacturingCatalogue::removeLine(QString lineId) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);

    auto body = [session, lineId](db::Executor& ex) {
        mfgRequireManufacturingRight(ex, session);
        // Removed already (a second press, another device's change): nothing is deleted or queued.
        const db::ManufacturingComponentsTable lines;
        kit::deleteQueued(ex, session, lines, lineId);
    };
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<void> writing = database.transaction(std::move(body));
    co_await std::move(writing);
}

}  // namespace vx::mfg
