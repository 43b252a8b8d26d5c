/*
 * Pairs a record page with a form dialog, both working on the same kind of controller. The page
 * holds its RecordsController as a plain pointer, while the dialog is given one by reference and
 * watches it through a QPointer. Opening the dialog, deleting and submitting are coroutines, so
 * objects they use may be gone when they resume.
 */
#pragma once

// The records page of one record type (batches, requisitions or daily
// production records), searched by reference and product, and the dialog
// that creates a record.

#include "presentation/manufacturing/manufacturing_elements.h"
#include "presentation/manufacturing/manufacturing_page.h"
#include "presentation/manufacturing/manufacturing_page_controllers.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace vx {
class BusyButton;
class ChoiceBox;
class FieldError;
}  // namespace vx

namespace vx::mfg {

class RecordsScreen : public ManufacturingPage {
    Q_OBJECT
public:
    RecordsScreen(ProviderContainer& container, const QString& recordType, QWidget* parent = nullptr);

    RecordsController* controller() const { return controller_; }
    PageHeader* header() const { return header_; }
    QTableView* table() const { return table_; }
    PaginationBar* pagination() const { return pagination_; }
    // Reads what the dialog offers, then opens it (none without a session).
    QCoro::Task<void> openDialog();
    QCoro::Task<void> deleteSelected();

private:
    void refresh();

    RecordsController* controller_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* list_ = nullptr;
    QTableView* table_ = nullptr;
    LinesModel* model_ = nullptr;
    QPushButton* delete_ = nullptr;
    PaginationBar* pagination_ = nullptr;
};

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    // No RecordDialogData member is kept, so whatever the dialog needs from data later has to be
    // taken over during construction.
    RecordDialog(RecordsController& controller, const RecordDialogData& data, QWidget* parent);

    QLineEdit* referenceField() const { return reference_; }
    QLineEdit* quantityField() const { return quantity_; }
    ChoiceBox* unitChoice() const { return unit_; }
    ChoiceBox* assigneeChoice() const { return assignee_; }
    ChoiceBox* statusChoice() const { return status_; }
    void setExpiry(const QDate& day);
    QCoro::Task<void> submit();

private:
    // Turns null by itself when the controller is destroyed while the dialog still exists. Test it
    // before use, and again after each co_await in a coroutine of the dialog.
    QPointer<RecordsController> controller_;
    RecordKind kind_;
    QLineEdit* reference_ = nullptr;
    ChoiceBox* product_ = nullptr;
    QPushButton* expiryTile_ = nullptr;
    // Stays empty until a day is set, so a missing expiry day is distinct from any QDate value.
    std::optional<QDate> expiry_;
    QLineEdit* quantity_ = nullptr;
    ChoiceBox* unit_ = nullptr;
    ChoiceBox* assignee_ = nullptr;
    ChoiceBox* status_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    FieldError* referenceError_ = nullptr;
    FieldError* quantityError_ = nullptr;
    QLabel* saving_ = nullptr;
    BusyButton* save_ = nullptr;
};

}  // namespace vx::mfg
