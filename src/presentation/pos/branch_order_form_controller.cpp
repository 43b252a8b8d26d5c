/*
 * Keeps the lines and notes of a branch's request or return to the main branch, and submits them
 * through the service of that kind. The picker loads the products on offer, checks the typed
 * quantity against the stock of the selected one and appends a line to the form. Both objects
 * announce changes by signals and leave the drawing to their listeners. Their coroutines may
 * outlive them, so after an await they test a QPointer before touching a member.
 */
#include "presentation/pos/branch_order_form_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/window_messages.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QPointer>

#include <typeinfo>
#include <utility>

namespace vx {

namespace {

// Both classes below take their texts from this one translation context instead of the one each
// QObject has under its own class name.
struct BranchFormText {
    Q_DECLARE_TR_FUNCTIONS(BranchOrderForm)
};

// Takes the container and not a form, so submit() can call it with its local reference and the
// picker can share it.
void showBranchFormMessage(ProviderContainer& container, MessageKind kind, const QString& text) {
    container.read(windowMessagesProvider).show(kind, text);
}

}  // namespace

BranchOrderFormController::BranchOrderFormController(ProviderContainer& container, BranchOrderFormKind kind,
                                                     QObject* parent)
    : QObject(parent), container_(container), kind_(kind) {
    // mayCreate() and needsBranch() are worked out on each call and not stored, so a change of
    // session or permissions only has to tell listeners to ask again.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this,
            &BranchOrderFormController::stateChanged);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &BranchOrderFormController::stateChanged);
}

// A product added twice gives two lines; they are not merged, which is why listedQuantity() has to
// sum.
void BranchOrderFormController::addLine(BranchOrderLine line) {
    lines_.push_back(std::move(line));
    emit linesChanged();
    emit stateChanged();
}

// An index outside the list is ignored without a signal.
void BranchOrderFormController::removeLine(int index) {
    if (index < 0 || index >= int(lines_.size())) return;
    lines_.erase(lines_.begin() + index);
    emit linesChanged();
    emit stateChanged();
}

// Lines of 3 and 2 of the same product give 5; a product not listed gives 0.
qint64 BranchOrderFormController::listedQuantity(const QString& productId) const {
    qint64 sum = 0;
    for (const BranchOrderLine& line : lines_) {
        if (line.productId == productId) sum += line.qty;
    }
    return sum;
}

void BranchOrderFormController::setNotes(const QString& notes) {
    // Unchanged text sends no signal, which stops a loop when a listener writes the same notes
    // back.
    if (notes == notes_) return;
    notes_ = notes;
    emit notesChanged();
}

std::optional<AppSession> BranchOrderFormController::session() const {
    return container_.read(sessionProvider).value();
}

bool BranchOrderFormController::mayCreate() const {
    return currentSessionCan(container_, permission_keys::kSalesCreate);
}

// Only a return needs the session's branch. A missing id and an empty one both count as no branch,
// while having no session at all gives false.
bool BranchOrderFormController::needsBranch() const {
    if (!isReturn()) return false;
    const std::optional<AppSession> current = session();
    return current && (!current->branchId || current->branchId->isEmpty());
}

// Returns true only when the submission was stored and the form still exists. The flag set before
// the first await turns away a second call while one is running.
QCoro::Task<bool> BranchOrderFormController::submit() {
    if (lines_.empty() || submitting_) co_return false;
    submitting_ = true;
    emit stateChanged();

    // From here to the test of self after the await, the work uses locals only, because the form
    // may be destroyed while the service runs. Lines and notes are copied, so a failed submission
    // leaves the form as it was filled in.
    QPointer<BranchOrderFormController> self(this);
    ProviderContainer& container = container_;
    const BranchOrderFormKind kind = kind_;
    std::vector<BranchOrderLine> lines = lines_;
    QString notes = notes_;
    // The tables keep whole seconds.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(container.read(clockProvider).now().toSecsSinceEpoch());
    std::optional<SubmittedBranchOrder> stored;
    try {
        if (kind == BranchOrderFormKind::Request) {
            BranchRequestService service(container);
            stored = co_await service.submit(std::move(lines), std::move(notes), now);
        } else {
            BranchReturnService service(container);
            stored = co_await service.submit(std::move(lines), std::move(notes), now);
        }
    } catch (const Exception& e) {
        // The flag is reset before the error is passed on or shown, otherwise the form would
        // refuse each later submit().
        if (self) {
            submitting_ = false;
            // Listeners run here, and self is tested again below before the message is shown.
            emit stateChanged();
        }
        // The submission's refusals are told as they are.
        if (typeid(e) != typeid(Exception)) throw;
        // Reached only by a plain Exception, since typeid compares the dynamic type and a derived
        // one has been rethrown. That rethrow does not enter the catch block below, which handles
        // its own reset.
        if (self) showBranchFormMessage(container, MessageKind::error, e.message());
        co_return false;
    } catch (...) {
        if (self) {
            submitting_ = false;
            emit stateChanged();
        }
        throw;
    }
    // A form that has gone shows and clears nothing.
    if (!self) co_return false;
    submitting_ = false;
    // The service may give no result without throwing; the lines then stay and no message is shown
    // here.
    if (!stored) {
        emit stateChanged();
        co_return false;
    }
    if (kind == BranchOrderFormKind::Request) {
        showBranchFormMessage(container, MessageKind::success, BranchFormText::tr("Order submitted to Main Branch"));
    } else {
        showBranchFormMessage(container, MessageKind::error,
                              BranchFormText::tr("Return request submitted to Main Branch"));
    }
    // The form is emptied before any of these signals go out, so each listener already finds it
    // blank. submitted() comes last, and no member is used after it.
    lines_.clear();
    notes_.clear();
    emit linesChanged();
    emit notesChanged();
    emit stateChanged();
    emit submitted();
    co_return true;
}

// --- The dialog's state -----------------------------------------------------------

BranchOrderItemPicker::BranchOrderItemPicker(BranchOrderFormController& form, QObject* parent)
    : QObject(parent), form_(form) {}

// Reads the products for the kind of form. The form is asked for everything before the first
// await, and later steps use only locals until self has been tested.
QCoro::Task<void> BranchOrderItemPicker::load() {
    const std::optional<AppSession> session = form_.session();
    if (!session) co_return;
    QPointer<BranchOrderItemPicker> self(this);
    ProviderContainer& container = form_.container();
    const bool request = !form_.isReturn();
    const BranchOrderProducts forDialog = request ? BranchOrderProducts::Request : BranchOrderProducts::Return;
    db::AppDatabase& database = container.read(db::dbProvider);
    std::vector<db::Product> rows = co_await loadBranchOrderProducts(database, *session, forDialog);
    // An empty list for a request may only mean that the data has not arrived yet, so one sync is
    // run and the read repeated. A second empty result is accepted, and a return does not sync.
    if (rows.empty() && request) {
        co_await container.read(syncProvider).sync();
        rows = co_await loadBranchOrderProducts(database, *session, forDialog);
    }
    if (!self) co_return;
    products_ = std::move(rows);
    loading_ = false;
    emit productsChanged();
}

// Keeps a copy of the product, so add() checks against the stock as it was when the list was
// loaded.
void BranchOrderItemPicker::select(const db::Product& product) {
    selected_ = product;
    emit selectionChanged();
}

// Typing removes the message of the last refused add(). The new text itself is not checked until
// the next add().
void BranchOrderItemPicker::setQuantityText(const QString& text) {
    quantityText_ = text;
    if (quantityMessage_.isEmpty()) return;
    quantityMessage_.clear();
    emit quantityMessageChanged();
}

QString BranchOrderItemPicker::returnStockMessage(const QString& name, qint64 available, qint64 total) {
    return BranchReturnService::stockMessage(name, available, total);
}

// Stock refusals go to the window's messages and not to quantityMessage_, which is kept for text
// that cannot be read as a quantity.
void BranchOrderItemPicker::refuse(const QString& message) {
    showBranchFormMessage(form_.container(), MessageKind::error, message);
}

// Without a selection nothing happens and nothing is said. After a line is added, the selection
// and the typed text stay as they are.
BranchOrderItemPicker::AddOutcome BranchOrderItemPicker::add() {
    if (!selected_) return AddOutcome::Ignored;
    const db::Product& product = *selected_;
    const FieldReading<qint64> reading = readQuantityField(quantityText_, QuantityRules{.required = true, .minimum = 1});
    if (!reading) {
        quantityMessage_ = reading.message;
        emit quantityMessageChanged();
        return AddOutcome::Refused;
    }
    const qint64 qty = *reading.value;
    if (form_.isReturn()) {
        const qint64 already = form_.listedQuantity(product.id);
        // What is already listed counts too. With 10 in stock and 6 listed, 4 more makes 10 and
        // passes, while 5 more makes 11 and is refused with both numbers in the message.
        if (product.quantity < qty + already) {
            refuse(returnStockMessage(product.name, product.quantity, qty + already));
            return AddOutcome::Refused;
        }
    } else {
        // Tested before the amount, so that an empty stock gets its own message and not one
        // offering 0 units.
        if (product.quantity <= 0) {
            refuse(BranchFormText::tr("This product is out of stock at Main Branch."));
            return AddOutcome::Refused;
        }
        // Asking for exactly what is in stock passes: 5 of 5 is accepted, 6 of 5 is refused.
        if (product.quantity < qty) {
            refuse(BranchFormText::tr("Insufficient stock. Available at Main Branch: ") +
                   QString::number(product.quantity) + BranchFormText::tr(" units."));
            return AddOutcome::Refused;
        }
    }
    BranchOrderLine line{product.name, product.id, qty};
    form_.addLine(std::move(line));
    return AddOutcome::Added;
}

}  // namespace vx
