#pragma once

#include "core/providers/provider_container.h"
#include "presentation/finance/finance_register_controller.h"
#include "presentation/kit/widgets/money_figures.h"

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>

#include <array>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vx {

class BusyButton;
class ChoiceBox;
class FieldError;

// A register's records: reference, description, owner, status, amount or value.
class FinanceRecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ReferenceColumn, DescriptionColumn, OwnerColumn, StatusColumn, ValueColumn, ColumnCount };

    explicit FinanceRecordsModel(FinanceRegisterController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    FinanceRegisterController& controller_;
};

// One finance register's page: its header, four figures, its workflow, the
// form that creates a record and the list of its records. A session that may
// not use the register sees only "You do not have access to this finance section.".
class FinanceRegisterScreen : public QWidget {
    Q_OBJECT
public:
    FinanceRegisterScreen(ProviderContainer& container, const QString& componentId, QWidget* parent = nullptr);
    ~FinanceRegisterScreen() override;

    FinanceRegisterController& controller() const { return *controller_; }
    // The page shown: loading, the refusal, or the register.
    QWidget* currentPage() const;
    QLabel* refusalLabel() const { return refusal_; }
    QWidget* content() const { return content_; }
    // The four fields' editors in label order (for the department, its free
    // text, used when the departments could not be read).
    const std::array<QLineEdit*, 4>& fieldEditors() const { return editors_; }
    // The department list; none for a register without a department field.
    ChoiceBox* departmentChoice() const { return department_; }
    QLabel* departmentNote() const { return departmentNote_; }
    ChoiceBox* statusChoice() const { return status_; }
    FieldError* amountError() const { return amountError_; }
    QPushButton* saveButton() const;
    QPushButton* reportsButton() const { return reports_; }
    // The tiles' value labels: records, pending, this month, audit trail.
    const std::array<QLabel*, 4>& metricValues() const { return metricValues_; }
    int metricColumns() const { return metricColumns_; }
    bool isSideBySide() const { return sideBySide_; }
    QTableView* table() const { return table_; }
    QLabel* emptyMessage() const { return empty_; }
    // What the list shows when its records could not be read.
    QLabel* listErrorMessage() const { return listError_; }
    QStackedWidget* listStack() const { return listStack_; }

    // Saves the form as it stands.
    QCoro::Task<void> save();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildContent();
    QWidget* buildForm(QWidget* parent);
    void refresh();
    void refreshDepartments();
    void clearForm();
    void arrange();
    void load();
    int windowWidth() const;

    ProviderContainer& container_;
    FinanceRegisterController* controller_ = nullptr;
    FinanceRecordsModel* model_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    QLabel* refusal_ = nullptr;
    QWidget* content_ = nullptr;
    QGridLayout* metrics_ = nullptr;
    QList<QWidget*> metricTiles_;
    std::array<QLabel*, 4> metricValues_{};
    QBoxLayout* workArea_ = nullptr;
    std::array<QLineEdit*, 4> editors_{};
    ChoiceBox* department_ = nullptr;
    QLabel* departmentNote_ = nullptr;
    QStackedWidget* departmentStack_ = nullptr;
    ChoiceBox* status_ = nullptr;
    FieldError* amountError_ = nullptr;
    BusyButton* save_ = nullptr;
    QPushButton* reports_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* listLoading_ = nullptr;
    QLabel* listError_ = nullptr;
    FiguresNotice figuresNotice_;
    int metricColumns_ = 0;
    bool sideBySide_ = false;
};

}  // namespace vx
