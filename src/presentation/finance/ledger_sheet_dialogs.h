#pragma once

// The detail sheets of a ledger line, opened over the transactions screen:
// - the receipt sheet of a line that carries a transaction: its number, its
//   date as stored, the customer, the label and amount, the payment method,
//   the invoice it names (opened by a tap when the id is well formed) and
//   the narration, "Amount Received" (or "Amount Spent" for an expense), and
//   "Edit" / "Delete" for a session that may;
// - the sheet of a point-of-sale line: the order's items as read when it
//   opens (or why they could not be read), its subtotal, the order's discount
//   and the total, and "Edit Order" / "Delete Order" for a session that may;
// - the sheet of any other line without a page of its own (a return order):
//   the line's fields and its amount.
// The corrections go to the screen's LedgerEntryActions once the sheet is closed.

#include "core/utils/formatters.h"
#include "presentation/finance/ledger_sheet_actions.h"
#include "services/finance/ledger_entry.h"
#include "services/finance/ledger_query.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vx {

// Whether an id read from a stored row may be used to open a page: 1 to 64
// letters, digits, "-" or "_".
bool isWellFormedRecordId(const QString& id);

struct LedgerSheetRights {
    bool canEdit = false;
    bool canDelete = false;
};

class ReceiptSheet : public QDialog {
    Q_OBJECT
public:
    // `entry` must carry a transaction; `openInvoice` opens an invoice's page by its id.
    ReceiptSheet(const finance::LedgerEntry& entry, const Fmt& fmt, LedgerSheetRights rights,
                 LedgerEntryActions& actions, std::function<void(QString)> openInvoice, QWidget* parent);

    QPushButton* editButton() const { return edit_; }      // null without the edit right
    QPushButton* deleteButton() const { return delete_; }  // null without the delete right
    QPushButton* closeButton() const { return close_; }
    QPushButton* invoiceButton() const { return invoice_; }  // null without a well-formed invoice id
    // The detail rows shown, label and value, in order.
    const std::vector<std::pair<QString, QString>>& details() const { return details_; }
    QLabel* amountCaption() const { return amountCaption_; }

private:
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* invoice_ = nullptr;
    QLabel* amountCaption_ = nullptr;
    std::vector<std::pair<QString, QString>> details_;
};

class PosSheet : public QDialog {
    Q_OBJECT
public:
    PosSheet(const finance::LedgerEntry& entry, const Fmt& fmt, LedgerSheetRights rights, LedgerEntryActions& actions,
             std::function<QCoro::Task<finance::PosOrderDetail>()> read, QWidget* parent);

    // Shows the order and items read (also called by the read when it ends).
    void showDetail(const finance::PosOrderDetail& detail);
    // Shows why the order and its items could not be read, in place of the
    // items (never as a sale without items).
    void showReadFailure(const QString& message);
    // The read of the order and its items, started when the sheet opens.
    QCoro::Task<void> load();

    QPushButton* editButton() const { return edit_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* closeButton() const { return close_; }
    QTableWidget* items() const { return items_; }
    QLabel* noItems() const { return noItems_; }
    QLabel* totalLabel() const { return total_; }
    QLabel* headerTotal() const { return headerTotal_; }
    QLabel* headerDiscount() const { return headerDiscount_; }
    QLabel* subtotalLabel() const { return subtotal_; }

private:
    finance::LedgerEntry entry_;
    Fmt fmt_;
    std::function<QCoro::Task<finance::PosOrderDetail>()> read_;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
    QTableWidget* items_ = nullptr;
    QLabel* noItems_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* subtotal_ = nullptr;
    QLabel* discount_ = nullptr;
    QWidget* totals_ = nullptr;
    QLabel* headerTotal_ = nullptr;
    QLabel* headerDiscount_ = nullptr;
};

// The fields of a line that has no other view (a return order without a transaction).
class EntrySheet : public QDialog {
    Q_OBJECT
public:
    EntrySheet(const finance::LedgerEntry& entry, const Fmt& fmt, QWidget* parent);
    const std::vector<std::pair<QString, QString>>& details() const { return details_; }

private:
    std::vector<std::pair<QString, QString>> details_;
};

}  // namespace vx
