#pragma once

// The dialogs of a manufacturing order: the creation of an order (its form
// over OrderFormController) and the next activity of an order.

#include "core/providers/provider_container.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "presentation/manufacturing/order_form_controller.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vx {

class BusyButton;
class ChoiceBox;
class FieldError;

// The form of a new order of one operation type. Its choices are read before
// it opens (openOrderDialog). "Save" checks the fields, creates the order
// and, for an order saved as "done", completes it; the completion's message
// goes to the window's message bar.
class OrderDialog : public QDialog {
    Q_OBJECT
public:
    OrderDialog(ProviderContainer& container, std::unique_ptr<OrderFormController> form, QWidget* parent = nullptr);
    ~OrderDialog() override;

    OrderFormController& form() const { return *form_; }
    OrderFormTexts texts() const;
    // Checks the fields; when they pass, saves.
    QCoro::Task<void> save();

    QLineEdit* referenceField() const { return reference_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* durationField() const { return duration_; }
    QLineEdit* sourceField() const { return source_; }
    ChoiceBox* productChoice() const { return product_; }
    ChoiceBox* sourceOrderChoice() const { return sourceOrder_; }
    ChoiceBox* statusChoice() const { return status_; }
    QPushButton* saveButton() const;
    // The message under the field; empty when none shows.
    QString messageOf(OrderFormController::Field field) const;

signals:
    void saved(const QString& orderId);

private:
    void setSaving(bool saving);
    void showMessages(const std::map<OrderFormController::Field, QString>& messages);
    void refreshChoices();

    ProviderContainer& container_;
    std::unique_ptr<OrderFormController> form_;
    QLineEdit* reference_ = nullptr;
    ChoiceBox* product_ = nullptr;
    ChoiceBox* sourceOrder_ = nullptr;
    ChoiceBox* lot_ = nullptr;
    ChoiceBox* scrapTarget_ = nullptr;
    QWidget* sourceOrderRow_ = nullptr;
    QWidget* lotRow_ = nullptr;
    QLineEdit* sourceLocation_ = nullptr;
    QLineEdit* destinationLocation_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* duration_ = nullptr;
    ChoiceBox* durationUnit_ = nullptr;
    QPlainTextEdit* nextActivity_ = nullptr;
    QLineEdit* source_ = nullptr;
    ChoiceBox* componentStatus_ = nullptr;
    ChoiceBox* status_ = nullptr;
    ChoiceBox* assignee_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    std::map<OrderFormController::Field, FieldError*> errors_;
    QPushButton* cancel_ = nullptr;
    BusyButton* save_ = nullptr;
    bool saving_ = false;
};

// Opens the dialog for a new order of the type over `page`, after reading
// what it offers; without a finished product it says "Add a finished product
// before creating an order." and opens nothing. `onSaved` runs after a save.
QCoro::Task<void> openOrderDialog(ProviderContainer& container, QWidget* page, const QString& operationType,
                                  std::vector<db::Product> finished, std::function<void()> onSaved = {});

// "Next Activity • <reference>": the text of what is to be done next, saved
// with "Save activity" (which reads "Saving..." while it saves).
class NextActivityDialog : public QDialog {
    Q_OBJECT
public:
    // `save` writes the text; the dialog closes when it has.
    NextActivityDialog(const QString& reference, const QString& current,
                       std::function<QCoro::Task<void>(QString)> write, QWidget* parent = nullptr);

    QPlainTextEdit* textField() const { return text_; }
    QPushButton* saveButton() const;
    QCoro::Task<void> save();

private:
    void setSaving(bool saving);

    std::function<QCoro::Task<void>(QString)> save_;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* cancel_ = nullptr;
    BusyButton* saveButton_ = nullptr;
    bool saving_ = false;
};

// "Change number of bags": the number of bags of an order (one bag is one
// finished unit), prefilled in full; "Recalculate", or Enter in the field,
// checks it (a finite number above zero) and changes the order through the
// stock engine, which rebalances an applied order's stock at once. The
// outcome goes to the window's message bar.
class BagQuantityDialog : public QDialog {
    Q_OBJECT
public:
    BagQuantityDialog(ProviderContainer& container, const db::ManufacturingOrder& order, QWidget* parent = nullptr);

    QLineEdit* bagsField() const { return bags_; }
    QPushButton* recalculateButton() const;
    QString message() const;
    QCoro::Task<void> recalculate();

private:
    void setSaving(bool saving);

    ProviderContainer& container_;
    QString orderId_;
    QLineEdit* bags_ = nullptr;
    FieldError* error_ = nullptr;
    QPushButton* cancel_ = nullptr;
    BusyButton* recalculate_ = nullptr;
    bool saving_ = false;
};

}  // namespace vx
