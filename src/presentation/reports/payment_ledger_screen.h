#pragma once

// The ledger of one payment channel: the picked days, the channel's total
// and number of entries, and its lines a page at a time, newest first, each
// with its running balance; exported as PDF or CSV.

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/reports/payment_ledger_controller.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace vx {

class ReportPages;

class PrintTarget;

class PaymentLedgerScreen : public QWidget {
    Q_OBJECT
public:
    PaymentLedgerScreen(ProviderContainer& container, reports::PaymentChannel channel, PrintTarget* target = nullptr,
                        QWidget* parent = nullptr);
    ~PaymentLedgerScreen() override;

    PaymentLedgerController* controller() const { return controller_; }
    QToolButton* exportButton() const { return export_; }
    QPushButton* retryButton() const;
    QPushButton* nextButton() const { return next_; }
    QPushButton* previousButton() const { return previous_; }
    QTableView* table() const { return table_; }
    QLabel* totalLabel() const { return total_; }
    QLabel* entriesLabel() const { return entries_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* errorLabel() const;

    void reload();
    void exportPdf();
    void exportCsv();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Every column at least as wide as its heading, the rest of the width
    // shared by the columns' weights.
    void fitColumns();
    void pickDay(bool start);

    ProviderContainer& container_;
    PrintTarget* target_ = nullptr;
    std::unique_ptr<PrintTarget> ownTarget_;
    PaymentLedgerController* controller_ = nullptr;
    QToolButton* export_ = nullptr;
    ReportPages* pages_ = nullptr;
    QWidget* body_ = nullptr;  // the report under its totals, shown once read
    QPushButton* from_ = nullptr;
    QPushButton* to_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* entries_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QStackedWidget* tableStack_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    FiguresNotice figuresNotice_;
};

}  // namespace vx
