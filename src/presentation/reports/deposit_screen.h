#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/reports/deposit_controller.h"

#include <QDate>
#include <QDialog>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vx {

class BusyButton;
class ChoiceBox;
class FieldError;
class PrintTarget;
class ReportExportButton;
class ReportPages;

// Records one deposit into a ledger: amount, optional customer, document or
// cheque number, bank name, date and notes. Closes once the deposit is saved
// and says so; a refused amount is marked on its field, a failed save is
// said in the message bar and the form stays as typed.
class RecordDepositDialog : public QDialog {
    Q_OBJECT
public:
    // `today` is the date the form starts with.
    RecordDepositDialog(ProviderContainer& container, reports::LedgerType type, QDate today, QWidget* parent = nullptr);

    DepositFormController& controller() const { return *controller_; }
    QLineEdit* amountField() const { return amount_; }
    FieldError* amountError() const { return amountError_; }
    ChoiceBox* customerField() const { return customer_; }
    QLineEdit* referenceField() const { return reference_; }
    QLineEdit* bankField() const { return bank_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QPushButton* dateButton() const { return dateButton_; }
    BusyButton* saveButton() const { return save_; }
    QDate date() const { return date_; }
    void setDate(QDate date);

    DepositFields fields() const;
    void save();

private:
    void refresh();

    ProviderContainer& container_;
    DepositFormController* controller_ = nullptr;
    QDate today_;
    QDate date_;
    QLineEdit* amount_ = nullptr;
    FieldError* amountError_ = nullptr;
    ChoiceBox* customer_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QLineEdit* bank_ = nullptr;
    QPushButton* dateButton_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    BusyButton* save_ = nullptr;
};

// One deposit ledger: its totals, the deposits and then the transactions of
// its method, read when the screen opens and after each deposit dialog
// closes; exported to PDF or CSV.
class DepositLedgerScreen : public QWidget {
    Q_OBJECT
public:
    DepositLedgerScreen(ProviderContainer& container, reports::LedgerType type, PrintTarget* target = nullptr,
                        QWidget* parent = nullptr);
    ~DepositLedgerScreen() override;

    DepositLedgerController& controller() const { return *controller_; }
    ReportPages* pages() const { return pages_; }
    QTableWidget* table() const { return table_; }
    QPushButton* recordButton() const { return record_; }

    void load();
    // Opens the record-deposit dialog; the ledger is read again when it closes.
    RecordDepositDialog* openRecordDeposit();
    void exportPdf();
    void exportCsv();

private:
    void refresh();

    ProviderContainer& container_;
    DepositLedgerController* controller_ = nullptr;
    ReportPages* pages_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* record_ = nullptr;
    ReportExportButton* export_ = nullptr;
    PrintTarget* target_ = nullptr;
    std::unique_ptr<PrintTarget> ownTarget_;
    FiguresNotice figuresNotice_;
};

}  // namespace vx
