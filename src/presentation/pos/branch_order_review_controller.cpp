/*
 * Keeps an order as it was opened, the quantities edited for it and the checks on what the viewer
 * may do, and runs the writes. load() fills the items and seeds the quantities, the steppers and
 * typed texts then change them, and approve(), reject(), cancel() and saveCorrection() send them
 * to a service through guarded(). That method sets the busy flag and turns the outcome into
 * signals. The order's status is not updated here after a write.
 */
#include "presentation/pos/branch_order_review_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/app/window_messages.h"
#include "services/pos/branch_order_review.h"
#include "services/pos/order_correction.h"
#include "services/sync/sync_notifier.h"

#include <QPointer>

#include <typeinfo>
#include <utility>

namespace vx {

BranchOrderReviewController::BranchOrderReviewController(ProviderContainer& container, db::Order order, bool isMain,
                                                         std::optional<AppSession> session, bool canCreate,
                                                         QObject* parent)
    : QObject(parent),
      container_(container),
      order_(std::move(order)),
      isMain_(isMain),
      session_(std::move(session)),
      canCreate_(canCreate) {}

bool BranchOrderReviewController::mayApprove() const {
    return order_.status == QLatin1String("pending") && isMain_ && session_ && session_->isManager();
}

bool BranchOrderReviewController::mayCorrect() const {
    return order_.status == QLatin1String("completed") && isMain_ && isAdministrator();
}

// Only the user who placed the order may cancel it, so an order without a user id can't be
// cancelled from here.
bool BranchOrderReviewController::mayCancel() const {
    return order_.status == QLatin1String("pending") && !isMain_ && session_ && canCreate_ && order_.userId &&
           *order_.userId == session_->userId;
}

// The three tests exclude each other: approval needs a pending order on the main side, correction
// a completed one there, and cancelling a pending one on the other side.
BranchOrderReviewController::Action BranchOrderReviewController::action() const {
    if (mayApprove()) return Action::Approve;
    if (mayCorrect()) return Action::Correct;
    if (mayCancel()) return Action::Cancel;
    return Action::None;
}

// An id found neither among the edits nor among the items gives 0, which canDecrement() then
// refuses.
qint64 BranchOrderReviewController::quantityOf(const QString& itemId) const {
    const auto found = qty_.find(itemId);
    if (found != qty_.end()) return found->second;
    for (const ReviewItem& i : items_) {
        if (i.item.id == itemId) return i.item.quantity;
    }
    return 0;
}

bool BranchOrderReviewController::edited(const QString& itemId) const {
    for (const ReviewItem& i : items_) {
        // Compares with the stored quantity, so stepping 5 up to 6 and back to 5 counts as not
        // edited.
        if (i.item.id == itemId) return quantityOf(itemId) != i.item.quantity;
    }
    return false;
}

void BranchOrderReviewController::increment(const QString& itemId) {
    if (!showsSteppers() || busy_ || !canIncrement(itemId)) return;
    // Steps from the last accepted quantity, not from the text in the field: with 12 accepted and
    // the field then emptied, one step gives 13 and drops the field's message.
    qty_[itemId] = quantityOf(itemId) + 1;
    problems_.erase(itemId);
    emit changed();
}

void BranchOrderReviewController::decrement(const QString& itemId) {
    if (!showsSteppers() || busy_ || !canDecrement(itemId)) return;
    qty_[itemId] = quantityOf(itemId) - 1;
    problems_.erase(itemId);
    emit changed();
}

void BranchOrderReviewController::setQuantityText(const QString& itemId, const QString& text) {
    if (!showsSteppers() || busy_) return;
    // The field is required, so an empty text is refused and not taken as 0. A refusal leaves qty_
    // alone, and the amounts go on using the last accepted quantity.
    const FieldReading<qint64> reading = readQuantityField(text, QuantityRules{.required = true, .minimum = 0});
    if (reading) {
        qty_[itemId] = *reading.value;
        problems_.erase(itemId);
    } else {
        problems_[itemId] = reading.message;
    }
    emit changed();
}

QString BranchOrderReviewController::quantityMessage(const QString& itemId) const {
    const auto found = problems_.find(itemId);
    return found == problems_.end() ? QString() : found->second;
}

kit::MoneyFigure BranchOrderReviewController::lineAmount(const ReviewItem& item) const {
    return kit::MoneyFigure::product(item.price, quantityOf(item.item.id));
}

std::optional<kit::MoneyFigure> BranchOrderReviewController::grandTotal() const {
    bool priced = false;
    kit::MoneyFigure total;
    for (const ReviewItem& i : items_) {
        // One price above 0 is enough to show a total; with none, or with no items, there is no
        // total, which is not the same as a total of 0.
        if (i.price > Money()) priced = true;
        total += lineAmount(i);
    }
    if (!priced) return std::nullopt;
    return total;
}

std::map<QString, qint64> BranchOrderReviewController::quantities() const {
    std::map<QString, qint64> out;
    // Sends the quantity of each item, changed or not, so the service receives the whole order.
    for (const ReviewItem& i : items_) out[i.item.id] = quantityOf(i.item.id);
    return out;
}

QCoro::Task<void> BranchOrderReviewController::load() {
    // The controller may be destroyed while this waits, so all that is needed after a suspension
    // is copied to locals first, and members are touched again only once self has been checked.
    QPointer<BranchOrderReviewController> self(this);
    ProviderContainer& container = container_;
    db::AppDatabase& database = container.read(db::dbProvider);
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    const QString orderId = order_.id;
    std::vector<ReviewItem> items = co_await loadReviewItems(database, session, orderId);
    if (items.empty()) {
        co_await container.read(syncProvider).sync();
        items = co_await loadReviewItems(database, session, orderId);
    }
    if (!self) co_return;
    items_ = std::move(items);
    qty_.clear();
    problems_.clear();
    // Seeds the edits from storage, dropping earlier ones. The loading flag falls before changed()
    // because listeners read it there; if a read throws, the flag stays set.
    for (const ReviewItem& i : items_) qty_[i.item.id] = i.item.quantity;
    loading_ = false;
    emit changed();
}

// Wraps a write with the busy flag and the handling of its failure. The work is taken by value so
// that the closure lives in this coroutine's frame until the write ends, which a closure that is
// itself a coroutine depends on.
QCoro::Task<void> BranchOrderReviewController::guarded(std::function<QCoro::Task<void>()> work) {
    QPointer<BranchOrderReviewController> self(this);
    ProviderContainer& container = container_;
    busy_ = true;
    emit changed();
    try {
        co_await work();
    } catch (const Exception& e) {
        if (self) {
            busy_ = false;
            emit changed();
        }
        // The service's own refusals are told as they are; others go to the caller.
        if (typeid(e) != typeid(Exception)) throw;
        // Reached only by an exception of exactly the type Exception; derived types were thrown on
        // above, after the flag was cleared. The local container is used because the controller
        // may be gone.
        container.read(windowMessagesProvider).show(MessageKind::error, e.message());
        // The case is recognised by its message text, so the service must throw exactly what
        // changedElsewhere() returns.
        if (self && e.message() == BranchOrderReviewService::changedElsewhere()) emit changedElsewhere();
        co_return;
    } catch (...) {
        if (self) {
            busy_ = false;
            emit changed();
        }
        throw;
    }
    // The busy flag stays: the sheet closes.
    if (self) emit finished();
}

QCoro::Task<void> BranchOrderReviewController::updateStatus(QString status) {
    // The service lives in this frame until the write is done, and the members are read before the
    // first suspension.
    BranchOrderReviewService service(container_);
    const QDateTime now = container_.read(clockProvider).now();
    std::map<QString, qint64> edits = quantities();
    co_await service.updateStatus(order_.id, std::move(status), std::move(edits), now);
}

QCoro::Task<void> BranchOrderReviewController::approve() {
    if (!mayApprove() || busy_ || hasQuantityMessages()) co_return;
    QCoro::Task<void> approving = guarded([this] { return updateStatus(QStringLiteral("completed")); });
    co_await std::move(approving);
}

QCoro::Task<void> BranchOrderReviewController::reject() {
    // Unlike approve(), this goes ahead while a field holds a refused text; the last accepted
    // quantities are sent.
    if (!mayApprove() || busy_) co_return;
    QCoro::Task<void> rejecting = guarded([this] { return updateStatus(QStringLiteral("cancelled")); });
    co_await std::move(rejecting);
}

QCoro::Task<void> BranchOrderReviewController::cancel() {
    if (!mayCancel() || busy_) co_return;
    QCoro::Task<void> cancelling = guarded([this] { return updateStatus(QStringLiteral("cancelled")); });
    co_await std::move(cancelling);
}

QCoro::Task<void> BranchOrderReviewController::saveCorrection() {
    if (!mayCorrect() || busy_ || hasQuantityMessages()) co_return;
    // This closure is a coroutine that reads its captured this, so it must outlive its own run;
    // guarded() holds it for that time.
    QCoro::Task<void> correcting = guarded([this]() -> QCoro::Task<void> {
        OrderCorrectionService service(container_);
        const QDateTime now = container_.read(clockProvider).now();
        std::map<QString, qint64> edits = quantities();
        co_await service.correct(order_.id, std::move(edits), now);
    });
    co_await std::move(correcting);
}

}  // namespace vx
