/*
 * Keeps the state of one finance register's page and runs its reads and its save as coroutines on
 * FinanceRecordsService. load() reads the role name that allowed() judges by, then the listing
 * behind the records and figures; save() checks the form, stores the record, synchronises and ends
 * by calling load(). State is written first and changed() emitted after it, so a listener reads
 * finished values. A coroutine can outlive the controller, so a QPointer is checked after a wait
 * before members are touched.
 */
#include "presentation/finance/finance_register_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/logging.h"
#include "presentation/kit/app/window_messages.h"
#include "services/kit/money_figure.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <utility>

namespace vx {

namespace {

// Gives the texts of this unit a tr() whose translation context is the literal
// FinanceRegisterScreen; renaming it would orphan their translations.
struct FinanceRegisterText {
    Q_DECLARE_TR_FUNCTIONS(FinanceRegisterScreen)
};

constexpr int kFinanceMessageMs = 4000;

}  // namespace

// Keeps the address of what registerFor() returns, so that register has to outlive the controller.
FinanceRegisterController::FinanceRegisterController(ProviderContainer& container, const QString& componentId,
                                                     QObject* parent)
    : QObject(parent), container_(container), register_(&finance::registerFor(componentId)) {
    status_ = register_->initialStatus();
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] {
        // The role name goes first: allowed() would otherwise judge the new session by the
        // previous one's role until load() has run again.
        roleName_.reset();
        emit changed();
        emit sessionChanged();
    });
}

FinanceRegisterController::~FinanceRegisterController() = default;

bool FinanceRegisterController::allowed() const {
    return finance::canUseRegister(*register_, container_.read(sessionProvider).value(), roleName_);
}

Fmt FinanceRegisterController::fmt() const {
    return Fmt(AppCurrency::forSession(container_.read(sessionProvider).value()));
}

void FinanceRegisterController::setStatus(const QString& status) {
    const QString chosen = status.isEmpty() ? finance::draftStatus() : status;
    // An unchanged status emits nothing, which ends the round trip from the page's status box
    // through changed() and back.
    if (chosen == status_) return;
    status_ = chosen;
    emit changed();
}

QString FinanceRegisterController::noDepartmentLabel() { return FinanceRegisterText::tr("No department"); }

QString FinanceRegisterController::totalText() const { return QString::number(listing_.figures.records); }

QString FinanceRegisterController::pendingText() const { return QString::number(listing_.figures.pending); }

QString FinanceRegisterController::thisMonthText() const {
    return kit::figureMoney(fmt(), listing_.figures.thisMonth);
}

QString FinanceRegisterController::valueText(const finance::FinanceRecord& record) const {
    const Fmt format = fmt();
    return record.valueText([&format](Money amount) { return format.money(amount); });
}

FieldReading<Money> FinanceRegisterController::readAmount(const QString& text) {
    return readAmountField(text, AmountRules{.required = true, .allowZero = true, .allowNegative = false});
}

QString FinanceRegisterController::noAccessText() {
    return FinanceRegisterText::tr("You do not have access to this finance section.");
}

QString FinanceRegisterController::syncedMessage() const {
    return register_->title + FinanceRegisterText::tr(" record created and synced");
}

QString FinanceRegisterController::syncFailedMessage(const std::optional<QString>& error) {
    const QString reason = error && !error->isEmpty() ? *error : FinanceRegisterText::tr("Unknown error");
    return FinanceRegisterText::tr("Saved locally. Sync failed: ") + reason;
}

QCoro::Task<void> FinanceRegisterController::load() {
    QPointer<FinanceRegisterController> self(this);
    ProviderContainer& container = container_;
    const QString registerId = register_->id;
    // The local calendar day, taken once before the reads: 22:30 UTC on 31 March is already 1
    // April three hours further east.
    const QDate today = container.read(clockProvider).now().toLocalTime().date();
    finance::FinanceRecordsService service(container);
    std::exception_ptr failure;
    try {
        std::optional<QString> roleName = co_await service.sessionRoleName();
        if (!self) co_return;
        roleName_ = std::move(roleName);
        accessKnown_ = true;
        // A refusal is a normal end, not an error: loading stops, nothing is thrown and the
        // listing is not requested.
        if (!allowed()) {
            loading_ = false;
            loadError_.clear();
            emit changed();
            co_return;
        }
        // Announces the access before the slower half, so the page can open while its list is
        // still loading. On a later load() loading_ is already false, and the old records stay in
        // view.
        emit changed();
        finance::FinanceRegisterListing listing = co_await service.load(registerId, today);
        if (!self) co_return;
        listing_ = std::move(listing);
        loading_ = false;
        loadError_.clear();
        emit changed();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // The page leaves its loading state whatever failed, and says why.
    if (self) {
        // Set even when the role name itself could not be read, or the page would wait for its
        // access for good; allowed() then goes by the role name held so far.
        self->accessKnown_ = true;
        self->loading_ = false;
        self->loadError_ = userMessageOf(failure);
        emit self->changed();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> FinanceRegisterController::loadDepartments() {
    QPointer<FinanceRegisterController> self(this);
    finance::FinanceRecordsService service(container_);
    std::vector<QString> names;
    bool failed = false;
    try {
        names = co_await service.departments();
    } catch (...) {
        qCWarning(lcUi) << "The departments could not be read:" << logTextOf(std::current_exception());
        failed = true;
    }
    if (!self) co_return;
    // After a failure names is empty, so earlier choices are dropped; only departmentChoices_
    // tells that apart from a business without departments.
    departments_ = std::move(names);
    departmentChoices_ = failed ? DepartmentChoices::Failed : DepartmentChoices::Loaded;
    emit changed();
}

QCoro::Task<FinanceSaveOutcome> FinanceRegisterController::save(std::array<QString, 4> values) {
    if (saving_) co_return FinanceSaveOutcome::Refused;
    ProviderContainer& container = container_;
    WindowMessages& messages = container.read(windowMessagesProvider);
    const std::optional<int> departmentField = register_->departmentField();
    bool complete = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = values[i].trimmed();
        // The department may be left out: a business without departments keeps its registers.
        const bool optional = departmentField && std::size_t(*departmentField) == i;
        if (values[i].isEmpty() && !optional) complete = false;
    }
    // The message of an earlier attempt goes before the new checks, so a form now refused for a
    // blank field no longer shows it.
    amountError_.clear();
    if (!complete) {
        emit changed();
        messages.show(MessageKind::info, finance::FinanceRecordsService::incompleteMessage(), kFinanceMessageMs);
        co_return FinanceSaveOutcome::Refused;
    }
    if (!container.read(sessionProvider).value()) co_return FinanceSaveOutcome::Refused;
    // Asked again although the page hides the form without access: the session may have changed
    // since the page was drawn.
    if (!allowed()) {
        messages.show(MessageKind::info, finance::FinanceRecordsService::noAccessMessage(), kFinanceMessageMs);
        co_return FinanceSaveOutcome::Refused;
    }
    const FieldReading<Money> amount = readAmount(values[finance::kAmountField]);
    if (!amount.ok()) {
        amountError_ = amount.message;
        emit changed();
        co_return FinanceSaveOutcome::Refused;
    }
    QPointer<FinanceRegisterController> self(this);
    saving_ = true;
    emit changed();
    // Everything the record needs is copied before the first wait, so a status picked while the
    // save runs does not reach this record.
    finance::FinanceRecordInput input{.registerId = register_->id,
                                      .values = values,
                                      .amount = *amount.value,
                                      .status = status_,
                                      .now = container.read(clockProvider).now()};
    // Built now because it reads register_, which is out of reach if the controller goes during
    // the save.
    const QString synced = syncedMessage();
    try {
        finance::FinanceRecordsService service(container);
        // The record is stored before the synchronisation starts, so that run can find it; if the
        // write throws, no synchronisation is asked for.
        co_await service.create(std::move(input));
        // This page's own synchronisation, waited for; one already running
        // makes it return at once, which counts as success.
        co_await container.read(syncProvider).sync();
    } catch (...) {
        // Only the busy state ends here. saved() is not emitted, so the form keeps its texts and
        // the chosen status.
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    if (!self) co_return FinanceSaveOutcome::Synced;  // the page has gone: nothing more to tell
    // The outcome is taken from the notifier's state and fixed here, before load() waits again and
    // another synchronisation could change it.
    const SyncState state = container.read(syncProvider).state();
    const bool failed = state.status == SyncStatus::error;
    self->saving_ = false;
    // Reset before the signals: the form is emptied on saved(), and the redraw on changed() then
    // finds the draft status and the busy state gone.
    self->status_ = finance::draftStatus();
    emit self->saved();
    emit self->changed();
    messages.show(MessageKind::info, failed ? syncFailedMessage(state.error) : synced, kFinanceMessageMs);
    // The new record at the top of the list. The record is saved whatever
    // this read gives: a failure of it shows in the list, not as the save's.
    try {
        co_await self->load();
    } catch (...) {
        qCWarning(lcUi) << "The finance records could not be read again:" << logTextOf(std::current_exception());
    }
    co_return failed ? FinanceSaveOutcome::SyncFailed : FinanceSaveOutcome::Synced;
}

}  // namespace vx
