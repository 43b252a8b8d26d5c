#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "core/utils/number_parsers.h"
#include "services/finance/finance_records.h"
#include "services/finance/finance_registers.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vx {

// Where the department choices stand.
enum class DepartmentChoices { Loading, Failed, Loaded };

// How a press of "Create and add to list" ended.
enum class FinanceSaveOutcome {
    Refused,     // a field missing or refused, or no access: nothing written, the form keeps its values
    Synced,      // stored, and the synchronisation that followed did not fail
    SyncFailed,  // stored and queued; the synchronisation failed
};

// The state and the actions of one finance register's page, without widgets:
// whether the session may use the register, its records and figures, the
// form's status and department choices, and the save of a new record, which
// waits for the synchronisation and reports its outcome.
class FinanceRegisterController : public QObject {
    Q_OBJECT
public:
    // `componentId` outside the catalogue gives the payment requisitions.
    FinanceRegisterController(ProviderContainer& container, const QString& componentId, QObject* parent = nullptr);
    ~FinanceRegisterController() override;

    const finance::FinanceRegister& financeRegister() const { return *register_; }
    // Whether the session's access is known: the name of its business role is read first.
    bool accessKnown() const { return accessKnown_; }
    // Whether the current session may use the register.
    bool allowed() const;
    // True until the first listing has arrived, or its read has failed.
    bool loading() const { return loading_; }
    // Why the last read of the access or the listing failed, in plain words;
    // empty when it did not. The records read before stay.
    const QString& loadError() const { return loadError_; }
    bool saving() const { return saving_; }
    const std::vector<finance::FinanceRecord>& records() const { return listing_.records; }
    const finance::FinanceRegisterFigures& figures() const { return listing_.figures; }
    // The session's currency.
    Fmt fmt() const;

    // The status the next record is stored with.
    const QString& status() const { return status_; }
    // An empty choice sets "Draft".
    void setStatus(const QString& status);

    DepartmentChoices departmentChoices() const { return departmentChoices_; }
    // The business's active departments, by name.
    const std::vector<QString>& departments() const { return departments_; }
    // "No department": the first choice of the department list, stored as no department.
    static QString noDepartmentLabel();

    // The four tiles' values: records, pending approval, this month, audit trail.
    QString totalText() const;
    QString pendingText() const;
    QString thisMonthText() const;
    // A record's "AMOUNT / VALUE": its amount in the session's currency, or
    // its secondary reference when the amount is 0.
    QString valueText(const finance::FinanceRecord& record) const;

    // The amount field read by the amount reader: 0 or more, at most kMaxEnteredAmount.
    static FieldReading<Money> readAmount(const QString& text);
    // The message under the amount field after a refused save; empty otherwise.
    const QString& amountError() const { return amountError_; }

    // Reads the session's access, then the records and figures again; the
    // old ones stay until the new ones arrive. A failure ends the loading
    // state (loadError() says why) and is thrown.
    QCoro::Task<void> load();
    // Reads the department choices; a failure leaves them Failed (a free
    // department text) and is not thrown.
    QCoro::Task<void> loadDepartments();
    // Saves the form's four texts as a new record with the chosen status,
    // waits for the synchronisation and shows its outcome. A failure of the
    // write clears the busy state and is thrown.
    QCoro::Task<FinanceSaveOutcome> save(std::array<QString, 4> values);

    static QString noAccessText();  // "You do not have access to this finance section."
    // "<title> record created and synced"
    QString syncedMessage() const;
    // "Saved locally. Sync failed: " and the error, or "Unknown error".
    static QString syncFailedMessage(const std::optional<QString>& error);

signals:
    // The listing, the access, the choices, the status or the busy state changed.
    void changed();
    // The session changed: the access is to be read again (load()).
    void sessionChanged();
    // A save stored its record: the form is emptied.
    void saved();

private:
    ProviderContainer& container_;
    const finance::FinanceRegister* register_;
    finance::FinanceRegisterListing listing_;
    std::optional<QString> roleName_;
    std::vector<QString> departments_;
    DepartmentChoices departmentChoices_ = DepartmentChoices::Loading;
    QString status_;
    QString amountError_;
    QString loadError_;
    bool accessKnown_ = false;
    bool loading_ = true;
    bool saving_ = false;
};

}  // namespace vx
