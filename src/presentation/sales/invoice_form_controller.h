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
    const QString& discountText() const { return discountText_; }
    // The text as a number; 0 when it is not one (so "1,000" is 0).
    void setDiscountText(const QString& text);
    double discount() const { return discount_; }
    const QString& amountPaidText() const { return amountPaidText_; }
    // The digits, "." and "-" of the text as a number; 0 when that fails
    // (so "1,000" is 1000).
    void setAmountPaidText(const QString& text);
    double amountPaid() const { return amountPaid_; }
    const QString& paymentMethod() const { return paymentMethod_; }
    void setPaymentMethod(const QString& method);

    // Every line counts, with or without a product.
    Money subtotal() const { return lines_.subtotal(); }
    Money total() const;
    Money balance() const;

    // --- Save ----------------------------------------------------------------
    bool saving() const { return saving_; }
    // Saves the invoice through InvoiceService::save with the clock's time.
    // On success emits invoiceSaved; a failure clears the saving flag, keeps
    // the form as it is and reaches the caller.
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
    double discount_ = 0.0;
    QString amountPaidText_ = QStringLiteral("0");
    double amountPaid_ = 0.0;
    QString paymentMethod_ = QStringLiteral("Cash");
    bool saving_ = false;
};

}  // namespace vx
