// The application object: a failure escaping a slot or a paint is told in
// the window's message bar and never ends the application; the wheel over
// an unfocused value field scrolls the page instead of changing the value.
#include "presentation/kit/app/application.h"

#include "core/utils/exceptions.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include "test_support.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace vx {
namespace {

// A widget whose paint fails once asked to.
class FailingPaint : public QWidget {
public:
    using QWidget::QWidget;
    // Off at first, so that showing the window paints without a failure and the count taken in
    // SetUp() starts from a quiet state.
    bool fail = false;

protected:
    void paintEvent(QPaintEvent*) override {
        // A local painter is ended by the unwinding when the throw below leaves this method, so
        // the widget can be painted again afterwards.
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // A standard library error with a text that means nothing to a person: the tests expect it
        // in the log, and the generic text in the bar.
        if (fail) throw std::out_of_range("vector::_M_range_check: __n (which is 3) >= this->size() (which is 3)");
    }
};

// Shows a window with a half-typed note, a button and a canvas that can fail, for tests that throw
// from a slot, a paint and a queued call. The window must survive each failure with the note
// intact.
class GuardedDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cast gives null when the test program runs under a plain QApplication, and the
        // assertion then stops the setup.
        app = qobject_cast<Application*>(qApp);
        ASSERT_NE(app, nullptr) << "the screens' tests run under the application's own application object";
        auto* column = new QVBoxLayout(&window);
        typed = new QLineEdit(&window);
        typed->setText(QStringLiteral("Half-typed note"));
        button = new QPushButton(QStringLiteral("Print"), &window);
        canvas = new FailingPaint(&window);
        canvas->setMinimumSize(100, 60);
        column->addWidget(typed);
        column->addWidget(button);
        column->addWidget(canvas);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The application object outlives the single test and its count keeps growing, so tests
        // compare with this starting value and never with zero.
        caughtBefore = app->caughtFailures();
    }

    // To be called after exactly one failure, since it expects the count to be one above the
    // start.
    void expectToldAndKept(const QString& shown) {
        MessageBar* bar = MessageBar::find(&window);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isShowingMessage());
        EXPECT_EQ(bar->kind(), MessageKind::error);
        EXPECT_EQ(bar->text(), shown);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(typed->text(), QStringLiteral("Half-typed note"));
        EXPECT_EQ(app->caughtFailures(), caughtBefore + 1);
    }

    Application* app = nullptr;
    // A plain member that owns the widgets below as its children; the raw pointers need no
    // deletion.
    QWidget window;
    QLineEdit* typed = nullptr;
    QPushButton* button = nullptr;
    FailingPaint* canvas = nullptr;
    int caughtBefore = 0;
};

TEST_F(GuardedDeliveryTest, ASlotThatFailsIsToldInTheWindowsBarAndTheWindowKeepsWhatWasTyped) {
    // The slot runs from the event loop, as a screen's slots do after a click.
    QObject::connect(
        button, &QPushButton::clicked, button, [] { throw Exception(QStringLiteral("The printer is out of paper.")); },
        Qt::QueuedConnection);
    // Created before the click, so that it is already listening when the failure is logged.
    test::DebugOutput output;
    button->click();
    // The queued connection makes click() only post the call; the slot runs, and throws, in here.
    QCoreApplication::processEvents();
    expectToldAndKept(QStringLiteral("The printer is out of paper."));
    EXPECT_TRUE(output.contains("vx.ui", QStringLiteral("The printer is out of paper.")))
        << output.lines().join('\n').toStdString();

    // The window goes on working: the next click is delivered as usual.
    int clicks = 0;
    // Drops every connection of the signal. Otherwise the throwing slot would run again along with
    // the counting one.
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(GuardedDeliveryTest, APaintThatFailsIsToldInPlainWordsAndLoggedWithItsDetail) {
    test::DebugOutput output;
    canvas->fail = true;
    // repaint() paints before it returns, unlike update(), so the failure has been handled when
    // the next line looks for it.
    canvas->repaint();
    expectToldAndKept(QString::fromLatin1(kGenericFailureText));
    EXPECT_TRUE(output.contains("vx.ui", QStringLiteral("vector::_M_range_check"))) << output.lines().join('\n').toStdString();

    // A paint that fails at every frame is told once, not once a frame.
    canvas->repaint();
    canvas->repaint();
    EXPECT_EQ(MessageBar::find(&window)->text(), QString::fromLatin1(kGenericFailureText));
    canvas->fail = false;
    canvas->repaint();
    // Three failing paints are counted, one before and two after the first check, although the
    // message is not repeated. The last repaint succeeds and adds nothing.
    EXPECT_EQ(app->caughtFailures(), caughtBefore + 3);
}

TEST_F(GuardedDeliveryTest, AFailureOutsideAnyWidgetIsToldInTheWindow) {
    // A plain QObject belongs to no window, so the receiver gives no hint where to show the
    // message. It must live until the events are processed, because Qt drops queued calls of a
    // destroyed receiver.
    QObject worker;
    QMetaObject::invokeMethod(&worker, [] { throw Exception(QStringLiteral("The stock could not be read.")); },
                              Qt::QueuedConnection);
    // Set before the call runs, so that there is an active window to tell the failure in.
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    // Falls back to an empty text, so that a missing bar fails the comparison instead of crashing
    // the test.
    EXPECT_EQ(MessageBar::find(&window) ? MessageBar::find(&window)->text() : QString(),
              QStringLiteral("The stock could not be read."));
    EXPECT_EQ(app->caughtFailures(), caughtBefore + 1);
}

// --- The wheel over value fields ------------------------------------------------

struct WheelCase {
    // Also becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // Builds the field as a child of the given page, with a starting value that one downward step
    // can change.
    std::function<QWidget*(QWidget* parent)> make;
    // Gives the value as text, so that one test body can compare choices, numbers and dates.
    std::function<QString(QWidget*)> value;
};

// GoogleTest finds this by its name and argument type, and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

class WheelOverFieldTest : public ::testing::TestWithParam<WheelCase> {
protected:
    void SetUp() override {
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        area = new PageScrollArea(&window);
        outer->addWidget(area);
        // Made without a parent and given its layout first; setWidget() below then hands the
        // filled page to the scroll area.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        first = new QLineEdit(page);
        column->addWidget(first);
        field = GetParam().make(page);
        column->addWidget(field);
        column->addSpacing(2000);  // a page taller than the window
        area->setWidget(page);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A widget reports focus only in the active window, so the window is activated before the
        // first field takes the focus away from the field under test.
        QApplication::setActiveWindow(&window);
        first->setFocus();
        ASSERT_TRUE(first->hasFocus());
        ASSERT_FALSE(field->hasFocus());
    }

    // One step of the wheel, downwards, over the middle of the field.
    void turnWheelOver(QWidget* target) {
        const QPointF at = QPointF(target->rect().center());
        // Qt counts the wheel in eighths of a degree, so -120 is one ordinary notch of 15 degrees
        // towards the person.
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent through the application object, so its own event handling takes part and a wheel
        // event the field leaves alone can pass on to the page around it.
        QCoreApplication::sendEvent(target, &wheel);
    }

    QWidget window;
    PageScrollArea* area = nullptr;
    QLineEdit* first = nullptr;
    QWidget* field = nullptr;
};

TEST_P(WheelOverFieldTest, AnUnfocusedFieldKeepsItsValueAndThePageScrolls) {
    const QString before = GetParam().value(field);
    // StrongFocus takes the focus by Tab and click only. Qt's default for spin boxes and combo
    // boxes, WheelFocus, would let the first notch focus the field and so open it to the next one.
    EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus) << "the wheel gives such a field no focus";
    turnWheelOver(field);
    EXPECT_EQ(GetParam().value(field), before);
    EXPECT_GT(area->verticalScrollBar()->value(), 0) << "the page scrolled instead";
    EXPECT_FALSE(field->hasFocus());

    // Once the person has put the focus there, the wheel steps the value.
    field->setFocus();
    turnWheelOver(field);
    // Shows that the wheel is held back only while the field is unfocused: the spin box, for
    // example, goes from 5 to 4.
    EXPECT_NE(GetParam().value(field), before);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WheelOverFieldTest,
    ::testing::Values(
        WheelCase{"ChoiceBox",
                  [](QWidget* parent) -> QWidget* {
                      auto* box = new ChoiceBox(parent);
                      box->addItems({QStringLiteral("Ann Traders"), QStringLiteral("Bo Stores"), QStringLiteral("Cy Ltd")});
                      // Starts at the first entry, so that a downward step has a next one to move
                      // to.
                      box->setCurrentIndex(0);
                      return box;
                  },
                  [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
        WheelCase{"SpinBox",
                  [](QWidget* parent) -> QWidget* {
                      auto* box = new QSpinBox(parent);
                      box->setRange(0, 100);
                      // Above the minimum of 0, where a downward step would change nothing and the
                      // focused half of the test would fail.
                      box->setValue(5);
                      return box;
                  },
                  [](QWidget* w) { return QString::number(static_cast<QSpinBox*>(w)->value()); }},
        WheelCase{"DoubleSpinBox",
                  [](QWidget* parent) -> QWidget* {
                      auto* box = new QDoubleSpinBox(parent);
                      box->setRange(0, 100);
                      box->setValue(5);
                      return box;
                  },
                  [](QWidget* w) { return QString::number(static_cast<QDoubleSpinBox*>(w)->value()); }},
        WheelCase{"DateEdit",
                  [](QWidget* parent) -> QWidget* { return new QDateEdit(QDate(2026, 3, 14), parent); },
                  [](QWidget* w) { return static_cast<QDateEdit*>(w)->date().toString(Qt::ISODate); }}),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
