#pragma once

#include "core/providers/provider_container.h"
#include "services/finance/finance_registers.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The hub's register grid for a window width: 0 below 600 (a column of rows),
// 4 columns above 1200, 3 above 900, else 2.
int financeHubColumns(int windowWidth);

// The state of the finance hub, without widgets: the registers the session
// may use, in catalogue order, following the session; and the choice of one.
class FinanceHubController : public QObject {
    Q_OBJECT
public:
    explicit FinanceHubController(ProviderContainer& container, QObject* parent = nullptr);

    // The registers shown; none without a session.
    std::vector<finance::FinanceRegister> visibleRegisters() const;
    // Reads the name of the session's business role, which may open petty
    // cash; called when the hub opens and again when the session changes.
    QCoro::Task<void> load();
    // Replaces the current page with the register's page.
    void open(const QString& registerId);

signals:
    void changed();
    // The session changed: the role's name is to be read again (load()).
    void sessionChanged();

private:
    ProviderContainer& container_;
    std::optional<QString> roleName_;
};

}  // namespace vx
