#pragma once

#include "core/providers/provider_container.h"
#include "presentation/finance/ledger_sheet_actions.h"
#include "presentation/finance/transactions_controller.h"
#include "presentation/kit/app/windowed_table_model.h"
#include "presentation/kit/widgets/money_figures.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vx {

class PagedTable;
class PrintTarget;

// The ledger's lines of the filter, in columns "TYPE", "DOC NO.",
// "CUSTOMER", "BRANCH", "CASHIER", "PAYMENT MODE", "AMOUNT", "DISCOUNT",
// "DATE" and the actions (View and the line's menu).
class TransactionsTableModel : public WindowedTableModel {
    Q_OBJECT
public:
    enum Column {
        TypeColumn,
        DocColumn,
        CustomerColumn,
        BranchColumn,
        CashierColumn,
        PaymentColumn,
        AmountColumn,
        DiscountColumn,
        DateColumn,
        ActionsColumn,
        ColumnCount
    };

    explicit TransactionsTableModel(TransactionsController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TransactionsController& controller_;
};

// The colour of a payment method's badge: green "cash", purple "mobile
// money", blue "bank" (in any letter case, compared whole); grey for any other.
QColor paymentMethodColor(const QString& method);

// The transactions ledger: totals over every line of the filter, a search,
// a date range, pages, the export of every filtered line, and each line's
// View, Print and, for a session that may, its corrections, handed to
// `actions` (none: the entries show, and choosing them does nothing).
class TransactionsScreen : public QWidget {
    Q_OBJECT
public:
    // Without a target, PDFs go to the system's print dialog.
    explicit TransactionsScreen(ProviderContainer& container, LedgerEntryActions* actions = nullptr,
                                PrintTarget* target = nullptr, QWidget* parent = nullptr);
    ~TransactionsScreen() override;

    TransactionsController& controller() const { return *controller_; }
    PagedTable* table() const { return table_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* fromButton() const { return from_; }
    QPushButton* toButton() const { return to_; }
    QToolButton* clearDatesButton() const { return clearDates_; }
    QToolButton* exportButton() const { return export_; }
    QLabel* countLabel() const { return count_; }
    QLabel* message() const { return message_; }
    QLabel* noRecords() const { return none_; }
    QWidget* totalsRow() const { return totalsRow_; }
    // Why the totals could not be read, in their place.
    QLabel* totalsMessage() const { return totalsMessage_; }
    QWidget* currentState() const;
    // The chips' labels and values, in order.
    std::vector<std::pair<QString, QString>> chipTexts() const;

    // The row of the page at `pageRow` in the whole filtered list.
    int shownRowOf(int pageRow) const;
    // What the line at `row` of the filtered list offers, built afresh.
    QMenu* actionMenu(int row);
    // Opens the line: its detail sheet, or the invoice or quotation's page.
    QDialog* view(int row);
    QCoro::Task<void> print(int row);
    QCoro::Task<void> exportCsv();
    QCoro::Task<void> exportPdf();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void arrange();
    void chooseDate(bool from);

    ProviderContainer& container_;
    NoLedgerEntryActions noActions_;
    LedgerEntryActions* actions_ = nullptr;
    std::unique_ptr<PrintTarget> ownTarget_;
    PrintTarget* target_ = nullptr;
    TransactionsController* controller_ = nullptr;
    TransactionsTableModel* model_ = nullptr;
    FiguresNotice figuresNotice_;
    QToolButton* export_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* from_ = nullptr;
    QPushButton* to_ = nullptr;
    QToolButton* clearDates_ = nullptr;
    QWidget* totalsRow_ = nullptr;
    QLabel* totalsMessage_ = nullptr;
    QGridLayout* chipGrid_ = nullptr;
    QGridLayout* filterGrid_ = nullptr;
    int chipsPerRow_ = 0;
    int filtersWrapped_ = -1;
    std::vector<std::pair<QLabel*, QLabel*>> chips_;  // value, label
    QLabel* count_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    PagedTable* table_ = nullptr;
    QWidget* loadingBox_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* none_ = nullptr;
};

}  // namespace vx
