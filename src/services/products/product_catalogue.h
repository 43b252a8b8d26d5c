#pragma once

// The catalogue's own screens: the product form's load and save, and the
// product list (the business's rows folded into one line per product) with
// its search, its rename and its deletion.

#include "core/providers/app_session.h"
#include "core/utils/exceptions.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"
#include "services/kit/keyset_list.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vx {

// --- The product form ---------------------------------------------------------------

// The form's fields as typed.
struct ProductFormTexts {
    QString name;
    QString sku;
    QString barcode;
    QString itemPurpose = QStringLiteral("resale");
    bool isSellable = true;
    QString basePrice = QStringLiteral("0.00");
    QString costPrice = QStringLiteral("0.00");
    QString quantity = QStringLiteral("0");
    QString minStock = QStringLiteral("0");
    QString description;

    bool operator==(const ProductFormTexts&) const = default;
};

// What the form's checks say under each field; empty when a field passes.
struct ProductFormErrors {
    QString name;       // "Required" for a name empty after trimming, or one too long
    QString sku;        // skuTakenMessage() when the save finds the SKU another product's
    QString basePrice;  // the amount reader's message (required, not negative)
    QString costPrice;  // the amount reader's message (blank reads 0)
    QString quantity;   // the quantity reader's message (0..999,999; blank reads 0)
    QString minStock;   // the quantity reader's message (0..999,999; blank reads 0)

    bool any() const { return !first().isEmpty(); }
    // The first message, in the form's order.
    QString first() const;
};

// The inventory purposes in the order of the choice: stored value and label.
struct ItemPurpose {
    QString value;
    QString label;
};
const std::vector<ItemPurpose>& itemPurposes();

// The form's checks: the name trimmed must hold 1..kMaxNameLength
// characters; every amount and quantity is read by the shared readers.
ProductFormErrors checkProductForm(const ProductFormTexts& texts);
// The form filled from a stored row: prices with at least one decimal
// (1500 as "1500.0"), absent texts as empty ones.
ProductFormTexts productFormTextsOf(const db::Product& row);
// An amount as the price fields show it: exact, with at least one decimal.
QString priceFieldText(Money value);

// A refused save: the SKU typed is another product's (ProductCatalogue::save).
class ProductSkuTaken : public Exception {
public:
    using Exception::Exception;
};

// "Already the SKU of <name>": the SKU field's message for a SKU that names
// another product.
QString skuTakenMessage(const QString& holder);

// "Required": a product's name may not be blank.
QString productNameRequiredMessage();
// "At most 100 characters".
QString productNameTooLongMessage();

// --- The product list -----------------------------------------------------------------

// One line of the product list: what it shows of one product row.
struct ProductListRow {
    QString id;
    std::optional<QString> branchId;
    QString name;
    std::optional<QString> description;
    std::optional<QString> sku;
    QString supplier;  // the supplier's name, or "-"
    qint64 quantity = 0;
    // Seconds since the epoch, as stored: made a local date-time only for
    // the lines on screen (createdAt()).
    qint64 createdSecs = 0;
    qint64 updatedSecs = 0;

    QDateTime createdAt() const { return QDateTime::fromSecsSinceEpoch(createdSecs, Qt::LocalTime); }
};

// The product list, read by the key of its order (see kit::KeysetList), all
// of it in SQL over the index products_business_listed_name, a window's rows
// in time independent of the list's length. The rows the session may see:
// its business's, not deleted, no raw material; a non-administrator with a
// branch sees the main rows and that branch's. One line per product: rows
// with the same key (the trimmed, lower-cased SKU, or the trimmed,
// lower-cased name without one; the two kinds of key never meet) in
// different places (the head office, each branch) are one product's rows and
// fold into the one of highest rank (a main row, then a branch copy in
// stock, then one without stock), the later update on equal ranks, the first
// by name (then by branch, stock and as stored) on equal times; two rows of
// one key in the same place (two main rows, say, made on two devices) are
// two products, and neither hides the other. The lines are ordered by
// the lower-cased name, character code by character code (equal ones by
// name, then as stored). A search keeps the lines whose lower-cased name, SKU
// or supplier's name ("-" for none) contains the lower-cased text (not
// trimmed); an empty one keeps every line. A line's key is its row's name
// and rowid.
kit::KeysetList productLines(const AppSession& session, const QString& search);
// The lines of those keys with their supplier names, in the keys' order.
std::vector<ProductListRow> productLinesOf(db::Executor& ex, const AppSession& session,
                                           const std::vector<kit::RowKey>& keys);
// The first `limit` lines that pass the search, in one read.
std::vector<ProductListRow> firstProductLines(db::Executor& ex, const AppSession& session, const QString& search,
                                              qint64 limit);

class ProductCatalogue {
public:
    explicit ProductCatalogue(ProviderContainer& container) : container_(container) {}

    // The product of the session's business with that id, unless it is
    // deleted; none otherwise.
    QCoro::Task<std::optional<db::Product>> load(QString id);

    // Writes the form as one product row and queues it, in one transaction:
    // an edit of `loaded` keeps its id, branch, creation time and the columns
    // the form does not show, and queues "update"; without `loaded` a new row
    // of the session's branch is created and queued "create" with every
    // column. Gives the product's id. Throws: without a session; the check's
    // first message when the form does not pass; barcodeTakenMessage() when
    // another live product of the business has the trimmed barcode;
    // ProductSkuTaken (skuTakenMessage()) when the SKU, new to the row, is
    // that of another live listed product of the business (compared as the
    // list folds it: trimmed, in any case) in the row's own place (the
    // head office's rows, or one branch's), or in another place under
    // another name: a SKU names one product, whose rows at the head office
    // and at the branches share it and its name, so that no product folds
    // into another's line of the product list; any failure of the database
    // (nothing is then written).
    QCoro::Task<QString> save(std::optional<db::Product> loaded, ProductFormTexts texts, QDateTime now);

    // Sets the name (trimmed) and description (trimmed, none when empty) of
    // the business's product and queues the change; a product of another
    // business is not touched. Throws, writing nothing: without a session;
    // productNameRequiredMessage() for a name of blanks,
    // productNameTooLongMessage() for one longer than kMaxNameLength.
    QCoro::Task<void> rename(QString id, QString name, QString description, QDateTime now);

    // Marks the business's product deleted and queues its deletion; its
    // other rows (branch copies, main row) stay.
    QCoro::Task<void> remove(QString id);

    // "That barcode is already assigned to another item."
    static QString barcodeTakenMessage();

private:
    ProviderContainer& container_;
};

}  // namespace vx
