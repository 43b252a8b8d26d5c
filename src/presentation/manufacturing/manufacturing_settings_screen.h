#pragma once

// The manufacturing settings page: the default unit of new records, whether
// a record needs a team member, and the flag for automatic stock movement,
// each saved as soon as it changes.

#include "presentation/manufacturing/manufacturing_page.h"
#include "presentation/manufacturing/manufacturing_page_controllers.h"

#include <QCoroTask>
#include <QWidget>

class QCheckBox;
class QLabel;
class QStackedWidget;

namespace vx {
class ChoiceBox;
}

namespace vx::mfg {

class SettingsScreen : public ManufacturingPage {
    Q_OBJECT
public:
    explicit SettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    SettingsController* controller() const { return controller_; }
    ChoiceBox* unitChoice() const { return unit_; }
    QCheckBox* assignmentSwitch() const { return assignment_; }
    QCheckBox* stockSwitch() const { return stock_; }

private:
    void refresh();
    QCoro::Task<void> save(QString key, QString value);

    SettingsController* controller_ = nullptr;
    ChoiceBox* unit_ = nullptr;
    QCheckBox* assignment_ = nullptr;
    QCheckBox* stock_ = nullptr;
};

}  // namespace vx::mfg
