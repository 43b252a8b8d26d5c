#pragma once

// The finished products of manufacturing, the raw materials and cost items of
// their bills of materials, and the bill-of-materials lines: the lists the
// manufacturing pages read (every branch of the business, never one branch
// alone) and the writes of the products page and the product detail.
//
// Every write commits its rows and their queue rows in one transaction and
// checks the right "products.create" inside it; none starts a
// synchronisation (the rows go up with the next one).

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/users_table.h"
#include "services/kit/money_figure.h"
#include "services/kit/product_kinds.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::mfg {

// --- Reads --------------------------------------------------------------------

// The business's products of the kind that are not deleted, by name as stored
// (byte order: upper case before lower case).
std::vector<db::Product> productsOfKind(db::Executor& ex, const QString& businessId, kit::ProductKind kind);
// The bill-of-materials lines of the finished product, oldest first.
std::vector<db::ManufacturingComponent> componentsOf(db::Executor& ex, const QString& finishedProductId);
// The number of bill-of-materials lines of each product id given (0 for none).
QHash<QString, qint64> componentCounts(db::Executor& ex, const QStringList& finishedProductIds);
// The business's active users, by name.
std::vector<db::User> activeUsers(db::Executor& ex, const QString& businessId);

// The business's products of the kind, delivered at once and again after
// every committed write to the products.
db::QueryWatch watchProductsOfKind(db::AppDatabase& database, const QString& businessId, kit::ProductKind kind,
                                   std::function<void(std::vector<db::Product>)> onData,
                                   std::function<void(std::exception_ptr)> onError);

// --- The products page ----------------------------------------------------------

// One line of the products page: a finished product and the size of its bill.
struct FinishedProductLine {
    db::Product product;
    qint64 components = 0;
};

// The finished products that pass the search (lower-cased, not trimmed: a
// name or code containing it in any case; empty passes every one), by name,
// each with the number of its bill-of-materials lines.
std::vector<FinishedProductLine> finishedProductLines(db::Executor& ex, const QString& businessId,
                                                      const QString& search);
db::QueryWatch watchFinishedProductLines(db::AppDatabase& database, const QString& businessId, const QString& search,
                                         std::function<void(std::vector<FinishedProductLine>)> onData,
                                         std::function<void(std::exception_ptr)> onError);

// --- The product detail ---------------------------------------------------------

// What the product detail shows of one finished product.
struct ProductDetailData {
    std::optional<db::Product> product;  // as stored now; none once deleted
    std::vector<db::ManufacturingComponent> lines;
    std::vector<db::Product> materials;      // the business's raw materials
    std::vector<db::Product> miscellaneous;  // the business's cost items
    std::optional<db::ManufacturingOrder> order;  // the order it was opened for, when the business has it
};

ProductDetailData productDetail(db::Executor& ex, const QString& businessId, const QString& productId,
                                const std::optional<QString>& orderId);
db::QueryWatch watchProductDetail(db::AppDatabase& database, const QString& businessId, const QString& productId,
                                  const std::optional<QString>& orderId,
                                  std::function<void(ProductDetailData)> onData,
                                  std::function<void(std::exception_ptr)> onError);

// One line of a bill of materials as the detail shows it.
struct BomLineView {
    db::ManufacturingComponent line;
    std::optional<QString> name;  // none: "Unknown material"
    qint64 stock = 0;             // of the component product; 0 when unknown
    double required = 0;          // quantity per bag x bags
    bool available = false;       // stock >= required
};

struct BomView {
    std::vector<BomLineView> materials;      // every line that is not a cost item's
    std::vector<BomLineView> miscellaneous;  // the lines of the business's cost items
    // Sum over every line of quantity x bags x unit price; beyond range when
    // it passes what Money holds.
    kit::MoneyFigure materialCost;
};

// The order's quantity of bags, 1 without an order.
double bagsOf(const std::optional<db::ManufacturingOrder>& order);
BomView bomViewOf(const ProductDetailData& data);

// A stored number as a field is prefilled with it: in full, without grouping
// ("0.126", "1500", "12.5").
QString editableNumber(double value);

// --- Writes -------------------------------------------------------------------

struct NewFinishedProduct {
    QString name;
    QString code;  // none when blank
    Money sellingPrice;
    qint64 openingQuantity = 0;
};

// How a bill-of-materials line names its component: an existing raw material,
// or a new one of that name.
struct NewComponentLine {
    QString finishedProductId;
    std::optional<QString> materialId;  // none: a new raw material named newMaterialName
    QString newMaterialName;
    Money quantity;  // per finished unit, as typed (up to four decimals)
    QString unit;
    Money unitPrice;
};

struct NewMiscellaneousLine {
    QString finishedProductId;
    QString name;
    Money quantity;  // per finished unit, as typed (up to four decimals)
    QString unit;
    Money unitCost;
};

class ManufacturingCatalogue {
public:
    explicit ManufacturingCatalogue(ProviderContainer& container) : container_(container) {}

    // Adds a finished product (description "MANUFACTURED_PRODUCT", no
    // category) with its queue row, and gives its id. Refuses a code that a
    // product of the business already has (compared trimmed, in any case), or
    // without a code a name that one has; a blank name; a negative price or
    // quantity; a quantity past the stock ceiling.
    QCoro::Task<QString> addFinishedProduct(NewFinishedProduct product, QDateTime now);

    // Adds a raw material's line to the bill, creating the raw material first
    // (category "__raw_material__", description "RAW_MATERIAL") when the line
    // names a new one; each row with its queue row, all in one transaction.
    QCoro::Task<void> addComponent(NewComponentLine line, QDateTime now);

    // Adds a cost item of its own (description "MANUFACTURING_MISCELLANEOUS")
    // and its line to the bill, each with its queue row, in one transaction.
    QCoro::Task<void> addMiscellaneous(NewMiscellaneousLine line, QDateTime now);

    // Sets the quantity per finished unit of a line of the business.
    QCoro::Task<void> changeLineQuantity(QString lineId, Money quantity, QDateTime now);

    // Deletes a line of the business and queues its deletion; the component
    // product stays.
    QCoro::Task<void> removeLine(QString lineId);

    // The refusals.
    static QString duplicateCodeMessage(const QString& code);
    static QString duplicateNameMessage(const QString& name);
    static QString lineNotFound();
    static QString productNotFound();
    static QString noRightMessage();

private:
    ProviderContainer& container_;
};

// The units a raw material's line is counted in, and a cost item's.
QStringList componentUnits();
QStringList miscellaneousUnits();

}  // namespace vx::mfg
