#pragma once

// The state and the actions of the quotation form, without widgets: the
// issue date, the optional valid-until date, the customer, the lines
// (SalesLinesController with the quotation policy), the discount and the
// running totals; the save hands the form to QuotationService::save.
// A quotation never touches stock and knows no payment.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/customers_table.h"
#include "presentation/sales/sales_form_parts.h"
#include "presentation/sales/sales_lines_controller.h"
#include "services/sales/quotation_service.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

class QuotationFormController : public QObject {
    Q_OBJECT
public:
    // The valid-until picker starts this far after now while no date is set.
    static constexpr qint64 kDefaultValiditySecs = 30LL * 24 * 3600;

    // The issue date is the container clock's time now.
    explicit QuotationFormController(ProviderContainer& container, QObject* parent = nullptr);

    SalesLinesController& lines() { return lines_; }
    const SalesLinesController& lines() const { return lines_; }

    // Reads the business's customers and every live product once; nothing
    // without a session. A failed read leaves its list empty and reaches the caller.
    QCoro::Task<void> load();

    // --- Dates ---------------------------------------------------------------
    const QDateTime& issueDate() const { return issueDate_; }
    // None until a day is picked; once set it cannot be cleared.
    const std::optional<QDateTime>& validUntil() const { return validUntil_; }
    void pickIssueDay(const QDate& day);
    void pickValidUntilDay(const QDate& day);
    QDate firstIssueDay() const { return salesFormFirstIssueDay(); }
    QDate lastIssueDay() const;
    // The valid-until date is picked from today to a year after now; it is
    // not compared with the issue date.
    QDate firstValidDay() const;
    QDate lastValidDay() const;
    // Where the valid-until picker starts: the set date, else now plus 30 days.
    QDate initialValidDay() const;

    // --- Customer ------------------------------------------------------------
    const std::vector<db::Customer>& customers() const { return customer_.customers(); }
    const std::optional<QString>& customerId() const { return customer_.selectedId(); }
    void setCustomerText(const QString& text);
    std::vector<int> matchingCustomers(const QString& text, int limit) const { return customer_.matching(text, limit); }
    void selectCustomer(int index);

    // --- Money ---------------------------------------------------------------
    const QString& discountText() const { return discountText_; }
    // An amount of 0 or more as typed (readAmountField; blank is 0); any
    // other text marks the field and the discount stays as it was.
    void setDiscountText(const QString& text);
    Money discount() const { return discount_; }
    const QString& discountError() const { return discountError_; }
    // Every line counts, with or without a product.
    Money subtotal() const { return lines_.subtotal(); }
    // The subtotal less the discount, never below 0.
    Money total() const;

    // --- Save ----------------------------------------------------------------
    // Whether a field (a line's quantity or price, the discount) is marked.
    bool hasFieldErrors() const;
    bool saving() const { return saving_; }
    // Saves the quotation through QuotationService::save with the clock's
    // time. On success emits quotationSaved; a refusal or failure clears the
    // saving flag, keeps the form as it is and reaches the caller. A form
    // with a marked field is refused before anything is written.
    QCoro::Task<sales::SavedQuotation> save();
    // What the save is given.
    sales::QuotationRequest request() const;

signals:
    void customersChanged();
    // A date, the customer or the discount changed.
    void formChanged();
    void savingChanged(bool saving);
    // The quotation is stored; the form still holds what it showed.
    void quotationSaved(const vx::sales::SavedQuotation& quotation);

private:
    void setSaving(bool saving);
    QDateTime now() const;

    ProviderContainer& container_;
    SalesLinesController lines_;
    QDateTime issueDate_;
    std::optional<QDateTime> validUntil_;
    SalesCustomerChoice customer_;
    QString discountText_ = QStringLiteral("0");
    Money discount_;
    QString discountError_;
    bool saving_ = false;
};

}  // namespace vx
