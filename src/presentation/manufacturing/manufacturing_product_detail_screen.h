#pragma once

// The product detail: one finished product with its bill of materials (the
// raw materials' lines and the cost items' lines on two tabs), the stock of
// each component against what the bags of the order need, the material cost,
// and the dialogs that add a line and change a line's quantity.

#include "core/utils/formatters.h"
#include "presentation/manufacturing/manufacturing_elements.h"
#include "presentation/manufacturing/manufacturing_page.h"
#include "presentation/manufacturing/manufacturing_page_controllers.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace vx {
class BusyButton;
class ChoiceBox;
class FieldError;
}  // namespace vx

namespace vx::mfg {

class ProductDetailPage : public ManufacturingPage {
    Q_OBJECT
public:
    ProductDetailPage(ProviderContainer& container, const QString& productId, const std::optional<QString>& orderId,
                      QWidget* parent = nullptr);

    ProductDetailController* controller() const { return controller_; }
    QPushButton* backButton() const { return back_; }
    QTableView* table() const { return table_; }
    QString metricText(const QString& label) const;
    class ComponentDialog* openComponentDialog();
    class MiscellaneousDialog* openMiscellaneousDialog();
    class LineQuantityDialog* openQuantityDialog();
    QCoro::Task<void> removeSelected();

signals:
    void closeRequested();

private:
    void refresh();
    std::optional<BomLineView> selectedLine() const;

    ProductDetailController* controller_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* code_ = nullptr;
    QPushButton* bags_ = nullptr;
    QWidget* metrics_ = nullptr;
    QPushButton* materialsTab_ = nullptr;
    QPushButton* miscellaneousTab_ = nullptr;
    QLabel* sectionTitle_ = nullptr;
    QLabel* sectionText_ = nullptr;
    QPushButton* add_ = nullptr;
    QWidget* emptyMaterials_ = nullptr;
    QWidget* emptyMiscellaneous_ = nullptr;
    QWidget* list_ = nullptr;
    QTableView* table_ = nullptr;
    LinesModel* model_ = nullptr;
    PaginationBar* pagination_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
    std::vector<BomLineView> shown_;
};

// "Add Component": an existing raw material or a new one, its quantity per
// finished unit, unit and unit price.
class ComponentDialog : public QDialog {
    Q_OBJECT
public:
    ComponentDialog(ProductDetailController& controller, const Fmt& fmt, QWidget* parent);

    ChoiceBox* materialChoice() const { return material_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* priceField() const { return price_; }
    QCoro::Task<void> submit();

private:
    void choiceChanged();

    QPointer<ProductDetailController> controller_;
    std::vector<db::Product> materials_;
    ChoiceBox* material_ = nullptr;
    QWidget* nameBlock_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    ChoiceBox* unit_ = nullptr;
    QLineEdit* price_ = nullptr;
    FieldError* nameError_ = nullptr;
    FieldError* quantityError_ = nullptr;
    FieldError* priceError_ = nullptr;
    QLabel* saving_ = nullptr;
    BusyButton* add_ = nullptr;
};

// "Add Miscellaneous Item": a cost item of its own, its quantity, unit and cost.
class MiscellaneousDialog : public QDialog {
    Q_OBJECT
public:
    MiscellaneousDialog(ProductDetailController& controller, const Fmt& fmt, QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* costField() const { return cost_; }
    QCoro::Task<void> submit();

private:
    QPointer<ProductDetailController> controller_;
    QLineEdit* name_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    ChoiceBox* unit_ = nullptr;
    QLineEdit* cost_ = nullptr;
    FieldError* nameError_ = nullptr;
    FieldError* quantityError_ = nullptr;
    FieldError* costError_ = nullptr;
    QLabel* saving_ = nullptr;
    BusyButton* add_ = nullptr;
};

// "Change bill quantity": the line's quantity per finished unit, prefilled in full.
class LineQuantityDialog : public QDialog {
    Q_OBJECT
public:
    LineQuantityDialog(ProductDetailController& controller, const BomLineView& line, QWidget* parent);

    QLineEdit* quantityField() const { return quantity_; }
    QCoro::Task<void> submit();

private:
    QPointer<ProductDetailController> controller_;
    QString lineId_;
    QLineEdit* quantity_ = nullptr;
    FieldError* quantityError_ = nullptr;
    QLabel* saving_ = nullptr;
    BusyButton* update_ = nullptr;
};

}  // namespace vx::mfg
