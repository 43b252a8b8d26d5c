/*
 * Builds the registration form and keeps it in step with a RegisterController, which checks and
 * sends what was typed. A submit copies the fields into a RegisterForm and starts a screen task on
 * the controller. The controller's changed signal then leads to render(), which puts the field
 * messages and the busy state back on the widgets. Width and connectivity run apart from this: one
 * swaps the header for the side panel, the other toggles the offline notice. All three updates use
 * the widgets without null checks, so the constructor first calls them at its very end.
 */
#include "presentation/auth/register_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "core/utils/names.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace vx::auth {

namespace {

// Two fields side by side when the row is wider than 450, else one above the
// other. Side by side their tops stay in line when only one shows a message.
class PairRow : public QWidget {
public:
    // Takes over both widgets, which the layout moves under this row. Equal stretch gives them
    // equal widths side by side. The row starts stacked, and the first resize picks the real
    // direction.
    PairRow(QWidget* first, QWidget* second, QWidget* parent) : QWidget(parent) {
        layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(12);
        layout_->addWidget(first, 1, Qt::AlignTop);
        layout_->addWidget(second, 1, Qt::AlignTop);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The test is strict and uses the row's own width, not the window's: 450 stays stacked,
        // 451 goes side by side.
        layout_->setDirection(event->size().width() > 450 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QBoxLayout* layout_;
};

// A small icon in a rounded translucent square above a short caption.
QWidget* featureChip(const QString& text, const QIcon& icon, QWidget* parent) {
    auto* chip = new QWidget(parent);
    auto* layout = new QVBoxLayout(chip);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* square = new QLabel(chip);
    // The square is fixed at 56 and the pixmap is asked for at 28, so the centred icon keeps 14
    // pixels free on each side.
    square->setFixedSize(56, 56);
    square->setAlignment(Qt::AlignCenter);
    square->setProperty("vxRole", "glassTile");
    square->setPixmap(icon.pixmap(28, 28));
    auto* caption = new QLabel(text, chip);
    layout->addWidget(square, 0, Qt::AlignHCenter);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    return chip;
}

// A caption above its field, with the field's message below it; a counter
// of the field's length, when given, at the end of the caption's line.
QWidget* captioned(const QString& caption, QWidget* field, FieldError* error, QWidget* parent,
                   QWidget* extra = nullptr, QLabel* counter = nullptr) {
    // The field, message, counter and extra widget come in with another parent, and adding them to
    // this box's layout moves them under the box. They are then hidden, moved and deleted together
    // with it.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(caption, box);
    label->setProperty("vxRole", "authCaption");
    nameByCaption(field, label);
    if (counter) {
        counter->setProperty("vxRole", "authNote");
        auto* captionRow = new QHBoxLayout();
        // The stretch on the label takes the free width of the line, which pushes the counter to
        // its end.
        captionRow->addWidget(label, 1);
        captionRow->addWidget(counter);
        layout->addLayout(captionRow);
    } else {
        layout->addWidget(label);
    }
    if (extra) {
        // The extra widget shares the field's line, and the field takes all the width it leaves.
        // The password fields use this for their show and hide button.
        auto* row = new QHBoxLayout();
        row->addWidget(field, 1);
        row->addWidget(extra);
        layout->addLayout(row);
    } else {
        layout->addWidget(field);
    }
    // Null for fields that show no message here, such as phone and address; their box then ends at
    // the field.
    if (error) layout->addWidget(error);
    return box;
}

// The object name is a fixed identifier and stays untranslated, while callers pass the hint
// through tr().
QLineEdit* textField(const QString& objectName, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    return field;
}

}  // namespace

// The order of the blocks below matters twice: it sets the order of the fields on the page, and
// Qt's default tab order follows the order in which widgets are created. Moving a block therefore
// moves its tab step too.
RegisterScreen::RegisterScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::make_shared<RegisterController>(container)) {
    const AppTheme& theme = AppTheme::light();
    setObjectName(QStringLiteral("RegisterScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("vxRole", "authPage");

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    auto* columns = new QHBoxLayout();
    columns->setSpacing(0);
    top->addLayout(columns, 1);

    auto* scroll = new PageScrollArea(this);
    // The form and the side panel share the width 3 to 2, about 600 and 400 in a window of 1000. A
    // hidden panel takes no part in the layout, so the form then gets the full width.
    columns->addWidget(scroll, 3);

    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("registerContent"));
    content->setProperty("vxRole", "authPage");
    scroll->setWidget(content);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 20, 20, 20);

    header_ = new QWidget(content);
    auto* headerLayout = new QVBoxLayout(header_);
    auto* icon = new QLabel(header_);
    icon->setPixmap(appIcon(AppIcon::Calculator, theme.authAccent, 56).pixmap(56, 56));
    auto* title = new QLabel(QStringLiteral("Vorlitrex"), header_);
    title->setObjectName(QStringLiteral("title"));
    title->setProperty("vxRole", "authTitle");
    auto* subtitle = new QLabel(tr("Business Registration"), header_);
    subtitle->setProperty("vxRole", "authMuted");
    headerLayout->addWidget(icon, 0, Qt::AlignHCenter);
    headerLayout->addWidget(title, 0, Qt::AlignHCenter);
    headerLayout->addWidget(subtitle, 0, Qt::AlignHCenter);
    contentLayout->addWidget(header_);

    formBox_ = new QWidget(content);
    formBox_->setMaximumWidth(500);
    auto* centred = new QHBoxLayout();
    // The large stretch lets the form take nearly the whole row until it reaches its maximum of
    // 500. What is left is split evenly between the two outer stretches: a row of 660 leaves about
    // 80 on each side.
    centred->addStretch(1);
    centred->addWidget(formBox_, 100);
    centred->addStretch(1);
    contentLayout->addLayout(centred);
    contentLayout->addStretch(1);
    // Inside this constructor the local name hides the form() method.
    auto* form = new QVBoxLayout(formBox_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);

    // The host is read once, while the notice's text is put together. An address without a host
    // gives an empty string, and the sentence then names "the server" instead.
    const QString host = container_.read(apiClientProvider).baseUrl().host();
    offlineNotice_ = new OfflineNotice(tr("Offline — account saved locally and synced to ") +
                                           (host.isEmpty() ? tr("the server") : host) + tr(" when you connect."),
                                       formBox_);
    form->addWidget(offlineNotice_);

    name_ = textField(QStringLiteral("name"), tr("Enter your full name"), formBox_);
    // The message widget is made before the caption box, because the box needs it to place it
    // under the field. The member pointer is what render() and submit() use later.
    nameError_ = makeFieldError(name_, formBox_);
    form->addWidget(captioned(tr("Full Name"), name_, nameError_, formBox_, nullptr,
                              new LengthCounter(name_, kMaxNameLength, formBox_)));

    email_ = textField(QStringLiteral("email"), tr("Enter your email address"), formBox_);
    // This only advises the input method, for example which on-screen keyboard to show. It does
    // not check the text, so other characters can still arrive from a hardware keyboard.
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    emailError_ = makeFieldError(email_, formBox_);
    form->addWidget(captioned(tr("Email Address"), email_, emailError_, formBox_));

    // Fills two members through its reference parameters and returns the finished box. Both
    // password fields have to pass through here before render(), form() or submit() can run, since
    // those read the members set here.
    auto passwordField = [this](QLineEdit*& field, const QString& name, const QString& caption, const QString& hint,
                                FieldError*& error) {
        field = textField(name, hint, formBox_);
        field->setEchoMode(QLineEdit::Password);
        auto* toggle = new PasswordToggle(formBox_);
        // The handler copies the two pointers, so it does not depend on the parameters of this
        // call. Each button changes its own field only, so one password can be readable while the
        // other stays masked.
        connect(toggle, &QToolButton::clicked, this, [field, toggle] {
            // Holds the state after the click, not before it. A masked field gives false here, so
            // it switches to Normal and the button is told the password is no longer hidden.
            const bool hidden = field->echoMode() != QLineEdit::Password;
            field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
            toggle->setPasswordHidden(hidden);
        });
        error = makeFieldError(field, formBox_);
        return captioned(caption, field, error, formBox_, toggle);
    };
    // The two boxes are built in separate statements because C++ leaves the order of call
    // arguments open. Built inside the PairRow call, the confirmation could be created first and
    // come first in the tab order.
    QWidget* password = passwordField(password_, QStringLiteral("password"), tr("Password"), tr("Create a password"),
                                      passwordError_);
    QWidget* confirm = passwordField(confirm_, QStringLiteral("confirmPassword"), tr("Confirm Password"),
                                     tr("Confirm your password"), confirmError_);
    form->addWidget(new PairRow(password, confirm, formBox_));

    phone_ = textField(QStringLiteral("phone"), tr("Enter phone number"), formBox_);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    businessType_ = new ChoiceBox(formBox_);
    businessType_->setObjectName(QStringLiteral("businessType"));
    businessType_->setPlaceholderText(tr("Select business type"));
    businessType_->addItems(RegisterController::businessTypes());
    // Index -1 means nothing is chosen, whatever adding the items may have selected. The
    // placeholder shows only in that state, and form() then leaves the business type at its
    // default.
    businessType_->setCurrentIndex(-1);
    businessTypeError_ = makeFieldError(businessType_, formBox_);
    form->addWidget(new PairRow(captioned(tr("Phone Number"), phone_, nullptr, formBox_),
                                captioned(tr("Business Type"), businessType_, businessTypeError_, formBox_), formBox_));

    businessName_ = textField(QStringLiteral("businessName"), tr("Enter your business name"), formBox_);
    businessNameError_ = makeFieldError(businessName_, formBox_);
    form->addWidget(captioned(tr("Business Name"), businessName_, businessNameError_, formBox_, nullptr,
                              new LengthCounter(businessName_, kMaxNameLength, formBox_)));

    address_ = textField(QStringLiteral("address"), tr("Enter business address"), formBox_);
    form->addWidget(captioned(tr("Business Address"), address_, nullptr, formBox_));

    currency_ = new ChoiceBox(formBox_);
    currency_->setObjectName(QStringLiteral("currency"));
    // The entry shows code and name, but its data is the bare code, which is what form() reads. A
    // currency with code USD and name US Dollar would show "USD - US Dollar" and hand over "USD".
    // Unlike the business type, the selection is not cleared afterwards.
    for (const auto& c : RegisterController::currencies()) currency_->addItem(c.code + QStringLiteral(" - ") + c.name, c.code);
    language_ = new ChoiceBox(formBox_);
    language_->setObjectName(QStringLiteral("language"));
    // Only the name is shown; the code travels as the entry's data, as with the currencies.
    for (const auto& l : RegisterController::languages()) language_->addItem(l.name, l.code);
    form->addWidget(new PairRow(captioned(tr("Currency"), currency_, nullptr, formBox_),
                                captioned(tr("Language"), language_, nullptr, formBox_), formBox_));

    auto* card = new QWidget(formBox_);
    card->setObjectName(QStringLiteral("manufacturingCard"));
    card->setProperty("vxRole", "authOption");
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardLayout = new QHBoxLayout(card);
    auto* cardIcon = new QLabel(card);
    cardIcon->setPixmap(appIcon(AppIcon::Factory, theme.authAccent, 28).pixmap(28, 28));
    auto* cardText = new QVBoxLayout();
    auto* cardTitle = new QLabel(tr("Manufacturing Module"), card);
    QFont bold = cardTitle->font();
    bold.setBold(true);
    cardTitle->setFont(bold);
    auto* cardLine = new QLabel(tr("Enable advanced manufacturing features for production businesses"), card);
    cardLine->setWordWrap(true);
    cardLine->setProperty("vxRole", "authNote");
    cardText->addWidget(cardTitle);
    cardText->addWidget(cardLine);
    manufacturing_ = new QCheckBox(card);
    manufacturing_->setObjectName(QStringLiteral("manufacturing"));
    // The check box has no text of its own, since its title is a separate label. Without this name
    // a screen reader would have nothing to read for it.
    manufacturing_->setAccessibleName(tr("Manufacturing Module"));
    cardTitle->setBuddy(manufacturing_);
    cardLayout->addWidget(cardIcon);
    cardLayout->addLayout(cardText, 1);
    cardLayout->addWidget(manufacturing_);
    form->addWidget(card);

    createButton_ = new BusyButton(tr("Create Account"), formBox_);
    createButton_->setObjectName(QStringLiteral("createButton"));
    createButton_->setProperty("vxRole", "authButton");
    form->addWidget(createButton_);
    auto* signIn = new QPushButton(tr("Already have an account? Sign in"), formBox_);
    signIn->setObjectName(QStringLiteral("signInLink"));
    signIn->setProperty("vxRole", "authLink");
    signIn->setFlat(true);
    signIn->setCursor(Qt::PointingHandCursor);
    signIn->setAccessibleName(signIn->text());
    form->addWidget(signIn, 0, Qt::AlignHCenter);

    // The panel is a child of the screen and not of the scroll area, so it stays in place while
    // the form scrolls.
    sidePanel_ = new QWidget(this);
    sidePanel_->setObjectName(QStringLiteral("sidePanel"));
    sidePanel_->setProperty("vxRole", "authPanel");
    sidePanel_->setAttribute(Qt::WA_StyledBackground);
    auto* panel = new QVBoxLayout(sidePanel_);
    panel->setContentsMargins(32, 32, 32, 32);
    // This stretch and the equal one at the end keep the panel's content centred vertically.
    panel->addStretch(1);
    auto* briefcase = new QLabel(sidePanel_);
    briefcase->setPixmap(appIcon(AppIcon::Briefcase, theme.onGradientText, 64).pixmap(64, 64));
    panel->addWidget(briefcase, 0, Qt::AlignHCenter);
    auto* journey = new QLabel(tr("Start Your Business Journey"), sidePanel_);
    journey->setProperty("textStyle", "titleLarge");
    journey->setWordWrap(true);
    journey->setAlignment(Qt::AlignCenter);
    panel->addWidget(journey);
    auto* join = new QLabel(tr("Join thousands of businesses managing their operations with Vorlitrex."), sidePanel_);
    join->setProperty("textStyle", "muted");
    join->setWordWrap(true);
    join->setAlignment(Qt::AlignCenter);
    panel->addWidget(join);
    panel->addSpacing(24);
    auto* chips = new QHBoxLayout();
    chips->addWidget(featureChip(tr("Inventory"), appIcon(AppIcon::Calculator, theme.onGradientText, 28), sidePanel_));
    chips->addWidget(featureChip(tr("Sales"), appIcon(AppIcon::Briefcase, theme.onGradientText, 28), sidePanel_));
    chips->addWidget(featureChip(tr("Growth"), appIcon(AppIcon::Growth, theme.onGradientText, 28), sidePanel_));
    panel->addLayout(chips);
    panel->addStretch(1);
    columns->addWidget(sidePanel_, 2);

    // The button and the Enter key share one path. The returned task can be dropped, because a
    // QCoro coroutine starts at once and goes on without its caller holding it.
    connect(createButton_, &QPushButton::clicked, this, [this] { submit(); });
    submitOnEnter(formBox_, [this] { submit(); });
    // The lambda refers to the container itself, so the container has to outlive the screen, as
    // the container_ member already requires.
    connect(signIn, &QPushButton::clicked, this,
            [&container] { container.read(appRouterProvider).go(QStringLiteral("/login")); });
    connect(controller_.get(), &RegisterController::changed, this, &RegisterScreen::render);
    connect(&container_.read(isOnlineProvider), &Connectivity::onlineChanged, this, &RegisterScreen::showConnectivity);

    showConnectivity();
    // No layout has run yet, so width() is only Qt's default size, which is below kWideLayoutMin.
    // The screen thus starts in the narrow form, and resizeEvent() applies the real width.
    applyWidth(width());
    render();
}

// Takes the texts exactly as typed, without trimming or checking them. Where a choice is missing,
// the default of RegisterForm stays.
RegisterForm RegisterScreen::form() const {
    RegisterForm f;
    f.name = name_->text();
    f.email = email_->text();
    f.password = password_->text();
    f.confirmPassword = confirm_->text();
    f.phone = phone_->text();
    // The business types were added as plain strings without data, so the shown text is itself the
    // value. At index -1 nothing is assigned.
    if (businessType_->currentIndex() >= 0) f.businessType = businessType_->currentText();
    f.businessName = businessName_->text();
    f.address = address_->text();
    // An empty choice leaves the current code.
    if (const QString code = currency_->currentData().toString(); !code.isEmpty()) f.currency = code;
    if (const QString code = language_->currentData().toString(); !code.isEmpty()) f.language = code;
    f.manufacturingEnabled = manufacturing_->isChecked();
    return f;
}

// Runs each time the screen is shown. The focus is asked for here because the constructor may run
// before the screen is in its window.
void RegisterScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    takeInitialFocus(this, name_);
}

void RegisterScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Exactly one of the two titles shows: at 800 the header above the form, at 801 the side panel.
void RegisterScreen::applyWidth(int width) {
    wide_ = width >= kWideLayoutMin;
    sidePanel_->setVisible(wide_);
    header_->setVisible(!wide_);
}

// Only the notice changes. The create button is left alone, so being offline does not by itself
// block a submit here.
void RegisterScreen::showConnectivity() {
    offlineNotice_->setVisible(!container_.read(isOnlineProvider).isOnline());
}

// Passes on all six messages each time, so a message the controller has cleared is cleared on the
// page as well. The inputs are not touched and what was typed survives. A further checked field
// needs a line here and a place in the focus list of submit().
void RegisterScreen::render() {
    const RegisterFieldErrors& errors = controller_->fieldErrors();
    showFieldError(nameError_, errors.name);
    showFieldError(emailError_, errors.email);
    showFieldError(passwordError_, errors.password);
    showFieldError(confirmError_, errors.confirmPassword);
    showFieldError(businessTypeError_, errors.businessType);
    showFieldError(businessNameError_, errors.businessName);
    createButton_->setBusy(controller_->busy());
}

// This is an ordinary function and not a coroutine, so the lines after the start run as soon as
// the task first suspends or ends. The form is copied before the run begins, and edits made during
// it do not reach the request.
QCoro::Task<void> RegisterScreen::submit() {
    // A run while another goes on ends at once. The run keeps the controller.
    QCoro::Task<void> run = runScreenTask(
        this,
        [controller = controller_, form = form()](ScreenScope&) { return controller->submit(form); },
        ScreenTaskOptions{});
    // The form is checked as the run starts: a refused one sends the focus
    // to its first field in error.
    if (!controller_->fieldErrors().ok()) {
        // The order follows the page from top to bottom. If the email and the business name are
        // both refused, the focus goes to the email.
        FieldError::focusFirst({nameError_, emailError_, passwordError_, confirmError_, businessTypeError_,
                                businessNameError_});
    }
    // Handed back so that a caller can wait for the whole run; the focus has been set by then.
    return run;
}

}  // namespace vx::auth
