/*
 * Shows three stored settings as cards and saves each one as the user changes it. Values come in
 * through refresh(), which copies the controller's settings into the controls, and go out through
 * save(), which sends a key and a text value to the controller. The handlers listen to signals
 * that only user actions emit, so filling the controls in refresh() does not start another save.
 * After a refused save, refresh() runs again to restore the controls.
 */
#include "presentation/manufacturing/manufacturing_settings_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/manufacturing/manufacturing_elements.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace vx::mfg {

namespace {

// Takes over a control that was built with another parent and places it below the wrapped
// description. The minimum width applies to each card: three cards with two gaps of 16 need at
// least 3 * 220 + 32 = 692 pixels. The stretch keeps the contents at the top when a neighbouring
// card is taller.
QWidget* mfgSettingCard(const QString& title, const QString& description, QWidget* control, QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setProperty("vxRole", QStringLiteral("card"));
    card->setMinimumWidth(220);
    auto* column = new QVBoxLayout(card);
    column->addWidget(themedLabel(title, "cardTitle", card));
    QLabel* text = themedLabel(description, "muted", card);
    text->setWordWrap(true);
    column->addWidget(text);
    control->setParent(card);
    column->addWidget(control);
    column->addStretch(1);
    return card;
}

}  // namespace

SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent)
    : ManufacturingPage(container, QStringLiteral("manufacturingSettingsPage"), parent) {
    controller_ = new SettingsController(container, this);
    makeBody(this);
    auto* scroll = new PageScrollArea(body_);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(themedLabel(tr("Manufacturing Settings"), "heading", page));
    column->addWidget(themedLabel(tr("Defaults and controls used across production workflows."), "muted", page));
    unit_ = new ChoiceBox(page);
    unit_->setObjectName(QStringLiteral("defaultUnit"));
    unit_->setAccessibleName(tr("Default production unit"));
    unit_->addItems(recordUnits());
    assignment_ = new QCheckBox(tr("Assignment required"), page);
    assignment_->setObjectName(QStringLiteral("requireAssignment"));
    stock_ = new QCheckBox(tr("Update stock automatically"), page);
    stock_->setObjectName(QStringLiteral("automaticStock"));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    cards->addWidget(mfgSettingCard(tr("Default production unit"), tr("Preselect the unit used on new records."), unit_, page));
    cards->addWidget(mfgSettingCard(tr("Require task assignment"),
                                 tr("Require a responsible team member on new production work."), assignment_, page));
    cards->addWidget(mfgSettingCard(tr("Automatic stock movement"),
                                 tr("Consume and restore inventory when orders are completed."), stock_, page));
    column->addLayout(cards);
    column->addStretch(1);
    scroll->setWidget(page);
    body_->addWidget(scroll);
    column_->addWidget(body_);

    // activated is emitted even when the user picks the entry already selected, so that also leads
    // to a save.
    connect(unit_, &QComboBox::activated, this,
            [this](int index) { save(QString::fromLatin1(kDefaultUnitKey), unit_->itemText(index)); });
    // clicked, unlike toggled, is not emitted by setChecked(), so refresh() can set the box
    // without saving the value it just read. The state is passed on as the word true or false,
    // because save() takes text for every setting.
    connect(assignment_, &QCheckBox::clicked, this, [this](bool on) {
        save(QString::fromLatin1(kRequireAssignmentKey), on ? QStringLiteral("true") : QStringLiteral("false"));
    });
    connect(stock_, &QCheckBox::clicked, this, [this](bool on) {
        save(QString::fromLatin1(kAutomaticStockKey), on ? QStringLiteral("true") : QStringLiteral("false"));
    });
    connect(controller_, &WatchingController::changed, this, &SettingsScreen::refresh);
    refresh();
}

void SettingsScreen::refresh() {
    // When this returns true the controls keep what they showed before.
    if (showStatus(*controller_)) return;
    const ManufacturingSettings& settings = controller_->settings();
    // Silences the box until the function returns, so adding or selecting a unit here is not
    // announced as a change.
    const QSignalBlocker unitBlocker(unit_);
    const QString unit = settings.defaultUnit();
    // A unit another device stored that this one does not offer shows as it is.
    if (unit_->findText(unit) < 0) unit_->addItem(unit);
    // Selects only an entry that exists, if the box is not editable, so a missing unit has to be
    // added first.
    unit_->setCurrentText(unit);
    assignment_->setChecked(settings.requireAssignment());
    stock_->setChecked(settings.automaticStock());
    // Brings up the settings page. It was added to body_ after makeBody() ran, so index 1 depends
    // on exactly one page having been put there before it.
    body_->setCurrentIndex(1);
}

// Key and value are taken by value because the callers pass temporaries; references would dangle
// once the coroutine is suspended. The control already shows the new choice when this starts,
// which is why a failure has to undo it.
QCoro::Task<void> SettingsScreen::save(QString key, QString value) {
    // Guarded pointers, because the page and its controller can be destroyed while the save is
    // still running. The task tests the controller before saving, and the failure handler tests
    // the page before refreshing it.
    QPointer<SettingsController> controller = controller_;
    QPointer<SettingsScreen> self(this);
    ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [controller, self, key, value](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            // A refused change puts the controls back to what is stored.
            QCoro::Task<void> saving = scope.attempt(controller->save(key, value), [self] {
                if (self) self->refresh();
            });
            co_await std::move(saving);
        },
        options);
    co_await std::move(screenTask);
}

}  // namespace vx::mfg
