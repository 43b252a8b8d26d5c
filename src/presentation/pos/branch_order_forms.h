#pragma once

#include "core/providers/provider_container.h"
#include "presentation/pos/branch_order_form_controller.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vx {

class FieldError;
class ProductSearchField;

class BusyButton;

// The lines of a branch order form: product, quantity and a remove cell.
class BranchOrderLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ProductColumn, QuantityColumn, RemoveColumn, ColumnCount };

    explicit BranchOrderLinesModel(BranchOrderFormController& form, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    BranchOrderFormController& form_;
};

// The "Add Item" dialog of a request, or "Add Return Item" of a return: picks
// a product and a quantity and adds the line to the form.
class BranchOrderItemDialog : public QDialog {
    Q_OBJECT
public:
    BranchOrderItemDialog(BranchOrderFormController& form, QWidget* parent = nullptr);

    BranchOrderItemPicker& picker() const { return *picker_; }
    ProductSearchField* searchField() const { return search_; }
    QLineEdit* quantityField() const { return quantity_; }
    FieldError* quantityError() const { return quantityError_; }
    QPushButton* addButton() const { return add_; }

    // Loads the products (once, as the dialog opens).
    void startLoading();

private:
    void refreshProducts();
    void refreshSelection();
    void addLine();

    BranchOrderFormController& form_;
    BranchOrderItemPicker* picker_ = nullptr;
    QStackedWidget* productArea_ = nullptr;
    QLabel* emptyText_ = nullptr;
    ProductSearchField* search_ = nullptr;
    QWidget* selectionBox_ = nullptr;
    QLabel* selectionIcon_ = nullptr;
    QLabel* selectionText_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    FieldError* quantityError_ = nullptr;
    QPushButton* add_ = nullptr;
};

// What the request and return forms share: the lines, the note, the submit
// button, the permission notice.
class BranchOrderFormBase : public QWidget {
    Q_OBJECT
public:
    BranchOrderFormController& controller() const { return *controller_; }
    QPushButton* addItemButton() const { return addItem_; }
    QPushButton* submitButton() const;
    QPlainTextEdit* notesField() const { return notes_; }
    QTableView* linesView() const { return lines_; }
    // The open item dialog, if any.
    BranchOrderItemDialog* itemDialog() const { return dialog_; }

    // Opens the item dialog (the "Add Item" button).
    void openItemDialog();
    void submit();

signals:
    void submitted();

protected:
    BranchOrderFormBase(ProviderContainer& container, BranchOrderFormKind kind, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    BranchOrderFormController* controller_ = nullptr;
    BranchOrderLinesModel* model_ = nullptr;
    QTableView* lines_ = nullptr;
    QLabel* permissionNotice_ = nullptr;
    QPushButton* addItem_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    BusyButton* submit_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QPointer<BranchOrderItemDialog> dialog_;
};

// A sub-branch's request of stock from the main branch.
class NewBranchOrderForm : public BranchOrderFormBase {
    Q_OBJECT
public:
    explicit NewBranchOrderForm(ProviderContainer& container, QWidget* parent = nullptr);
};

// A sub-branch's return of stock to the main branch.
class BranchReturnForm : public BranchOrderFormBase {
    Q_OBJECT
public:
    explicit BranchReturnForm(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace vx
