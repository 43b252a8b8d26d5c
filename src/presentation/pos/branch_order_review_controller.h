#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/orders_table.h"
#include "services/kit/money_figure.h"
#include "services/pos/branch_order_lists.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vx {

// The review of one branch order, without widgets: its items with their
// reference prices, the quantities being edited, and the one action that
// applies to the viewer. Every test reads the order as it was opened.
class BranchOrderReviewController : public QObject {
    Q_OBJECT
public:
    // `canCreate`: the viewer holds "sales.create" (needed to cancel).
    BranchOrderReviewController(ProviderContainer& container, db::Order order, bool isMain,
                                std::optional<AppSession> session, bool canCreate, QObject* parent = nullptr);

    enum class Action { None, Approve, Correct, Cancel };

    const db::Order& order() const { return order_; }
    bool isAdministrator() const { return session_ && session_->isAdmin(); }
    bool mayApprove() const;
    bool mayCorrect() const;
    bool mayCancel() const;
    Action action() const;
    bool showsSteppers() const { return isAdministrator() && (mayApprove() || mayCorrect()); }

    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    const std::vector<ReviewItem>& items() const { return items_; }

    // The item's quantity as last read: the stored one until edited, and the
    // last accepted text while the field holds a refused one.
    qint64 quantityOf(const QString& itemId) const;
    bool edited(const QString& itemId) const;
    bool canDecrement(const QString& itemId) const { return quantityOf(itemId) >= 1; }
    bool canIncrement(const QString& itemId) const { return quantityOf(itemId) < kMaxQuantity; }
    void increment(const QString& itemId);
    void decrement(const QString& itemId);
    // A quantity typed into the item's field: a whole number from 0 to
    // 999,999, read as every quantity field reads it. A refused text keeps
    // the last quantity and gives the field's message (quantityMessage); while
    // any field holds one, nothing is approved or corrected.
    void setQuantityText(const QString& itemId, const QString& text);
    // The item field's message; empty when its text was read.
    QString quantityMessage(const QString& itemId) const;
    bool hasQuantityMessages() const { return !problems_.empty(); }
    // The reference price times the quantity; the prices are stored ones,
    // so a figure past Money's range is beyond range.
    kit::MoneyFigure lineAmount(const ReviewItem& item) const;
    // The sum of the lines when at least one reference price is above 0.
    std::optional<kit::MoneyFigure> grandTotal() const;

    // Reads the items; when there are none, synchronises and reads once more.
    QCoro::Task<void> load();

    // The actions: each ends with finished() after the commit. A refusal is
    // shown in the message bar, clears the busy flag and keeps the edits;
    // when the order was changed elsewhere changedElsewhere() follows too.
    // Approval and correction do nothing while a quantity field holds a
    // refused text (its message shows under the field).
    QCoro::Task<void> approve();
    QCoro::Task<void> reject();
    QCoro::Task<void> cancel();
    QCoro::Task<void> saveCorrection();

signals:
    void changed();
    void finished();
    void changedElsewhere();

private:
    QCoro::Task<void> updateStatus(QString status);
    QCoro::Task<void> guarded(std::function<QCoro::Task<void>()> work);
    std::map<QString, qint64> quantities() const;

    ProviderContainer& container_;
    db::Order order_;
    bool isMain_;
    std::optional<AppSession> session_;
    bool canCreate_;
    bool loading_ = true;
    bool busy_ = false;
    std::vector<ReviewItem> items_;
    std::map<QString, qint64> qty_;
    std::map<QString, QString> problems_;  // item id -> the message of its refused text
};

}  // namespace vx
