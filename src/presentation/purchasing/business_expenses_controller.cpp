/*
 * Keeps the state behind the expenses page: the lists, the amount's error and the loading and
 * saving flags, with changed() telling the page to redraw. A save checks the input, records the
 * expense, announces it, then waits for a synchronisation, reports its result and reloads the
 * lists. The controller may be deleted during any wait, so the coroutines check a QPointer before
 * touching members again.
 */
#include "presentation/purchasing/business_expenses_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/number_parsers.h"
#include "presentation/kit/app/window_messages.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace vx {

namespace {

// Texts are looked up under the screen's translation context; another name here would miss the
// translations stored for it.
struct BusinessExpensesText {
    Q_DECLARE_TR_FUNCTIONS(BusinessExpensesScreen)
};

}  // namespace

BusinessExpensesController::BusinessExpensesController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    // The currency and the right to delete are read from the session on each call, so a new
    // session only needs a redraw.
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &BusinessExpensesController::changed);
}

BusinessExpensesController::~BusinessExpensesController() = default;

Fmt BusinessExpensesController::fmt() const {
    return Fmt(AppCurrency::forSession(container_.read(sessionProvider).value()));
}

bool BusinessExpensesController::canDelete() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session && purchasing::ExpenseService::offersDeletion(*session);
}

QString BusinessExpensesController::recordedMessage() { return BusinessExpensesText::tr("Expense recorded"); }

QString BusinessExpensesController::syncedMessage() { return BusinessExpensesText::tr("Expense recorded & synced"); }

// A missing and an empty error both read "Unknown error"; the error "timeout" gives "Saved
// locally. Sync failed: timeout".
QString BusinessExpensesController::syncFailedMessage(const std::optional<QString>& error) {
    const QString reason = error && !error->isEmpty() ? *error : BusinessExpensesText::tr("Unknown error");
    return BusinessExpensesText::tr("Saved locally. Sync failed: ") + reason;
}

QCoro::Task<void> BusinessExpensesController::load() {
    QPointer<BusinessExpensesController> self(this);
    if (!container_.read(sessionProvider).value()) co_return;
    purchasing::ExpenseService service(container_);
    purchasing::ExpenseLists lists = co_await service.list();
    if (!self) co_return;
    // The old lists stay in place until the new ones have arrived, so a reload does not empty the
    // page meanwhile.
    lists_ = std::move(lists);
    loading_ = false;
    emit changed();
}

FieldReading<Money> BusinessExpensesController::readAmount(const QString& text) {
    return readAmountField(text, AmountRules{.allowZero = false});
}

QCoro::Task<ExpenseSaveOutcome> BusinessExpensesController::save(ExpenseFormValues values) {
    if (saving_) co_return ExpenseSaveOutcome::Refused;
    const FieldReading<Money> amount = readAmount(values.amountText);
    // Both checks are made before refusing: an amount of 0 with no type sets the amount's error
    // and shows the type's message in one go.
    const bool typed = values.expenseTypeId && !values.expenseTypeId->isEmpty();
    amountError_ = amount.message;
    if (!amount.ok() || !typed) {
        if (!typed) container_.read(windowMessagesProvider).show(MessageKind::error, refusalMessage(), 4000);
        emit changed();
        co_return ExpenseSaveOutcome::Refused;
    }
    QPointer<BusinessExpensesController> self(this);
    // A local reference, because container_ cannot be reached once the controller has gone; the
    // container itself must outlive the save.
    ProviderContainer& container = container_;
    saving_ = true;
    emit changed();
    // startSync is off because the synchronisation is started and awaited below, where its result
    // can be reported.
    purchasing::ExpenseRequest request{.expenseTypeId = std::move(values.expenseTypeId),
                                       .amount = *amount.value,
                                       .description = std::move(values.description),
                                       .now = container.read(clockProvider).now(),
                                       .startSync = false};
    try {
        purchasing::ExpenseService service(container);
        co_await service.record(std::move(request));
    } catch (...) {
        // Without this reset every later save would be refused. The exception goes on to the
        // caller.
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    WindowMessages& messages = container.read(windowMessagesProvider);
    messages.show(MessageKind::success, recordedMessage(), 4000);
    if (!self) co_return ExpenseSaveOutcome::Synced;  // the page has gone: nothing more to tell
    // Sent before the synchronisation, so listeners need not wait for it. saving_ stays set until
    // it ends, which keeps a second save out.
    emit recorded();
    // This page's own synchronisation, waited for; one already running
    // makes it return at once, which counts as success.
    co_await container.read(syncProvider).sync();
    const SyncState state = container.read(syncProvider).state();
    const bool failed = state.status == SyncStatus::error;
    if (failed) {
        messages.show(MessageKind::error, syncFailedMessage(state.error), 8000);
    } else {
        messages.show(MessageKind::success, syncedMessage(), 4000);
    }
    if (self) {
        self->saving_ = false;
        emit self->changed();
        co_await self->load();
    }
    co_return failed ? ExpenseSaveOutcome::SyncFailed : ExpenseSaveOutcome::Synced;
}

// The id is taken by value so that it lives as long as the coroutine. If the deletion throws, the
// lists are not reloaded.
QCoro::Task<void> BusinessExpensesController::deleteExpense(QString expenseId) {
    QPointer<BusinessExpensesController> self(this);
    purchasing::ExpenseService service(container_);
    co_await service.deleteExpense(std::move(expenseId));
    if (self) co_await self->load();
}

}  // namespace vx
