/*
 * Lets plain synchronous tests drive asynchronous code: a task is wrapped so that its end and its
 * exception land in shared state, and the event loop runs on the calling thread until the task
 * ends or the limit passes. The fixtures build on each other: the first points the home folder at
 * a temporary one, the second adds the documents folder, and open() puts the database there, so it
 * must follow SetUp().
 */
#include "test_support.h"

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace vx::test {

namespace detail {

// The shared pointers are taken by value, so the coroutine owns a share of each: a task that ends
// after runTask() has timed out still writes to live memory. The flag is set last, when any error
// is already stored.
QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::shared_ptr<std::exception_ptr> error,
                              std::shared_ptr<bool> finished) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *finished = true;
}

void spin(const std::shared_ptr<bool>& finished, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!*finished) {
        // Looked at only while the task is unfinished, so one that ends in the last round counts
        // as done even if the limit has passed.
        if (deadline.hasExpired()) throw TaskTimedOut();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

}  // namespace detail

AppThemeScope::AppThemeScope()
    : palette_(QApplication::palette()), styleSheet_(qApp->styleSheet()), style_(qApp->style()->name()) {
    applyAppTheme(*qApp);
}

AppThemeScope::~AppThemeScope() {
    // The palette is restored last because setting a style can change it. A style name the factory
    // does not know gives null, and the current style then stays.
    qApp->setStyleSheet(styleSheet_);
    if (QStyle* style = QStyleFactory::create(style_)) qApp->setStyle(style);
    QApplication::setPalette(palette_);
}

QString screenshotFolder() {
    QString folder = qEnvironmentVariable("VX_SHOT_DIR");
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

bool saveScreenshot(const QImage& image, const QString& name) {
    return image.save(QDir(screenshotFolder()).filePath(name + QStringLiteral(".png")));
}

bool saveScreenshot(QWidget& widget, const QString& name) { return saveScreenshot(widget.grab().toImage(), name); }

// Each channel is compared on its own and alpha is ignored: with tolerance 3, (10, 10, 10) is near
// (13, 7, 10) but not (14, 10, 10).
bool colorsNear(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

void runTask(QCoro::Task<void> task, std::chrono::milliseconds limit) {
    auto error = std::make_shared<std::exception_ptr>();
    auto finished = std::make_shared<bool>(false);
    // The returned task need not be kept: QCoro starts a coroutine at once and lets it run on
    // without its handle.
    detail::captureVoid(std::move(task), error, finished);
    detail::spin(finished, limit);
    if (*error) std::rethrow_exception(*error);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        // The condition is tested first, so one already true returns without running the event
        // loop.
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void processEvents(int rounds) {
    // Several rounds let events posted by one round's handlers be handled in the next.
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void TempDocumentsTest::SetUp() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    oldHome_ = qgetenv("HOME");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", dir_->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_->path() + QStringLiteral("/.config")).toUtf8());
}

void TempDocumentsTest::TearDown() {
    qputenv("HOME", oldHome_);
    // A null value means the variable was unset, so it is removed again rather than left empty.
    if (oldConfig_.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldConfig_);
    dir_.reset();
}

QString TempDocumentsTest::documentsPath() const { return dir_->path() + QStringLiteral("/Documents"); }

void DatabaseTest::SetUp() {
    TempDocumentsTest::SetUp();
    // SQLite creates a database file but not its folder.
    QDir().mkpath(documentsPath());
}

void DatabaseTest::TearDown() {
    // Released before the folder holding its file is deleted.
    db.reset();
    TempDocumentsTest::TearDown();
}

QString DatabaseTest::databasePath() const {
    return documentsPath() + QStringLiteral("/") + QString::fromLatin1(db::DatabaseConnection::kFileName);
}

void DatabaseTest::open() {
    db = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(databasePath()));
    // Running a query here makes its failure surface in open(), since runTask() rethrows it.
    runTask(db->run([](db::Executor& ex) { return ex.userVersion(); }));
}

}  // namespace vx::test
