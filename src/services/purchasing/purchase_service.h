#pragma once

// The purchase entry's save: a supplier invoice received with the goods it
// brought, which finds or creates the supplier, restocks or creates the
// business's head-office products and stores one item per named line.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx::purchasing {

// One line of the purchase as the line editor holds it (texts untrimmed).
struct PurchaseLineInput {
    QString name;  // a blank name keeps the line out of the save but in the total
    QString description;
    QString batch;
    std::optional<QDate> expiryDate;
    qint64 quantity = 1;  // 1..999,999; anything else is refused
    Money unitCost;       // 0..kMaxEnteredAmount, decimals kept; anything else is refused
};

// What the purchase form holds when it is saved (texts untrimmed).
struct PurchaseRequest {
    QString supplierName;
    QString invoiceNumber;
    // Used only for a supplier that is created by this save.
    QString address;
    QString email;
    QString phone;
    QDate invoiceDate;
    std::vector<PurchaseLineInput> lines;
    QDateTime now;  // every time this save writes
};

// One named line as saved: its product and item.
struct SavedPurchaseLine {
    QString productId;
    bool productCreated = false;
    qint64 stock = 0;  // the product's quantity after the line
    QString itemId;
};

struct SavedPurchase {
    QString supplierId;
    bool supplierCreated = false;
    QString invoiceId;
    Money total;
    std::vector<SavedPurchaseLine> lines;  // one per named line, in form order
};

// The sum over every line, named or not, of quantity x unit cost. Throws
// MoneyError when it is beyond what an amount holds.
Money purchaseTotal(const std::vector<PurchaseLineInput>& lines);

class PurchaseService {
public:
    explicit PurchaseService(ProviderContainer& container) : container_(container) {}

    // Stores the purchase in one transaction with every queue row: the
    // supplier when no live supplier of the business has exactly the trimmed
    // name; the invoice, "unpaid", its total computed once over all lines;
    // for each named line the business's live head-office product of that
    // name (case and surrounding blanks ignored) restocked, or a new product,
    // and the line's item. Then starts a synchronisation without waiting.
    //
    // Throws, storing and queueing nothing: "Enter supplier name"; "Enter
    // invoice number"; a supplier name longer than kMaxNameLength; "Add at
    // least one product"; lineMessage() for a line whose name is longer than
    // kMaxNameLength or whose quantity or unit cost is out of range; "Not logged in. Please log
    // in again."; permissionMessage() without "products.stock"; the kit's
    // stock ceiling message when a product would hold more than 999,999; and
    // "Error saving invoice: " with the reason for any other failure (the
    // database, a queue row, an amount out of range).
    QCoro::Task<SavedPurchase> save(PurchaseRequest request);

    static QString permissionMessage();
    // "Line <n>: " and what is wrong with its name, quantity or unit cost.
    static QString lineMessage(int lineNumber, const QString& problem);

private:
    ProviderContainer& container_;
};

}  // namespace vx::purchasing
