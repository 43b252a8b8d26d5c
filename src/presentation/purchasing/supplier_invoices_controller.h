#pragma once

// The state and the actions of the supplier invoice screens, without widgets:
// the list with its search, payment and deletion, one invoice's view, and
// the edit of an invoice with its items.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "core/utils/number_parsers.h"
#include "presentation/kit/app/loaded_record.h"
#include "services/kit/money_figure.h"
#include "services/purchasing/supplier_invoices.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The list of the business's supplier invoices, newest first, filtered by the
// search text. Read when the screen opens and again after each of its writes.
class SupplierInvoicesController : public QObject {
    Q_OBJECT
public:
    explicit SupplierInvoicesController(ProviderContainer& container, QObject* parent = nullptr);
    ~SupplierInvoicesController() override;

    // Until the first read has ended.
    bool loading() const { return loading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }
    const QString& businessName() const { return list_.businessName; }

    const QString& searchText() const { return search_; }
    void setSearchText(const QString& text);
    // The invoices the search lets through, in the loaded order.
    const std::vector<db::SupplierInvoice>& shown() const { return shown_; }
    // The sum of the shown invoices' totals; beyond range past Money's range.
    kit::MoneyFigure shownTotal() const;
    // Whether the sum or a shown invoice's remaining amount is beyond range.
    bool anyFigureBeyondRange() const;

    // The supplier's name, or "-" when the supplier has no row.
    QString supplierTextOf(const db::SupplierInvoice& invoice) const;
    // The total less what was paid; beyond range past Money's range.
    static kit::MoneyFigure remainingOf(const db::SupplierInvoice& invoice) {
        return kit::MoneyFigure(invoice.totalAmount) - invoice.paidAmount;
    }
    // "Pay" is offered while something remains to be paid (an amount within range).
    static bool canPay(const db::SupplierInvoice& invoice) {
        const kit::MoneyFigure remaining = remainingOf(invoice);
        return remaining.inRange() && *remaining.amount() > Money();
    }
    // Deleting is offered to an administrator only.
    bool canDelete() const;
    // A list figure: truncated toward zero, with grouping ("999.99" gives "999").
    static QString wholeNumber(Money amount);
    // The same, or "—" beyond range.
    static QString wholeNumber(const kit::MoneyFigure& amount);
    // Whether the search text lets the invoice through: its number or its
    // supplier's name containing the text in any letter case, or the plain
    // text of its total ("1500.0") containing the text as typed.
    static bool matches(const db::SupplierInvoice& invoice, const QString& supplierName, bool supplierKnown,
                        const QString& search);

    // Reads the list again; what is shown stays until the new list is read.
    QCoro::Task<void> load();

    bool busy() const { return busy_; }
    // The payment field read by the amount reader: above 0, at most
    // kMaxEnteredAmount; otherwise the field's message.
    static FieldReading<Money> readPayment(const QString& text);
    // Pays the amount at the clock's time, then reads the list again. An
    // amount not above zero does nothing and gives false. A failure reaches
    // the caller, busy cleared.
    QCoro::Task<bool> pay(QString invoiceId, Money amount);
    // Deletes the invoice at the clock's time, then reads the list again.
    QCoro::Task<void> deleteInvoice(QString invoiceId);

signals:
    void changed();

private:
    void filter();

    ProviderContainer& container_;
    purchasing::SupplierInvoiceList list_;
    std::vector<db::SupplierInvoice> shown_;
    QString search_;
    QString error_;
    bool loading_ = true;
    bool busy_ = false;
};

// One supplier invoice with its items and supplier, read-only.
class SupplierInvoiceViewController : public QObject {
    Q_OBJECT
public:
    SupplierInvoiceViewController(ProviderContainer& container, QString invoiceId, QObject* parent = nullptr);
    ~SupplierInvoiceViewController() override;

    const QString& invoiceId() const { return invoiceId_; }
    bool loading() const { return detail_.loading(); }
    // The invoice, once loaded; none while loading or when it was not found.
    const std::optional<purchasing::SupplierInvoiceDetail>& detail() const { return detail_.value(); }
    // The load's failure text; empty otherwise.
    const QString& error() const { return detail_.error(); }
    // The supplier's name, or "-" when it has no row.
    QString supplierText() const;
    // The heading: the business's name, or "Supplier Invoice" when it is empty.
    QString heading() const;
    // The total less what was paid, never below zero.
    Money remaining() const;

    QCoro::Task<void> load();

signals:
    void changed();

private:
    ProviderContainer& container_;
    QString invoiceId_;
    LoadedRecord<purchasing::SupplierInvoiceDetail> detail_;
};

// The edit of one invoice as typed: the supplier's name, the number, the date
// and each item's description, quantity, unit cost and expiry date.
class SupplierInvoiceEditController : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString itemId;
        QString description;
        QString quantityText;  // as typed; read by the quantity reader (1..999,999)
        QString unitCostText;  // as typed; read by the amount reader (0 or more)
        std::optional<QDate> expiryDate;
        bool expiryPicked = false;

        FieldReading<qint64> quantity() const;
        // A unit cost whose line total would pass kMaxEnteredAmount is
        // refused with amountTooLargeMessage().
        FieldReading<Money> unitCost() const;
        // Quantity times unit cost; none while a field is refused.
        std::optional<Money> total() const;
    };

    SupplierInvoiceEditController(ProviderContainer& container, const purchasing::SupplierInvoiceDetail& detail,
                                  QString supplierText, QObject* parent = nullptr);
    ~SupplierInvoiceEditController() override;

    const QString& invoiceNumberAsStored() const { return storedNumber_; }
    QString supplierName;
    QString invoiceNumber;
    QDate invoiceDate() const { return invoiceDate_; }
    void pickInvoiceDate(QDate date);
    std::vector<Item>& items() { return items_; }
    const std::vector<Item>& items() const { return items_; }
    void pickExpiry(std::size_t item, QDate date);

    // The sum of the items' totals; none while a field is refused or when
    // the sum is beyond what an amount holds.
    std::optional<Money> total() const;
    // Whether the supplier, the number and every item's description are given.
    bool complete() const;
    // Whether every item's quantity and unit cost read.
    bool fieldsRead() const;

    bool saving() const { return saving_; }
    // Saves the edit at the clock's time. Refuses an incomplete edit with the
    // service's message and one whose fields do not read with
    // refusedMessage(); a failure reaches the caller with saving cleared.
    QCoro::Task<void> save();
    // "Correct the marked quantities and prices".
    static QString refusedMessage();

signals:
    void changed();

private:
    ProviderContainer& container_;
    QString invoiceId_;
    QString storedNumber_;
    QDate invoiceDate_;
    bool datePicked_ = false;
    std::vector<Item> items_;
    bool saving_ = false;
};

}  // namespace vx
