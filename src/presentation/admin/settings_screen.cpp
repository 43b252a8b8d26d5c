/*
 * Draws the settings page as a column of titled cards and carries out what its tiles and chips ask
 * for. What it shows comes from the controller and from notifiers in the container; a change in
 * one of them calls rebuild(), which replaces the whole body, so a pointer to a tile or chip lasts
 * until the next change at most. The actions are largely coroutines: they copy what they need into
 * locals before waiting, and the new state comes back to the page through those same signals.
 */
#include "presentation/admin/settings_screen.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/router/app_router.h"
#include "core/utils/detached_task.h"
#include "core/utils/formatters.h"
#include "presentation/admin/receipt_printer_dialog.h"
#include "presentation/admin/settings_controller.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/shell/shell_paths.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/tour/tour_controller.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/sync_button.h"
#include "presentation/kit/widgets/tinted_icon.h"
#include "services/admin/settings_service.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_health.h"
#include "services/sync/sync_notifier.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace vx {

namespace {

// The figures are read as AARRGGBB, with FF for full opacity. Where a style sheet needs the
// colour, QColor::name() drops the opacity: kSettingsRed becomes "#ef4444".
const QColor kSettingsGrey = QColor::fromRgba(0xFF6B7280);
const QColor kSettingsRed = QColor::fromRgba(0xFFEF4444);
const QColor kSettingsIndigo = QColor::fromRgba(0xFF6366F1);
const QColor kSettingsGreen = QColor::fromRgba(0xFF10B981);
const QColor kSettingsOrange = QColor::fromRgba(0xFFF59E0B);
const QColor kSettingsAccent = QColor::fromRgba(0xFF2563EB);

QFrame* settingsCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("settingsCard"));
    // The rule names this one object because QLabel is a QFrame as well: a plain QFrame rule would
    // draw the border around the labels inside the card too.
    card->setStyleSheet(QStringLiteral("QFrame#settingsCard { background: white; border: 1px solid #E5E7EB; "
                                       "border-radius: 16px; }"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(4);
    return card;
}

QFrame* settingsDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // The 48 pixels are a tile's 36-pixel icon plus the 12-pixel gap beside it, so the line starts
    // below the text.
    line->setStyleSheet(QStringLiteral("background: #F1F5F9; margin-left: 48px;"));
    return line;
}

QLabel* settingsBadge(const QString& text, const QColor& color, QWidget* parent) {
    auto* badge = new QLabel(text, parent);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 9px; padding: 2px 8px; "
                                        "font-weight: bold; }")
                             .arg(color.name()));
    return badge;
}

QProgressBar* settingsSpinner(QWidget* parent) {
    auto* busy = new QProgressBar(parent);
    busy->setObjectName(QStringLiteral("savingIndicator"));
    // A free function has no tr() of its own, so the screen's is borrowed and the word is
    // translated in the screen's context.
    busy->setAccessibleName(SettingsScreen::tr("Saving"));
    // A range from 0 to 0 puts the bar in its busy state, which shows movement without a
    // percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(48, 6);
    return busy;
}

}  // namespace

// --- The tile -----------------------------------------------------------------------------

SettingsTile::SettingsTile(AppIcon icon, const QColor& accent, const QString& title, const QString& subtitle,
                           QWidget* parent)
    : QPushButton(parent) {
    // The tile is a push button with a layout of labels inside. The button supplies clicks, focus
    // and keyboard use, while its own text stays empty.
    setObjectName(QStringLiteral("settingsTile"));
    setFlat(true);
    setCursor(Qt::ArrowCursor);
    setStyleSheet(QStringLiteral("QPushButton#settingsTile { border: none; text-align: left; padding: 0; "
                                 "background: transparent; } QPushButton#settingsTile:focus { background: #EFF6FF; }"));
    // With no button text to fall back on, a screen reader gets the title and subtitle from these
    // two calls.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addWidget(new TintedIcon(icon, accent, 36, 20, true, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(title, this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    // Lets the mouse through to the button beneath, so that pressing on the words presses the
    // tile.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_ = themedLabel(subtitle, "muted", this);
    subtitle_->setWordWrap(true);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    // An empty holder for a badge or the like. setAction() looks at its item count to decide
    // whether the chevron may show.
    trailingSlot_ = new QWidget(this);
    auto* slot = new QHBoxLayout(trailingSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(trailingSlot_);
    chevron_ = new QLabel(QStringLiteral("›"), this);
    chevron_->setStyleSheet(QStringLiteral("color: #9CA3AF; font-size: 20px;"));
    row->addWidget(chevron_);
    setMinimumHeight(56);
    // Starts the tile in its passive state. This has to come after trailingSlot_ and chevron_ are
    // made, because setAction() uses both.
    setAction({});
    connect(this, &QPushButton::clicked, this, [this] {
        // action_ is looked up at the moment of the click, so a later setAction() takes effect
        // without a new connection.
        if (action_) action_();
    });
}

void SettingsTile::setTitleColor(const QColor& color) {
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

// Takes the widget over: it becomes a child of the slot and is deleted with the tile. The chevron
// is hidden here and setAction() respects a filled slot, so the two setters may be called in
// either order.
void SettingsTile::setTrailing(QWidget* trailing) {
    trailing->setParent(trailingSlot_);
    trailingSlot_->layout()->addWidget(trailing);
    chevron_->hide();
}

// An empty function makes the tile passive: no mouse, no keyboard focus, a plain cursor and no
// chevron. Setting a real one turns these back on, except that the chevron stays away when the
// slot is filled.
void SettingsTile::setAction(std::function<void()> action) {
    action_ = std::move(action);
    const bool active = static_cast<bool>(action_);
    // A tile without an action still reads as text: it only stops reacting.
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    chevron_->setVisible(active && trailingSlot_->layout()->count() == 0);
}

QString SettingsTile::title() const { return title_->text(); }
QString SettingsTile::subtitle() const { return subtitle_->text(); }

// --- The screen ---------------------------------------------------------------------------

SettingsScreen::SettingsScreen(ProviderContainer& container, PrinterSettingsService* printers, PrinterLister lister,
                               QWidget* parent)
    : QWidget(parent), container_(container), lister_(std::move(lister)) {
    setObjectName(QStringLiteral("SettingsScreen"));
    // Without a service from the caller the screen makes and owns one. This must be settled before
    // the next steps, as the controller keeps a reference to whichever service it is given.
    if (!printers) {
        ownPrinters_ = std::make_unique<PrinterSettingsService>();
        printers = ownPrinters_.get();
    }
    // A lister passed in replaces the system's own list of printers; an empty one falls back to
    // it.
    if (!lister_) lister_ = [] { return installedPrinters(); };
    controller_ = new SettingsController(container_, *printers, this);

    column_ = fillWithPageColumn(this);

    // These signals all lead to the same full rebuild. rebuild() reads the current values itself,
    // so it does not matter which of them fired or whether several come in a row.
    connect(controller_, &SettingsController::changed, this, &SettingsScreen::rebuild);
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &SettingsScreen::rebuild);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &SettingsScreen::rebuild);
    connect(&container_.read(currentUserCanManagePermissionsProvider), &PermissionManagementNotifier::changed, this,
            &SettingsScreen::rebuild);
    connect(&container_.read(isOnlineProvider), &Connectivity::onlineChanged, this, &SettingsScreen::rebuild);
    connect(&container_.read(syncProvider), &SyncNotifier::changed, this, &SettingsScreen::rebuild);
    // Qt calls slots in the order they were connected, so a new session first redraws the page
    // with the old right. If the fresh answer differs, the controller's changed() redraws it once
    // more.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] { loadStockResetRight(); });
    // A synchronisation may have had the registration refused.
    connect(&container_.read(syncProvider), &SyncNotifier::changed, this, [this] { loadRegistrationState(); });
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] { loadRegistrationState(); });
    // The first build comes before the loading, so the page appears with default values. The
    // printer settings load at once and cause a second build when read; the other two loads redraw
    // just when their answer differs from what is held.
    rebuild();
    controller_->loadPrinterSettings();
    loadStockResetRight();
    loadRegistrationState();
}

// The signal handlers that start this drop the returned task. The controller lets a failed read
// through, and it goes from the lambda's task to runScreenTask.
QCoro::Task<void> SettingsScreen::loadRegistrationState() {
    SettingsController* controller = controller_;
    QCoro::Task<void> screenTask = runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
        co_await controller->loadRegistrationState();
    });
    co_await std::move(screenTask);
}

// Wrapped like loadRegistrationState(), though the controller already turns a std::exception from
// this read into a no.
QCoro::Task<void> SettingsScreen::loadStockResetRight() {
    SettingsController* controller = controller_;
    QCoro::Task<void> screenTask = runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
        co_await controller->loadStockResetRight();
    });
    co_await std::move(screenTask);
}

SettingsScreen::~SettingsScreen() = default;

// Searches the current body alone, so a tile of a replaced body that still waits for deletion is
// not found. Titles are compared as shown, which means translated, and the first match is
// returned. Do not keep the pointer across a rebuild.
SettingsTile* SettingsScreen::tile(const QString& title) const {
    if (!body_) return nullptr;
    for (SettingsTile* t : body_->findChildren<SettingsTile*>())
        if (t->title() == title) return t;
    return nullptr;
}

QStringList SettingsScreen::sectionLabels() const {
    QStringList out;
    if (!body_) return out;
    // Headings are told from other labels by the object name that section() gives them.
    for (QLabel* label : body_->findChildren<QLabel*>(QStringLiteral("sectionLabel"))) out << label->text();
    return out;
}

// Wraps the rows in a card under a heading and returns the block, which the caller still has to
// add to a layout. Rows may be created with another parent, such as body_, because they are moved
// into the card here.
QWidget* SettingsScreen::section(const QString& label, const std::vector<QWidget*>& rows) {
    auto* block = new QWidget(body_);
    auto* lines = new QVBoxLayout(block);
    // The 20 pixels at the bottom are the gap between sections: the layout that stacks the blocks
    // in rebuild() has no spacing of its own.
    lines->setContentsMargins(0, 0, 0, 20);
    lines->setSpacing(8);
    auto* heading = new QLabel(label, block);
    heading->setObjectName(QStringLiteral("sectionLabel"));
    heading->setStyleSheet(QStringLiteral("color: #6B7280; font-weight: bold; font-size: 11px; letter-spacing: 2px;"));
    lines->addWidget(heading);
    QFrame* card = settingsCard(block);
    for (QWidget* row : rows) {
        row->setParent(card);
        card->layout()->addWidget(row);
    }
    lines->addWidget(card);
    return block;
}

// Shows who is signed in. Without a session the name, email and role become a dash, so the card
// keeps its shape.
QWidget* SettingsScreen::profileCard() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    auto* row = new QWidget(body_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const QString name = session ? session->name : QStringLiteral("-");
    // The name is trimmed before its first letter is taken: "  anna" gives "A". A name of spaces
    // alone counts as missing and gives "U".
    const QString initial = session && !session->name.trimmed().isEmpty() ? session->name.trimmed().left(1).toUpper()
                                                                           : QStringLiteral("U");
    auto* avatar = new QLabel(initial, row);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(48, 48);
    // A radius of 24 is half the fixed size of 48, which turns the square label into a circle.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 24px; font-size: 20px; "
                                         "font-weight: bold;")
                              .arg(kSettingsAccent.name()));
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    auto* nameLabel = new QLabel(name, row);
    nameLabel->setObjectName(QStringLiteral("profileName"));
    QFont bold = nameLabel->font();
    bold.setBold(true);
    nameLabel->setFont(bold);
    texts->addWidget(nameLabel);
    texts->addWidget(themedLabel(session ? session->email : QStringLiteral("-"), "muted", row));
    line->addLayout(texts, 1);
    line->addWidget(settingsBadge(session ? session->role : QStringLiteral("-"), kSettingsAccent, row), 0,
                    Qt::AlignVCenter);
    return row;
}

// Builds the currency card or the language card from one layout; the flag picks the texts, the
// list of choices, the saving flag and the save action. A new difference between the two has to be
// added at each of these choices.
QWidget* SettingsScreen::choiceCard(bool currency) {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    // The selected code comes from the session, so a chip lights up after the session itself has
    // changed, not when it is pressed. With nobody signed in, UGX and en are taken as selected.
    const QString selected = currency ? (session ? session->currency : QStringLiteral("UGX"))
                                      : (session ? session->language : QStringLiteral("en"));
    const bool saving = currency ? controller_->savingCurrency() : controller_->savingLanguage();
    // Shown to everyone; changed only with "admin.settings".
    const bool changeable = controller_->mayChangeSettings();
    auto* box = new QWidget(body_);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new TintedIcon(currency ? AppIcon::Money : AppIcon::Compass,
                                     currency ? kSettingsGreen : kSettingsIndigo, 36, 20, true, box));
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(currency ? tr("Currency") : tr("Language"), box);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    texts->addWidget(themedLabel(currency ? tr("Used for all monetary values") : tr("App display language"), "muted", box));
    // The chips stay visible but disabled without the right, and this line tells the user why.
    if (!changeable) {
        QLabel* readOnly = themedLabel(tr("Only someone allowed to manage settings can change this"), "muted", box);
        readOnly->setObjectName(currency ? QStringLiteral("currencyReadOnly") : QStringLiteral("languageReadOnly"));
        readOnly->setWordWrap(true);
        texts->addWidget(readOnly);
    }
    header->addLayout(texts, 1);
    if (saving) header->addWidget(settingsSpinner(box));
    lines->addLayout(header);

    auto* chips = new QGridLayout;
    chips->setSpacing(8);
    // The window's width decides here, because the card itself is new and has not been laid out
    // yet.
    const bool narrow = shell::isNarrowWidth(window() ? window()->width() : width());
    const int perRow = narrow ? 2 : 5;
    const auto& choices = currency ? admin::settingsCurrencies() : admin::settingsLanguages();
    int i = 0;
    for (const admin::SettingsChoice& choice : choices) {
        const QString text = currency ? choice.code + u'\n' + choice.name : choice.name;
        auto* chip = new QPushButton(text, box);
        chip->setObjectName(currency ? QStringLiteral("currencyChip") : QStringLiteral("languageChip"));
        chip->setAccessibleName(currency ? choice.code + QStringLiteral(" ") + choice.name : choice.name);
        chip->setCheckable(true);
        // The checked state must be set before toggled is connected below. The other way round,
        // drawing the selected chip would itself start a save, which redraws the page, and so on.
        chip->setChecked(choice.code == selected);
        chip->setProperty("code", choice.code);
        chip->setStyleSheet(chip->isChecked()
                                ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                                 "border-radius: 10px; padding: 6px 10px; }")
                                      .arg(kSettingsAccent.name())
                                : QStringLiteral("QPushButton { background: #F3F4F6; color: #111827; "
                                                 "border-radius: 10px; padding: 6px 10px; }"));
        // Language chips rest while a language is being saved.
        chip->setEnabled(changeable && (currency || !saving));
        // A copy for the lambda to hold, since it runs long after this loop and its reference are
        // gone.
        const QString code = choice.code;
        // The handler ignores whether the chip went on or off: a press saves that chip's code even
        // if it was already selected. Saving raises a flag and so rebuilds the page, which draws
        // the check marks from the session again.
        connect(chip, &QPushButton::toggled, this, [this, currency, code] {
            if (currency) {
                saveCurrency(code);
            } else {
                saveLanguage(code);
            }
        });
        // Fills the grid row by row. With five columns the seventh chip has i = 6 and lands in row
        // 1, column 1; with two columns it lands in row 3, column 0.
        chips->addWidget(chip, i / perRow, i % perRow);
        ++i;
    }
    lines->addLayout(chips);
    return box;
}

// Draws the whole page anew from the current state, in a fixed order of sections. A section whose
// right or condition is missing is left out, while the two sync tiles stay in place and merely
// stop reacting when they cannot be used.
void SettingsScreen::rebuild() {
    const bool narrow = shell::isNarrowWidth(window() ? window()->width() : width());
    const int side = narrow ? 16 : 24;
    column_->setContentsMargins(side, 16, side, 32);
    // A rebuild can run inside a signal from the old body, as when a pressed chip raises the
    // saving flag. deleteLater() lets that handler return before its widget goes, and hide() takes
    // the old body off the page meanwhile.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    // This has to be set before the cards are built, because profileCard(), choiceCard() and
    // section() use body_ as the parent of what they make.
    body_ = new QWidget(column_->parentWidget());
    body_->setMaximumWidth(760);
    auto* sections = new QVBoxLayout(body_);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);

    // Session and keys are read once, so the can() checks below all judge the same moment.
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    const PermissionKeys keys = currentPermissionKeys(container_);
    auto can = [&](const char* key) { return sessionCan(session, keys, QString::fromLatin1(key)); };
    ProviderContainer* holder = &container_;
    // Makes a tile action out of a path. The action holds the container and a bare pointer to the
    // path, so it must be given text that lives as long as the program, as a string literal does.
    auto goTo = [holder](const char* path) {
        return [holder, path] { holder->read(appRouterProvider).go(QString::fromLatin1(path)); };
    };

    auto* title = themedLabel(tr("Settings"), "heading", body_);
    title->setContentsMargins(0, 0, 0, 16);
    sections->addWidget(title);

    sections->addWidget(section(tr("PROFILE"), {profileCard()}));

    const PrinterSettings& printer = controller_->printerSettings();
    auto* printerTile = new SettingsTile(AppIcon::Receipt, kSettingsIndigo, SettingsController::printerTitle(printer),
                                         SettingsController::printerSubtitle(printer), body_);
    printerTile->setAction([this] { configurePrinter(); });
    sections->addWidget(section(tr("RECEIPT PRINTER"), {printerTile}));
    sections->addWidget(section(tr("CURRENCY"), {choiceCard(true)}));
    sections->addWidget(section(tr("LANGUAGE"), {choiceCard(false)}));

    const bool users = can(permission_keys::kAdminUsers);
    const bool departments = can(permission_keys::kAdminDepartments);
    // One right is enough for the card to appear. The divider goes in when both tiles are there,
    // so a single tile has no stray line.
    if (users || departments) {
        std::vector<QWidget*> rows;
        if (users) {
            auto* t = new SettingsTile(AppIcon::People, kSettingsAccent, tr("Users"),
                                       tr("Create users and assign branches or departments"), body_);
            t->setAction(goTo("/users"));
            rows.push_back(t);
        }
        if (users && departments) rows.push_back(settingsDivider(body_));
        if (departments) {
            auto* t = new SettingsTile(AppIcon::Office, kSettingsGreen, tr("Departments"),
                                       tr("Group users by department"), body_);
            t->setAction(goTo("/departments"));
            rows.push_back(t);
        }
        sections->addWidget(section(tr("MANAGEMENT"), rows));
    }

    const auto& manages = container_.read(currentUserCanManagePermissionsProvider).state();
    // The answer may not have arrived yet, so hasValue() is tested before value() is read. Until
    // then the section is missing, and the notifier's signal brings it in later.
    if (manages.hasValue() && manages.value()) {
        auto* t = new SettingsTile(AppIcon::ShieldPerson, kSettingsIndigo, tr("User Permissions"),
                                   tr("Grant action permissions to users or departments"), body_);
        t->setAction(goTo("/permissions"));
        sections->addWidget(section(tr("USER PERMISSIONS"), {t}));
    }

    if (can(permission_keys::kAdminSync)) {
        const bool online = container_.read(isOnlineProvider).isOnline();
        SyncNotifier& sync = container_.read(syncProvider);
        const SyncState& state = sync.state();
        // The same reading as the header's sync button: never "Connected"
        // beside a failure.
        const SyncHealth health = SyncHealth::of(state, online);
        std::vector<QWidget*> rows;
        // Green with the route icon is the normal look, which syncing and connected keep. The
        // switch has no default branch, so a compiler can warn when a condition is added and not
        // handled.
        AppIcon linkIcon = AppIcon::Route;
        QColor linkTone = kSettingsGreen;
        switch (health.condition) {
        case SyncCondition::signInNeeded: linkIcon = AppIcon::Person; linkTone = kSettingsRed; break;
        case SyncCondition::failed: linkIcon = AppIcon::Info; linkTone = kSettingsRed; break;
        case SyncCondition::offline: linkIcon = AppIcon::NoNetwork; linkTone = kSettingsOrange; break;
        case SyncCondition::syncing:
        case SyncCondition::connected: break;
        }
        auto* connectivity = new SettingsTile(linkIcon, linkTone, health.headline(), health.detail(), body_);
        // In the other conditions this tile gets no action and is there just to be read.
        if (health.condition == SyncCondition::signInNeeded) {
            connectivity->setAction([holder] { runDetached(signInAgain(*holder), QStringLiteral("The sign-in again")); });
        }
        rows.push_back(connectivity);
        rows.push_back(settingsDivider(body_));
        QString statusTitle;
        switch (state.status) {
        case SyncStatus::idle: statusTitle = tr("Ready to sync"); break;
        case SyncStatus::uploading: statusTitle = tr("Uploading..."); break;
        case SyncStatus::downloading: statusTitle = tr("Downloading..."); break;
        case SyncStatus::done: statusTitle = tr("Synced"); break;
        case SyncStatus::error: statusTitle = tr("Sync failed"); break;
        }
        const bool failed = health.failing();
        // A count of refusals matters here once a run has finished; while uploading or
        // downloading, the title of that stage is kept.
        const bool refusals = state.status == SyncStatus::done && state.refused.count > 0;
        QString statusSubtitle;
        // The order of the tests is the order of importance. A finished run with three refused
        // changes has a last sync time as well, but it shows the refusals and has its title
        // "Synced" replaced; the time appears when there is neither a failure nor a refusal.
        if (failed) {
            statusSubtitle = health.error;
        } else if (refusals) {
            statusTitle = tr("Synced with refusals");
            statusSubtitle = state.refused.text();
        } else if (!state.lastSync) {
            statusSubtitle = tr("Never synced");
        } else {
            statusSubtitle = tr("Last sync: %1").arg(ShownFmt::dateTime(*state.lastSync));
        }
        auto* status = new SettingsTile(failed || refusals ? AppIcon::Info : AppIcon::ClipboardCheck,
                                        failed ? kSettingsRed : refusals ? kSettingsOrange : kSettingsIndigo,
                                        statusTitle, statusSubtitle, body_);
        // With nothing waiting there is no badge, and "0 pending" does not appear.
        if (state.pending >= 1) status->setTrailing(settingsBadge(tr("%1 pending").arg(state.pending), kSettingsOrange, body_));
        rows.push_back(status);
        rows.push_back(settingsDivider(body_));
        // Both sync tiles below depend on this, so a second run cannot be started from them while
        // one is going on.
        const bool available = online && !sync.isBusy();
        // The pending count changes just the words: the tile can be pressed with nothing to
        // upload.
        auto* syncNowTile = new SettingsTile(AppIcon::Growth, kSettingsAccent, tr("Sync Now"),
                                             state.pending < 1 ? tr("Everything up to date")
                                                               : tr("%1 changes to upload").arg(state.pending),
                                             body_);
        if (available) syncNowTile->setAction([this] { syncNow(); });
        rows.push_back(syncNowTile);
        rows.push_back(settingsDivider(body_));
        auto* full = new SettingsTile(AppIcon::Mosaic, kSettingsIndigo, tr("Full Sync from Server"),
                                      tr("Re-download all data (branches, products, customers…)"), body_);
        if (available) {
            // Started detached and not as a screen task, with the container as its one capture.
            // This page follows its progress through the notifier's changed signal.
            full->setAction([holder] {
                runDetached(holder->read(syncProvider).fullSync(), QStringLiteral("The full synchronisation"));
            });
        }
        rows.push_back(full);
        // The right was read earlier and may be out of date, which is why confirmResetStock()
        // checks both conditions again when the tile is pressed.
        if (session && controller_->mayResetStock()) {
            rows.push_back(settingsDivider(body_));
            auto* reset = new SettingsTile(AppIcon::DeleteSweep, kSettingsRed, tr("Reset Main Stock"),
                                           tr("Keep products, set main stock quantities to 0"), body_);
            reset->setAction([this] { confirmResetStock(); });
            rows.push_back(reset);
        }
        const QUrl server = container_.read(apiClientProvider).baseUrl();
        sections->addWidget(section(SettingsController::syncSectionLabel(server), rows));
    }

    auto* tour = new SettingsTile(AppIcon::Play, kSettingsAccent, tr("Restart App Tour"),
                                  tr("Walk through inventory, stock, prices, POS and reports"), body_);
    tour->setAction([holder, session] {
        // Going away may delete this tile: keep only copies past this point.
        ProviderContainer* container = holder;
        tour::TourController& guide = container->read(tour::tourControllerProvider);
        // The session is a copy from when the tile was built, so the reset goes to the business
        // shown on this page. Without one, the tour starts with no reset.
        if (session) guide.resetForBusiness(session->businessId);
        guide.start(tour::AppTourGuide::Full);
        container->read(appRouterProvider).go(QStringLiteral("/dashboard"));
    });
    sections->addWidget(section(tr("GUIDE"), {tour}));

    // The if tests whether the optional holds a refusal, not whether the call worked. The first
    // tile gets no action and is plain text; the one below it starts the removal.
    if (const std::optional<admin::RefusedRegistration>& refused = controller_->refusedRegistration()) {
        auto* refusal = new SettingsTile(AppIcon::Info, kSettingsRed, tr("Registration refused"),
                                         admin::SettingsService::refusedRegistrationText(*refused), body_);
        refusal->setObjectName(QStringLiteral("registrationRefused"));
        refusal->setTitleColor(kSettingsRed);
        auto* remove = new SettingsTile(AppIcon::DeleteSweep, kSettingsRed, tr("Remove Business From This Device"),
                                        tr("Removes the business and everything not sent; you can then register "
                                           "again with another email address"),
                                        body_);
        remove->setAction([this] { confirmRemoveBusiness(); });
        sections->addWidget(section(tr("REGISTRATION"), {refusal, settingsDivider(body_), remove}));
    }

    auto* signOutTile = new SettingsTile(AppIcon::Logout, kSettingsRed, tr("Sign Out"), tr("Sign out of your account"),
                                         body_);
    signOutTile->setTitleColor(kSettingsRed);
    signOutTile->setAction([this] { signOut(); });
    sections->addWidget(section(tr("ACCOUNT"), {signOutTile}));

    // Goes in at the top, ahead of whatever else the column holds. An old body may still be in the
    // layout at this point, but a hidden widget takes no space there.
    column_->insertWidget(0, body_, 0, Qt::AlignHCenter);
    body_->setMinimumWidth(0);
    body_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// --- Actions ------------------------------------------------------------------------------

QCoro::Task<void> SettingsScreen::configurePrinter() {
    PrinterLister lister = lister_;
    SettingsController* controller = controller_;
    QCoro::Task<void> screenTask = runScreenTask(this, [this, lister, controller](ScreenScope& scope) -> QCoro::Task<void> {
        std::vector<InstalledPrinter> printers;
        // A failed listing counts as an empty list. The dialog still opens, with its note that
        // discovery is unavailable, and the paper settings can be changed.
        try {
            printers = lister();
        } catch (const std::exception&) {
            printers.clear();
        }
        scope.ensureShown();
        auto* dialog = new ReceiptPrinterDialog(controller->printerSettings(), std::move(printers), this);
        // open() returns at once and the dialog deletes itself after closing. That is why the
        // result is fetched in the accepted handler, through a guarded pointer, and not after the
        // call.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ReceiptPrinterDialog> shown(dialog);
        // The controller is the receiver, so the connection ends with it. Cancelling does not emit
        // accepted, and the stored settings then stay as they were.
        connect(dialog, &QDialog::accepted, controller, [controller, shown] {
            if (shown) controller->savePrinterSettings(shown->settings());
        });
        dialog->open();
        co_return;
    });
    co_await std::move(screenTask);
}

// The code is taken by value because the chip that passed it is replaced while the save runs: the
// controller's saving flag triggers a rebuild.
QCoro::Task<void> SettingsScreen::saveCurrency(QString code) {
    SettingsController* controller = controller_;
    ProviderContainer* holder = &container_;
    QCoro::Task<void> screenTask = runScreenTask(this, [controller, holder, code](ScreenScope& scope) -> QCoro::Task<void> {
        const bool written = co_await scope.step(controller->saveCurrency(code));
        // False means that nothing was written, so no success is announced.
        if (written) {
            holder->read(windowMessagesProvider)
                .show(MessageKind::success, admin::SettingsService::currencySetMessage(code));
        }
    });
    co_await std::move(screenTask);
}

// Works like saveCurrency(), but shows no message of its own when it succeeds.
QCoro::Task<void> SettingsScreen::saveLanguage(QString code) {
    SettingsController* controller = controller_;
    QCoro::Task<void> screenTask = runScreenTask(this, [controller, code](ScreenScope& scope) -> QCoro::Task<void> {
        co_await scope.step(controller->saveLanguage(code));
    });
    co_await std::move(screenTask);
}

QCoro::Task<void> SettingsScreen::syncNow() {
    ProviderContainer* holder = &container_;
    QCoro::Task<void> screenTask = runScreenTask(this, [holder](ScreenScope& scope) -> QCoro::Task<void> {
        SyncNotifier& sync = holder->read(syncProvider);
        co_await scope.step(sync.sync());
        // sync() may finish without throwing and still have failed, so the outcome is read from
        // the notifier's state afterwards. An error comes before refusals, and a clean run shows
        // no message, since the tiles already tell of it.
        if (sync.state().status == SyncStatus::error) {
            // The error text is taken from the same reading that the status tile uses, so the
            // message and the tile agree.
            const SyncHealth health = SyncHealth::of(sync.state(), holder->read(isOnlineProvider).isOnline());
            holder->read(windowMessagesProvider).show(MessageKind::error, tr("Sync failed: %1").arg(health.error), 8000);
        } else if (sync.state().refused.count > 0) {
            holder->read(windowMessagesProvider).show(MessageKind::warning, sync.state().refused.text(), 8000);
        }
    });
    co_await std::move(screenTask);
}

// Asks before the stock is reset; the work itself is in resetStockNow(), which the dialog starts
// once the user agrees.
QCoro::Task<void> SettingsScreen::confirmResetStock() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    // Tested again at the press, as the session or the right may have changed since the tile was
    // drawn.
    if (!session || !controller_->mayResetStock()) co_return;
    const ConfirmDialogTexts texts{
        .objectName = QStringLiteral("ResetMainStockDialog"),
        .title = tr("Reset Main Stock?"),
        .text = tr("What will happen:\n"
                   "• All main-branch product quantities will be set to 0.\n"
                   "• Product names, prices, and details are kept.\n"
                   "• Opening and closing stock records for today will also be reset to 0.\n"
                   "• This cannot be undone automatically — use this only for a fresh stock count.\n\n"
                   "Only use this when you are starting a completely fresh stock count and want to begin from zero."),
        .confirm = tr("Yes, Reset to 0"),
        // Every main row is written and queued: with many products, a while.
        .working = tr("Resetting main stock… This may take a minute with many products.")};
    // The dialog may call back after the screen has gone, so the callback holds a guarded pointer
    // and then does nothing.
    QPointer<SettingsScreen> self(this);
    openConfirmDialog(this, texts, [self]() -> QCoro::Task<void> {
        // Awaited without a catch, so a failed reset passes through the callback to the dialog,
        // unlike the sign-out below, which catches its own failure.
        if (self) co_await self->resetStockNow();
    });
}

// After the wait only locals are used, so the result can still be shown in the window if the user
// has left this page in the meantime.
QCoro::Task<void> SettingsScreen::resetStockNow() {
    SettingsController* controller = controller_;
    ProviderContainer* holder = &container_;
    const qint64 count = co_await controller->resetMainStock();
    holder->read(windowMessagesProvider)
        .show(MessageKind::error, admin::SettingsService::resetMessage(count), 5000);
}

// Signs out at once when nothing would be lost, and asks first otherwise. Both ways end in
// signOutNow(), so a change to the sign-out itself belongs there.
QCoro::Task<void> SettingsScreen::signOut() {
    SettingsController* controller = controller_;
    ProviderContainer* holder = &container_;
    QPointer<SettingsScreen> self(this);
    // One set of options serves the screen task and the dialog's own catch, so a failure is worded
    // alike and stays for 8 seconds on both ways.
    const ScreenTaskOptions plainWords{.messageMs = 8000};
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [self, controller, holder, plainWords](ScreenScope& scope) -> QCoro::Task<void> {
            const std::optional<AppSession> session = holder->read(sessionProvider).value();
            const qint64 unsent = co_await scope.step(controller->unsentChanges());
            // With 0 unsent changes there is nothing to warn of, and without a session there is no
            // business to name. A single unsent change is enough to bring up the dialog.
            if (unsent < 1 || !session) {
                co_await scope.step(self->signOutNow());
                co_return;
            }
            // A business without a name is called by its id, so the warning does not have a gap.
            const QString business = session->businessName.isEmpty() ? session->businessId : session->businessName;
            const ConfirmDialogTexts texts{.objectName = QStringLiteral("SignOutDialog"),
                                           .title = tr("Sign Out?"),
                                           .text = admin::SettingsService::unsentWarning(unsent, business),
                                           .confirm = tr("Sign Out")};
            // A refused sign-out closes the dialog: there is nothing to try
            // again in it, and the reason shows in the window.
            openConfirmDialog(self, texts, [self, holder, plainWords]() -> QCoro::Task<void> {
                if (!self) co_return;
                try {
                    co_await self->signOutNow();
                } catch (...) {
                    // The text has to be made inside the catch block: std::current_exception() is
                    // empty once the handler has ended.
                    holder->read(windowMessagesProvider)
                        .show(MessageKind::error, screenFailureText(std::current_exception(), plainWords),
                              plainWords.messageMs);
                }
            });
        },
        plainWords);
    co_await std::move(screenTask);
}

// Offers the removal of a business whose registration was refused. It reads the losses, asks with
// them in the text, and leaves the work to removeBusinessNow().
QCoro::Task<void> SettingsScreen::confirmRemoveBusiness() {
    SettingsController* controller = controller_;
    ProviderContainer* holder = &container_;
    QPointer<SettingsScreen> self(this);
    QCoro::Task<void> screenTask = runScreenTask(self, [self, controller, holder](ScreenScope& scope) -> QCoro::Task<void> {
        const std::optional<AppSession> session = holder->read(sessionProvider).value();
        // The refusal may have been cleared by a later read since the tile was drawn, and without
        // one there is nothing to remove here.
        if (!session || !controller->refusedRegistration()) co_return;
        // Read before the dialog opens, because its warning tells the user what would be lost.
        const admin::UnsentLosses losses = co_await scope.step(controller->unsentLosses());
        const QString business = session->businessName.isEmpty() ? session->businessId : session->businessName;
        const ConfirmDialogTexts texts{.objectName = QStringLiteral("RemoveBusinessDialog"),
                                       .title = tr("Remove %1 From This Device?").arg(business),
                                       .text = admin::SettingsService::removalWarning(losses, business),
                                       .confirm = tr("Remove Business")};
        openConfirmDialog(self, texts, [self]() -> QCoro::Task<void> {
            if (self) co_await self->removeBusinessNow();
        });
    });
    co_await std::move(screenTask);
}

// The move to the login page follows the removal. If the removal throws, that line is skipped and
// the user stays on this page.
QCoro::Task<void> SettingsScreen::removeBusinessNow() {
    SettingsController* controller = controller_;
    ProviderContainer* holder = &container_;
    QPointer<SettingsScreen> self(this);
    co_await controller->removeRefusedBusiness();
    if (self) holder->read(appRouterProvider).go(QStringLiteral("/login"));
}

// Used directly by signOut() and from its dialog. A refused sign-out throws past the navigation,
// and if the screen has gone during the wait the user is not pulled to the login page from
// elsewhere.
QCoro::Task<void> SettingsScreen::signOutNow() {
    SettingsController* controller = controller_;
    ProviderContainer* holder = &container_;
    QPointer<SettingsScreen> self(this);
    co_await controller->signOut();
    if (self) holder->read(appRouterProvider).go(QStringLiteral("/login"));
}

}  // namespace vx
