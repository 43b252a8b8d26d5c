#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/tables/products_table.h"
#include "services/pos/branch_order_products.h"
#include "services/pos/branch_order_submission.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// A sub-branch's stock request to the main branch, or its return of stock.
enum class BranchOrderFormKind { Request, Return };

// The state and the actions of a branch order form, without widgets: the
// lines collected, the note (the reason of a return) and the busy flag of a
// submission.
class BranchOrderFormController : public QObject {
    Q_OBJECT
public:
    BranchOrderFormController(ProviderContainer& container, BranchOrderFormKind kind, QObject* parent = nullptr);

    ProviderContainer& container() const { return container_; }
    BranchOrderFormKind kind() const { return kind_; }
    bool isReturn() const { return kind_ == BranchOrderFormKind::Return; }

    const std::vector<BranchOrderLine>& lines() const { return lines_; }
    void addLine(BranchOrderLine line);
    void removeLine(int index);
    // The quantity of the lines already listed for the product row.
    qint64 listedQuantity(const QString& productId) const;

    const QString& notes() const { return notes_; }
    void setNotes(const QString& notes);

    std::optional<AppSession> session() const;
    // May the signed-in user place branch orders ("sales.create")?
    bool mayCreate() const;
    // A return form of a session without a branch: there is no branch stock
    // to send back, so the form takes no lines (the service refuses it too).
    bool needsBranch() const;
    bool submitting() const { return submitting_; }
    bool canAddItems() const { return session().has_value() && mayCreate() && !needsBranch(); }
    bool canSubmit() const { return !lines_.empty() && !submitting_ && mayCreate() && !needsBranch(); }

    // Submits the lines at the clock's time (whole seconds). A refusal (the
    // stock, the permission) shows in red and keeps everything; another
    // failure reaches the caller with the busy flag cleared. On success the
    // message bar confirms, the lines and the note are emptied and
    // `submitted` is emitted; gives whether the order was stored.
    QCoro::Task<bool> submit();

signals:
    void linesChanged();
    void notesChanged();
    // The busy flag, the session or the permission changed.
    void stateChanged();
    void submitted();

private:
    ProviderContainer& container_;
    BranchOrderFormKind kind_;
    std::vector<BranchOrderLine> lines_;
    QString notes_;
    bool submitting_ = false;
};

// One opening of the "Add Item" dialog: the products loaded as it opened,
// the selection and the quantity's text.
class BranchOrderItemPicker : public QObject {
    Q_OBJECT
public:
    enum class AddOutcome { Added, Ignored, Refused };

    BranchOrderItemPicker(BranchOrderFormController& form, QObject* parent = nullptr);

    // Loads the products once. A request whose list is empty runs one
    // synchronisation and loads again; a failed load leaves `loading` set.
    QCoro::Task<void> load();
    bool loading() const { return loading_; }
    const std::vector<db::Product>& products() const { return products_; }

    void select(const db::Product& product);
    const std::optional<db::Product>& selected() const { return selected_; }

    const QString& quantityText() const { return quantityText_; }
    // A new text clears the quantity field's message.
    void setQuantityText(const QString& text);
    // Why the quantity's text was refused at the last add(); empty when it was
    // not. The dialog shows it under the field.
    const QString& quantityMessage() const { return quantityMessage_; }

    // Checks the selection and the quantity and, when they pass, adds the
    // line to the form. The quantity is read as every quantity field reads
    // it: a whole number from 1 to 999,999, nothing guessed or cut (a
    // barcode scanned into the field is refused with the field's message,
    // quantityMessage). A refusal of the stock shows its message in red.
    AddOutcome add();

    // "<name> has only <n> in stock. You cannot return <total>."
    static QString returnStockMessage(const QString& name, qint64 available, qint64 total);

signals:
    void productsChanged();
    void selectionChanged();
    void quantityMessageChanged();

private:
    void refuse(const QString& message);

    BranchOrderFormController& form_;
    bool loading_ = true;
    std::vector<db::Product> products_;
    std::optional<db::Product> selected_;
    QString quantityText_ = QStringLiteral("1");
    QString quantityMessage_;
};

}  // namespace vx
