#pragma once

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "services/admin/departments.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <vector>

namespace vx {

// The state and the actions of the departments screen, without widgets: the
// session's users and departments as they change, grouped and searched, and
// the writes of its dialogs (the time of a write from the clock).
class DepartmentsController : public QObject {
    Q_OBJECT
public:
    explicit DepartmentsController(ProviderContainer& container, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }

    const std::vector<db::User>& users() const { return lists_.users; }
    // The groups the search leaves, in order.
    const std::vector<admin::DepartmentGroup>& shownGroups() const { return shown_; }
    // Over every group and user, whatever the search.
    int departmentCount() const { return departments_; }
    int userCount() const { return int(lists_.users.size()); }
    // The user with that id, or none.
    std::optional<db::User> user(const QString& userId) const;

    const QString& search() const { return search_; }
    void setSearch(const QString& text);

    // True when a department was stored.
    QCoro::Task<bool> createDepartment(QString name);
    QCoro::Task<void> place(QString userId, admin::DepartmentPlacement placement);
    QCoro::Task<void> removeFromDepartment(QString userId);

signals:
    void changed();

private:
    void watch();
    void regroup();

    ProviderContainer& container_;
    db::QueryWatch watch_;
    admin::DepartmentLists lists_;
    std::vector<admin::DepartmentGroup> groups_;
    std::vector<admin::DepartmentGroup> shown_;
    int departments_ = 0;
    QString search_;
    QString error_;
    bool loading_ = true;
};

}  // namespace vx
