#pragma once

// The state and the actions of the invoice form, without widgets: the dates,
// the customer, the lines (SalesLinesController), the discount, the amount
// paid, the payment method and the running totals; the save hands the form
// to InvoiceService::save.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/customers_table.h"
#include "presentation/sales/sales_form_parts.h"
#include "presentation/sales/sales_lines_controller.h"
#include "services/sales/invoice_service.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

class InvoiceFormController : public QObject {
    Q_OBJECT
public:
    static const QStringList& paymentMethods();
    // The due date follows the issue date by this term on a new form.
    static constexpr qint64 kDefaultTermSecs = 30LL * 24 * 3600;

    // The issue date is the container clock's time now.
    explicit InvoiceFormController(ProviderContainer& container, QObject* parent = nullptr);

    SalesLinesController& lines() { return lines_; }
    const SalesLinesController& lines() const { return lines_; }

    // Reads the business's customers and the products on offer; nothing
    // without a session. A failed read leaves its list empty and reaches the caller.
    QCoro::Task<void> load();

    // --- Dates ---------------------------------------------------------------
    const QDateTime& issueDate() const { return issueDate_; }
    const QDateTime& dueDate() const { return dueDate_; }
    // A picked issue day keeps the term: the due date moves with it.
    void pickIssueDay(const QDate& day);
    void pickDueDay(const QDate& day);
    QDate firstIssueDay() const { return salesFormFirstIssueDay(); }
    QDate lastIssueDay() const;
    QDate firstDueDay() const { return issueDate_.date(); }
    QDate lastDueDay() const;

    // --- Customer ------------------------------------------------------------
    const std::vector<db::Customer>& customers() const { return customer_.customers(); }
    const std::optional<QString>& customerId() const { return customer_.selectedId(); }
    // Typing: any text other than the selected customer's exact name clears
    // the selection.
    void setCustomerText(const QString& text);
    // The customers whose name contains the text (case-insensitively), by
    // index into customers(), at most `limit`.
    std::vector<int> matchingCustomers(const QString& text, int limit) const { return customer_.matching(text, limit); }
    void selectCustomer(int index);
    // A customer created from the form joins the list and is selected.
    void addCustomer(const db::Customer& customer);

    // --- Money ---------------------------------------------------------------
    // Both fields read an amount of 0 or more as typed (readAmountField; a
    // blank field is 0, "1,000" is 1000). A text that is no such amount ("abc",
    // "1e15", "-5", more than the largest entered amount) marks its field with
    // the reader's message and leaves the amount as it was.
    const QString& discountText() const { return discountText_; }
    void setDiscountText(const QString& text);
    Money discount() const { return discount_; }
    const QString& discountError() const { return discountError_; }
    const QString& amountPaidText() const { return amountPaidText_; }
    void setAmountPaidText(const QString& text);
    Money amountPaid() const { return amountPaid_; }
    const QString& amountPaidError() const { return amountPaidError_; }
    const QString& paymentMethod() const { return paymentMethod_; }
    void setPaymentMethod(const QString& method);

    // Every line counts, with or without a product.
    Money subtotal() const { return lines_.subtotal(); }
    Money total() const;
    Money balance() const;

    // --- Save ----------------------------------------------------------------
    // Whether a field of the form (a line's quantity or price, the discount,
    // the amount paid) is marked with a message.
    bool hasFieldErrors() const;
    bool saving() const { return saving_; }
    // Saves the invoice through InvoiceService::save with the clock's time.
    // On success emits invoiceSaved; a failure clears the saving flag, keeps
    // the form as it is and reaches the caller. A form with a marked field is
    // refused (salesFormFieldsRefusal()) before anything is written.
    QCoro::Task<sales::SavedInvoice> save();
    // What the save is given.
    sales::InvoiceRequest request() const;

signals:
    void customersChanged();
    // A date, the discount, the amount paid or the method changed.
    void formChanged();
    void savingChanged(bool saving);
    // The invoice is stored; the form still holds what it showed.
    void invoiceSaved(const vx::sales::SavedInvoice& invoice);

private:
    void setSaving(bool saving);

    ProviderContainer& container_;
    SalesLinesController lines_;
    QDateTime issueDate_;
    QDateTime dueDate_;
    SalesCustomerChoice customer_;
    QString discountText_ = QStringLiteral("0");
    Money discount_;
    QString discountError_;
    QString amountPaidText_ = QStringLiteral("0");
    Money amountPaid_;
    QString amountPaidError_;
    QString paymentMethod_ = QStringLiteral("Cash");
    bool saving_ = false;
};

}  // namespace vx
