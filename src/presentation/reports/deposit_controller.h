#pragma once

// The deposit ledgers' state: one ledger's lines and totals, read when its
// screen opens and after each deposit dialog closes; and the record-deposit
// form: its customers, its fields and its save.

#include "presentation/reports/report_controller.h"
#include "services/reports/deposit_ledgers.h"
#include "services/reports/deposit_recording.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

class DepositLedgerController : public ReportController {
    Q_OBJECT
public:
    DepositLedgerController(ProviderContainer& container, reports::LedgerType type, QObject* parent = nullptr);

    const reports::LedgerTypeInfo& info() const { return reports::ledgerTypeInfo(type_); }
    const std::optional<reports::DepositLedger>& ledger() const { return ledger_; }
    std::vector<std::vector<QString>> exportRows() const;
    QString exportCsv() const;

    // Reads the ledger; a reload keeps the lines shown until the new ones arrive.
    QCoro::Task<void> load();

private:
    reports::LedgerType type_;
    std::optional<reports::DepositLedger> ledger_;
};

// The fields of the record-deposit form as typed.
struct DepositFields {
    QString amount;
    std::optional<QString> customerId;
    QString reference;
    QString bankName;
    QString notes;
    QDate date;
};

class DepositFormController : public QObject {
    Q_OBJECT
public:
    DepositFormController(ProviderContainer& container, reports::LedgerType type, QObject* parent = nullptr);

    reports::LedgerType type() const { return type_; }
    const std::vector<reports::DepositCustomer>& customers() const { return customers_; }
    bool saving() const { return saving_; }
    // The amount field's message; empty when it was read.
    const QString& amountError() const { return amountError_; }

    QCoro::Task<void> loadCustomers();
    // Reads the amount: a positive amount, or the field's message (and false).
    bool check(const DepositFields& fields);
    // Records the deposit; false, with nothing written, when the amount is
    // refused. The saving state ends with the save, failed or not.
    QCoro::Task<bool> save(DepositFields fields);

signals:
    void changed();

private:
    ProviderContainer& container_;
    reports::LedgerType type_;
    std::vector<reports::DepositCustomer> customers_;
    bool saving_ = false;
    QString amountError_;
};

}  // namespace vx
