#include "presentation/auth/login_screen.h"

#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "core/router/app_router.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "data/local/app_database.h"
#include "services/auth/auth_service.h"
#include "services/sync/sync_notifier.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace vx::auth {

using json = nlohmann::ordered_json;

bool isServerRefusal(int status) {
    // No answer, a time-out, a throttled request or a server fault: the
    // server could not decide, so the device's own check may.
    if (status == 0 || status == 408 || status == 429) return false;
    return status >= 400 && status <= 499;
}

namespace {

// The text of a refusal: the server's own message when it sent one.
QString refusalText(const ApiError& error) {
    const json& body = error.body();
    if (body.is_object()) {
        auto it = body.find("message");
        if (it != body.end() && it->is_string() && !it->get<std::string>().empty()) {
            return QString::fromStdString(it->get<std::string>());
        }
    }
    return error.message();
}

bool isPresent(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

struct OnlineAnswer {
    QString accessToken;
    QString refreshToken;
    AppSession session;
};

// Reads the sign-in answer; throws when it lacks a key or has a value of another type.
OnlineAnswer readOnlineAnswer(const json& body) {
    const json& data = body.at("data");
    if (!data.is_object()) throw SessionFormatError("the answer has no data object");
    OnlineAnswer answer;
    answer.accessToken = QString::fromStdString(data.at("access_token").get<std::string>());
    answer.refreshToken = QString::fromStdString(data.at("refresh_token").get<std::string>());
    json user = data.at("user");
    if (!user.is_object()) throw SessionFormatError("the answer's user is not an object");
    if (!isPresent(user, "business") && isPresent(data, "business")) user["business"] = data["business"];
    if (!isPresent(user, "business_name")) {
        if (isPresent(data, "business_name")) {
            user["business_name"] = data["business_name"];
        } else if (isPresent(data, "businessName")) {
            user["business_name"] = data["businessName"];
        }
    }
    answer.session = AppSession::fromJson(user);
    return answer;
}

// The session the server gives, or none when the server could not answer
// (no connection, a time-out, a server fault, an answer of another shape) or
// the tokens could not be stored. A refusal throws LoginRefused.
QCoro::Task<std::optional<AppSession>> onlineSession(ApiClient& api, QString email, QString password) {
    json body = json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const QString path = QStringLiteral("/api/auth/login");

    std::optional<ApiResponse> response;
    std::optional<LoginRefused> refusal;
    try {
        ApiResponse answer = co_await api.post(path, std::move(body));
        response = std::move(answer);
    } catch (const ApiError& e) {
        if (isServerRefusal(e.status())) refusal.emplace(e.status(), refusalText(e));
    } catch (const std::exception&) {
    }
    if (refusal) throw *refusal;
    std::optional<AppSession> none;
    if (!response) co_return none;

    std::optional<OnlineAnswer> answer;
    try {
        answer = readOnlineAnswer(response->body);
    } catch (const std::exception&) {
    }
    if (!answer) co_return none;

    bool stored = false;
    try {
        co_await api.saveTokens(answer->accessToken, answer->refreshToken);
        stored = true;
    } catch (const std::exception&) {
    }
    if (!stored) co_return none;
    std::optional<AppSession> session = answer->session;
    co_return session;
}

// A business name worth keeping: not empty, and not the application's own name.
bool isUsableBusinessName(const QString& name) {
    QString normal = name.trimmed().toLower();
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    normal.remove(spaces);
    return !normal.isEmpty() && normal != QLatin1String("vorlitrex");
}

std::optional<db::User> userByEmail(db::Executor& ex, const db::UsersTable& users, const QString& email) {
    const QString wanted = normalizeEmail(email);
    for (auto& user : ex.select(users, db::Query{})) {
        if (normalizeEmail(user.email) == wanted) return std::move(user);
    }
    return std::nullopt;
}

// Keeps the business and the password hash on the device so that a later
// sign-in works offline. Gives whether the user's row was there already.
QCoro::Task<bool> cacheSignIn(db::AppDatabase& database, AppSession session, QString password) {
    const auto businesses = database.businesses();
    const auto users = database.users();
    auto job = [businesses, users, session, password](db::Executor& ex) {
        const QDateTime now = QDateTime::currentDateTime();
        if (isUsableBusinessName(session.businessName)) {
            db::BusinessesCompanion business{.id = session.businessId,
                                             .name = session.businessName.trimmed(),
                                             .currency = session.currency,
                                             .language = session.language,
                                             .createdAt = now,
                                             .updatedAt = now};
            ex.insertOnConflictUpdate(businesses, business);
        }
        const auto user = userByEmail(ex, users, session.email);
        if (!user) return false;
        db::UsersCompanion change{.branchId = session.branchId,
                                  .passwordHash = hashPassword(password),
                                  .updatedAt = now};
        ex.update(users, users.id().equals(user->id), change);
        return true;
    };
    const bool existed = co_await database.transaction(std::move(job));
    co_return existed;
}

// The first download creates the user's row without a password hash; the
// typed password goes into it so that the next sign-in works offline too.
QCoro::Task<void> completePasswordHash(db::AppDatabase& database, QString email, QString password, bool rowExisted) {
    const auto users = database.users();
    auto job = [users, email, password, rowExisted](db::Executor& ex) {
        const auto user = userByEmail(ex, users, email);
        if (!user || (rowExisted && !user->passwordHash.isEmpty())) return;
        db::UsersCompanion change{.passwordHash = hashPassword(password), .updatedAt = QDateTime::currentDateTime()};
        ex.update(users, users.id().equals(user->id), change);
    };
    co_await database.run(std::move(job));
}

QString describe(const std::exception_ptr& error) { return messageOf(error); }

}  // namespace

LoginController::LoginController(ProviderContainer& container)
    : container_(container), warningTimer_(container.read(clockProvider), this, [this] {
          if (message_ && message_->kind == ScreenMessage::Kind::Warning) setMessage(std::nullopt);
      }) {}

LoginFieldErrors LoginController::validate(const QString& email, const QString& password) {
    LoginFieldErrors errors;
    if (!email.contains(QLatin1Char('@'))) errors.email = tr("Enter a valid email");
    if (password.size() < 6) errors.password = tr("Too short");
    return errors;
}

bool LoginController::isOnline() const { return container_.read(isOnlineProvider).isOnline(); }

void LoginController::clearMessage() { setMessage(std::nullopt); }

void LoginController::setBusy(bool busy) {
    busy_ = busy;
    emit changed();
}

void LoginController::setMessage(std::optional<ScreenMessage> message) {
    warningTimer_.stop();
    message_ = std::move(message);
    if (message_ && message_->kind == ScreenMessage::Kind::Warning) warningTimer_.start(kWarning);
    emit changed();
}

QCoro::Task<void> LoginController::login(QString email, QString password) {
    if (busy_) co_return;
    fieldErrors_ = validate(email, password);
    if (!fieldErrors_.ok()) {
        emit changed();
        co_return;
    }
    // The run outlives the page: the router replaces it once the session is saved.
    const std::shared_ptr<LoginController> self = shared_from_this();
    ProviderContainer& container = container_;
    setMessage(std::nullopt);
    setBusy(true);

    const bool online = container.read(isOnlineProvider).isOnline();
    const QString typedEmail = email.trimmed();
    db::AppDatabase& database = container.read(db::dbProvider);
    std::exception_ptr failure;
    try {
        std::optional<AppSession> session;
        bool signedInOnline = false;
        if (online) {
            ApiClient& api = container.read(apiClientProvider);
            std::optional<AppSession> fromServer = co_await onlineSession(api, typedEmail, password);
            signedInOnline = fromServer.has_value();
            session = std::move(fromServer);
        }
        if (!session) {
            AuthService auth(database);
            AppSession local = co_await auth.loginOffline(typedEmail, password);
            session = std::move(local);
        }

        bool rowExisted = true;
        if (online) {
            try {
                const bool existed = co_await cacheSignIn(database, *session, password);
                rowExisted = existed;
            } catch (const std::exception&) {
                qDebug().noquote() << "Could not cache the online login locally: " + describe(std::current_exception());
            }
        }

        SessionNotifier& notifier = container.read(sessionNotifierProvider);
        co_await notifier.save(*session);

        if (online) {
            SyncNotifier& sync = container.read(syncProvider);
            co_await sync.sync();
            if (auto current = container.read(sessionProvider).value()) session = std::move(current);
            if (signedInOnline) {
                try {
                    co_await completePasswordHash(database, session->email, password, rowExisted);
                } catch (const std::exception&) {
                    qDebug().noquote() << "Could not cache the online login locally: " +
                                              describe(std::current_exception());
                }
            }
        }

        if (self->screenShown_) container.read(appRouterProvider).go(QStringLiteral("/dashboard"));
        if (!session->branchId && !session->isAdmin() && self->screenShown_) {
            setMessage(ScreenMessage{ScreenMessage::Kind::Warning,
                                     tr("⚠️ You have not been assigned to a branch. Please ask your administrator "
                                        "to assign you.")});
        }

        // Sent rows of other businesses are of no more use; their unsent changes stay until they are sent.
        const auto queue = database.syncQueue();
        const QString businessId = session->businessId;
        auto cleanUp = [queue, businessId](db::Executor& ex) {
            ex.deleteWhere(queue, queue.businessId().notEquals(businessId) && queue.synced().equals(true));
        };
        co_await database.run(std::move(cleanUp));
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) setMessage(ScreenMessage{ScreenMessage::Kind::Error, shownErrorText(failure)});
    setBusy(false);
}

// ---------------------------------------------------------------------------

LoginScreen::LoginScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::make_shared<LoginController>(container)) {
    setObjectName(QStringLiteral("LoginScreen"));
    controller_->setScreenShown(true);
    setProperty("vxRole", "authPage");
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("loginContent"));
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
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
    emailError_ = makeFieldError(card_);
    form->addWidget(emailError_);

    auto* passwordRow = new QHBoxLayout();
    password_ = new QLineEdit(card_);
    password_->setObjectName(QStringLiteral("password"));
    password_->setPlaceholderText(tr("Password"));
    password_->setAccessibleName(tr("Password"));
    password_->setEchoMode(QLineEdit::Password);
    passwordToggle_ = new PasswordToggle(card_);
    passwordRow->addWidget(password_, 1);
    passwordRow->addWidget(passwordToggle_);
    form->addLayout(passwordRow);
    passwordError_ = makeFieldError(card_);
    form->addWidget(passwordError_);

    messageArea_ = new MessageArea(card_);
    form->addWidget(messageArea_);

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

    connect(loginButton_, &QPushButton::clicked, this, &LoginScreen::submit);
    connect(email_, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(password_, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(passwordToggle_, &QToolButton::clicked, this, &LoginScreen::togglePassword);
    connect(registerLink, &QPushButton::clicked, this,
            [&container] { container.read(appRouterProvider).go(QStringLiteral("/register")); });
    connect(controller_.get(), &LoginController::changed, this, &LoginScreen::render);
    connect(&container_.read(isOnlineProvider), &Connectivity::onlineChanged, this, &LoginScreen::showConnectivity);

    showConnectivity();
    render();
}

LoginScreen::~LoginScreen() { controller_->setScreenShown(false); }

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A wide window shows the card 520 wide and centred; a narrow one gives it the whole width.
    const bool wide = event->size().width() >= 700;
    QLayout* column = card_->parentWidget()->layout();
    if (wide) {
        card_->setFixedWidth(520);
        column->setAlignment(card_, Qt::AlignHCenter);
    } else {
        card_->setMinimumWidth(0);
        card_->setMaximumWidth(QWIDGETSIZE_MAX);
        column->setAlignment(card_, Qt::Alignment());
    }
}

void LoginScreen::showConnectivity() {
    const bool online = container_.read(isOnlineProvider).isOnline();
    subtitle_->setText(online ? tr("Manage your business, anywhere.") : tr("Offline mode — local data only"));
    offlineNotice_->setVisible(!online);
}

void LoginScreen::render() {
    showFieldError(emailError_, controller_->fieldErrors().email);
    showFieldError(passwordError_, controller_->fieldErrors().password);
    messageArea_->showMessage(controller_->message());
    loginButton_->setBusy(controller_->busy());
}

void LoginScreen::submit() {
    if (controller_->busy()) return;
    controller_->login(email_->text(), password_->text());
}

void LoginScreen::togglePassword() {
    passwordHidden_ = !passwordHidden_;
    password_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
    passwordToggle_->setPasswordHidden(passwordHidden_);
}

}  // namespace vx::auth
