#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/sales/quotations_controller.h"

#include <QAbstractTableModel>
#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;

namespace vx {

class DetailPageStack;
class PrintTarget;

// The lines of the shown quotation: description, quantity, unit price, total.
class QuotationItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    QuotationItemsModel(QuotationDetailController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QuotationDetailController& controller_;
};

// One quotation, read-only: its header, customer, lines, total and notes; the
// status changes in the "Update Status" dialog, and "Print Quotation" hands the
// shown quotation to whoever prints it.
class QuotationDetailScreen : public QWidget {
    Q_OBJECT
public:
    // Prints through `target` when given, otherwise through the system's
    // print dialog over the screen.
    QuotationDetailScreen(ProviderContainer& container, QString quotationId, PrintTarget* target = nullptr,
          QWidget* parent = nullptr);
    ~QuotationDetailScreen() override;

    QuotationDetailController& controller() const { return *controller_; }
    QLabel* title() const { return title_; }
    QLabel* message() const;
    QPushButton* printButton() const { return print_; }
    QPushButton* statusButton() const { return statusButton_; }
    QPushButton* bottomPrintButton() const { return bottomPrint_; }
    QLabel* statusPill() const { return status_; }
    QLabel* validUntilLabel() const { return validUntil_; }
    QFrame* customerCard() const { return customerCard_; }
    QTableView* itemsView() const { return items_; }
    QLabel* totalLabel() const { return total_; }

    // The "Update Status" dialog (window-modal, deleted when closed): the five
    // statuses as radio buttons, "Cancel" and "Save"; "Save" writes the chosen
    // status and closes the dialog, which stays open on a failure.
    QDialog* openStatusDialog();

    // Prints the quotation through the print dialog (nothing without a
    // session); a failure is shown in the message bar. Run on printRequested.
    QCoro::Task<void> printDocument(sales::QuotationDetail detail);

signals:
    // "Print" or "Print Quotation" on a loaded quotation.
    void printRequested(const vx::sales::QuotationDetail& detail);

private:
    void refresh();
    void requestPrint();

    ProviderContainer& container_;
    std::shared_ptr<PrintTarget> printTarget_;
    QuotationDetailController* controller_ = nullptr;
    QuotationItemsModel* model_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* print_ = nullptr;
    DetailPageStack* stack_ = nullptr;
    QLabel* number_ = nullptr;
    QLabel* issued_ = nullptr;
    QLabel* validUntil_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* headerTotal_ = nullptr;
    QFrame* customerCard_ = nullptr;
    QLabel* avatar_ = nullptr;
    QLabel* customerName_ = nullptr;
    QLabel* customerPhone_ = nullptr;
    QTableView* items_ = nullptr;
    QLabel* noItems_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* subtotal_ = nullptr;
    QLabel* discount_ = nullptr;
    std::vector<QLabel*> discountLines_;  // captions and figures of the subtotal and the discount
    QFrame* notesCard_ = nullptr;
    QLabel* notes_ = nullptr;
    QPushButton* statusButton_ = nullptr;
    QPushButton* bottomPrint_ = nullptr;
};

}  // namespace vx
