#pragma once

// The state and the actions of the purchase entry, without widgets: the
// supplier's inputs, the invoice date, the lines with their typed texts and
// their product suggestions, and the running total; the save hands the form,
// read once, to PurchaseService::save.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/products_table.h"
#include "services/purchasing/purchase_service.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vx {

// One line of the purchase as its row shows and edits it.
struct PurchaseFormLine {
    int key = 0;  // stays with the line while others are added and removed
    QString name;
    QString description;
    QString batch;
    std::optional<QDate> expiryDate;
    QString quantityText = QStringLiteral("1");
    QString unitCostText = QStringLiteral("0");
    // The fields as the shared readers read them: a value, or the message
    // the field shows (then the line has no amount and the save is refused).
    FieldReading<qint64> quantity{1, {}};
    FieldReading<Money> unitCost{Money(), {}};
    // A picked product's exact cost while the field shows it rounded.
    std::optional<Money> pickedCost;
    // The products offered for the typed name; shown while not empty.
    std::vector<db::Product> suggestions;
    int searchRun = 0;  // the latest read of suggestions started

    // Quantity times unit cost; none while a field is refused or when the
    // product is beyond what an amount holds.
    std::optional<Money> amount() const;
};

class PurchaseFormController : public QObject {
    Q_OBJECT
public:
    // The invoice date starts at the container clock's time now.
    explicit PurchaseFormController(ProviderContainer& container, QObject* parent = nullptr);

    // --- Supplier and invoice --------------------------------------------------
    const QString& supplierName() const { return supplierName_; }
    const QString& invoiceNumber() const { return invoiceNumber_; }
    const QString& address() const { return address_; }
    const QString& email() const { return email_; }
    const QString& phone() const { return phone_; }
    void setSupplierName(const QString& text) { supplierName_ = text; }
    void setInvoiceNumber(const QString& text) { invoiceNumber_ = text; }
    void setAddress(const QString& text) { address_ = text; }
    void setEmail(const QString& text) { email_ = text; }
    void setPhone(const QString& text) { phone_ = text; }

    const QDateTime& invoiceDate() const { return invoiceDate_; }
    // A picked day replaces the invoice date, at midnight.
    void pickInvoiceDay(const QDate& day);
    static QDate firstPickableDay() { return QDate(2020, 1, 1); }
    // A year after today.
    QDate lastInvoiceDay() const;

    // --- Lines -------------------------------------------------------------------
    int count() const { return static_cast<int>(lines_.size()); }
    const PurchaseFormLine& line(int index) const { return lines_.at(static_cast<std::size_t>(index)); }
    // The line's index now, or -1 once it is removed.
    int indexOfKey(int key) const;
    // A single line can never be removed.
    bool canRemove() const { return lines_.size() >= 2; }
    void addLine();
    void removeLine(int index);

    void setDescription(int index, const QString& text);
    void setBatch(int index, const QString& text);
    // Read by the quantity reader: a whole number of 1..999,999; any other
    // text gives the field's message.
    void setQuantityText(int index, const QString& text);
    // Read by the amount reader: 0 or more, decimals kept; any other text
    // gives the field's message.
    void setUnitCostText(int index, const QString& text);
    void setExpiryDay(int index, const QDate& day);
    // The expiry picker's range and its first day for a line without a date.
    QDate initialExpiryDay(int index) const;
    QDate lastExpiryDay() const;

    // Sets the typed name and reads the products that match it; the line's
    // suggestions follow the latest text (a slower earlier read is dropped).
    // A failed read keeps the suggestions as they were. Returns when the
    // read is over; the widget drops the task, tests await it.
    QCoro::Task<void> setName(int index, QString text);
    // Takes a suggested product: its name, and its cost price as the unit
    // cost (the field shows it without decimals, the line keeps it exact);
    // the suggestions close.
    void pickSuggestion(int index, int suggestion);
    void closeSuggestions(int index);

    // Every line with an amount counts, named or not; none when the sum is
    // beyond what an amount holds.
    std::optional<Money> total() const;
    // "<currency> <total, whole, grouped> total", the total as a page shows it
    // (shownFigure()).
    QString totalText() const;
    // A line's amount as its row shows it, "-" without one.
    static QString amountText(const PurchaseFormLine& line);

    // --- Save ----------------------------------------------------------------------
    bool saving() const { return saving_; }
    // Whether every line's quantity and unit cost read. A line whose amount
    // would pass kMaxEnteredAmount is refused on its unit cost with
    // amountTooLargeMessage().
    bool fieldsRead() const;
    // The first line and field of a refused form: 0 the quantity, 1 the unit
    // cost; none when every field reads.
    std::optional<std::pair<int, int>> firstRefusedField() const;
    // What the save is given: the form as it stands, with the clock's time.
    // Only for a form whose fields read.
    purchasing::PurchaseRequest request() const;
    // Saves through PurchaseService::save with the form read once at the
    // start. A form whose fields do not read is refused first with
    // refusedMessage(), nothing written. A failure clears the saving flag,
    // keeps the form and reaches the caller.
    QCoro::Task<purchasing::SavedPurchase> save();
    // "Correct the marked quantities and prices".
    static QString refusedMessage();

signals:
    // A line was added or removed.
    void linesChanged();
    // A line's values changed (its amount and the total follow).
    void lineChanged(int key);
    // A line's suggestions changed.
    void suggestionsChanged(int key);
    void invoiceDateChanged();
    void savingChanged(bool saving);

private:
    PurchaseFormLine* lineAt(int index);
    void setSaving(bool saving);

    ProviderContainer& container_;
    QString supplierName_;
    QString invoiceNumber_;
    QString address_;
    QString email_;
    QString phone_;
    QDateTime invoiceDate_;
    std::vector<PurchaseFormLine> lines_;
    int nextKey_ = 0;
    bool saving_ = false;
};

}  // namespace vx
