/*
 * Lays out the sign-in form and connects it to a shared LoginController. A click or Enter leads to
 * submit(), which copies the fields and starts the controller's run; each changed() signal from
 * the controller leads back to render(), which redraws the messages and the busy button.
 * Connectivity has its own path through showConnectivity(). The constructor calls both redraws
 * once, since signals report only later changes.
 */
#include "presentation/auth/login_screen.h"

#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "services/sync/connectivity.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vx::auth {

LoginScreen::LoginScreen(ProviderContainer& container, std::optional<QString> email, QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::make_shared<LoginController>(container)) {
    setObjectName(QStringLiteral("LoginScreen"));
    setProperty("vxRole", "authPage");
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    auto* scroll = new PageScrollArea(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("loginContent"));
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    // Shares the spare height with the stretch of 2 at the end: with 300 spare pixels, 100 go
    // above the form and 200 below.
    column->addStretch(1);

    auto* badge = new QLabel(content);
    badge->setFixedSize(80, 80);
    badge->setAlignment(Qt::AlignCenter);
    badge->setProperty("vxRole", "authBadge");
    badge->setPixmap(appIcon(AppIcon::Calculator, AppTheme::light().authOnAccent, 44).pixmap(44, 44));
    column->addWidget(badge, 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Vorlitrex"), content);
    title->setProperty("vxRole", "authTitle");
    column->addWidget(title, 0, Qt::AlignHCenter);
    subtitle_ = new QLabel(content);
    subtitle_->setProperty("vxRole", "authMuted");
    column->addWidget(subtitle_, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    card_ = new QWidget(content);
    card_->setObjectName(QStringLiteral("loginCard"));
    card_->setProperty("vxRole", "authCard");
    card_->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(card_, 0, Qt::AlignHCenter);
    auto* form = new QVBoxLayout(card_);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(8);

    auto* heading = new QLabel(tr("Let's go!"), card_);
    heading->setProperty("textStyle", "titleLarge");
    form->addWidget(heading);
    auto* line = new QLabel(tr("Sign in to continue"), card_);
    line->setProperty("vxRole", "authMuted");
    form->addWidget(line);

    offlineNotice_ = new OfflineNotice(tr("No internet — signing in from local data"), card_);
    form->addWidget(offlineNotice_);

    email_ = new QLineEdit(card_);
    email_->setObjectName(QStringLiteral("email"));
    email_->setPlaceholderText(tr("Email address"));
    email_->setAccessibleName(tr("Email address"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    form->addWidget(email_);
    emailError_ = makeFieldError(email_, card_);
    form->addWidget(emailError_);

    auto* passwordRow = new QHBoxLayout();
    password_ = new QLineEdit(card_);
    password_->setObjectName(QStringLiteral("password"));
    password_->setPlaceholderText(tr("Password"));
    password_->setAccessibleName(tr("Password"));
    // Has to agree with passwordHidden_, which starts true, and with the toggle's own start, or
    // the first click would show the wrong icon.
    password_->setEchoMode(QLineEdit::Password);
    passwordToggle_ = new PasswordToggle(card_);
    passwordRow->addWidget(password_, 1);
    passwordRow->addWidget(passwordToggle_);
    form->addLayout(passwordRow);
    passwordError_ = makeFieldError(password_, card_);
    form->addWidget(passwordError_);

    loginButton_ = new BusyButton(tr("LOG IN"), card_);
    loginButton_->setObjectName(QStringLiteral("loginButton"));
    loginButton_->setProperty("vxRole", "authButton");
    loginButton_->setDefault(true);
    form->addSpacing(8);
    form->addWidget(loginButton_);

    auto* registerRow = new QHBoxLayout();
    auto* noAccount = new QLabel(tr("Don't have an account? "), card_);
    auto* registerLink = new QPushButton(tr("Create an account"), card_);
    registerLink->setObjectName(QStringLiteral("registerLink"));
    registerLink->setProperty("vxRole", "authLink");
    registerLink->setFlat(true);
    registerLink->setCursor(Qt::PointingHandCursor);
    registerLink->setAccessibleName(tr("Create an account"));
    registerRow->addStretch(1);
    registerRow->addWidget(noAccount);
    registerRow->addWidget(registerLink);
    registerRow->addStretch(1);
    form->addLayout(registerRow);

    column->addStretch(2);

    // The returned task is dropped here; the run goes on without it. Repeated clicks are harmless
    // to a run in progress, because login() returns at once while busy.
    connect(loginButton_, &QPushButton::clicked, this, [this] { submit(); });
    // A default button reacts to Enter by itself only inside a QDialog, and this page is a plain
    // widget, so the key needs its own handling.
    submitOnEnter(card_, [this] { submit(); });
    connect(passwordToggle_, &QToolButton::clicked, this, &LoginScreen::togglePassword);
    // Captures the container by reference, so the container has to outlive the page.
    connect(registerLink, &QPushButton::clicked, this,
            [&container] { container.read(appRouterProvider).go(QStringLiteral("/register")); });
    // A refused form emits changed() once. An accepted one emits it three times: after validation,
    // when busy is set and when it is cleared.
    connect(controller_.get(), &LoginController::changed, this, &LoginScreen::render);
    connect(&container_.read(isOnlineProvider), &Connectivity::onlineChanged, this, &LoginScreen::showConnectivity);

    // The text has to be in place before the page is shown, because showEvent picks the field to
    // focus by whether the address is empty.
    if (email && !email->isEmpty()) {
        email_->setText(*email);
        password_->setFocus();
    }
    showConnectivity();
    render();
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first field to fill: the password when the address is already there.
    takeInitialFocus(this, email_->text().isEmpty() ? email_ : password_);
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A wide window shows the card 520 wide and centred; a narrow one gives it the whole width.
    const bool wide = event->size().width() >= 700;
    // This is the column of the scrolled content, which holds the card, and not the page's outer
    // layout.
    QLayout* column = card_->parentWidget()->layout();
    if (wide) {
        // Sets the minimum and the maximum width together, so the narrow case has to undo both;
        // with only the minimum reset, the card could never grow past 520.
        card_->setFixedWidth(520);
        column->setAlignment(card_, Qt::AlignHCenter);
    } else {
        card_->setMinimumWidth(0);
        card_->setMaximumWidth(QWIDGETSIZE_MAX);
        // Without an alignment the layout stretches the card over the column: a content width of
        // 480 gives 448 after the two margins of 16.
        column->setAlignment(card_, Qt::Alignment());
    }
}

// Affects the display only. login() reads the connectivity again when a run starts, so a change
// after this call still decides how the user is signed in.
void LoginScreen::showConnectivity() {
    const bool online = container_.read(isOnlineProvider).isOnline();
    subtitle_->setText(online ? tr("Manage your business, anywhere.") : tr("Offline mode — local data only"));
    offlineNotice_->setVisible(!online);
}

// Takes everything from the controller and keeps no copy, so it can run any number of times and in
// any order with the other updates.
void LoginScreen::render() {
    showFieldError(emailError_, controller_->fieldErrors().email);
    showFieldError(passwordError_, controller_->fieldErrors().password);
    loginButton_->setBusy(controller_->busy());
}

QCoro::Task<void> LoginScreen::submit() {
    // A run while another goes on ends at once. The run keeps the
    // controller: it finishes after the router has replaced the page.
    QCoro::Task<void> run = runScreenTask(
        this,
        [controller = controller_, email = email_->text(), password = password_->text()](ScreenScope& scope) {
            // Email and password were copied when submit() was called, so typing during the run
            // does not change what is sent.
            return controller->login(scope, email, password);
        },
        ScreenTaskOptions{});
    // The form is checked as the run starts: a refused one sends the focus
    // to its first field in error.
    if (!controller_->fieldErrors().ok()) FieldError::focusFirst({emailError_, passwordError_});
    // While another run is busy, the new one returns before validating. The stored errors are then
    // those of the accepted form, so the focus stays where it is.
    return run;
}

// The flag is flipped first, then the field and the button are both set from it, which keeps the
// two in step.
void LoginScreen::togglePassword() {
    passwordHidden_ = !passwordHidden_;
    password_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
    passwordToggle_->setPasswordHidden(passwordHidden_);
}

}  // namespace vx::auth
