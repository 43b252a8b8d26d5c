#pragma once

#include "core/providers/provider_container.h"
#include "services/purchasing/expenses.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The state and the actions of the expense types page, without widgets: the
// business's types by name, and their creation, edit and deletion, each of
// which reads the list again.
class ExpenseTypesController : public QObject {
    Q_OBJECT
public:
    explicit ExpenseTypesController(ProviderContainer& container, QObject* parent = nullptr);
    ~ExpenseTypesController() override;

    // True until the first list has arrived.
    bool loading() const { return loading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }
    const std::vector<db::ExpenseType>& types() const { return types_; }

    bool canCreate() const;
    bool canEdit() const;
    bool canDelete() const;

    QCoro::Task<void> load();
    // Creates a type (none given) or edits the given one; a blank name
    // changes nothing and gives false. The list is read again after a write.
    QCoro::Task<bool> save(std::optional<QString> expenseTypeId, purchasing::ExpenseTypeInput input);
    QCoro::Task<void> deleteType(QString expenseTypeId);

signals:
    void changed();

private:
    ProviderContainer& container_;
    std::vector<db::ExpenseType> types_;
    QString error_;
    bool loading_ = true;
};

}  // namespace vx
