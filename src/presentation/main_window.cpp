/*
 * Builds a centred title with a status line below it, then starts a coroutine that counts the
 * businesses in the local database and puts the count, or the error's text, in that line. The
 * window can appear while the count is still running.
 */
#include "presentation/main_window.h"

#include "data/local/app_database.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vx {

namespace {

QCoro::Task<void> showDatabaseState(db::AppDatabase& db, QPointer<QLabel> label) {
    QString text;
    try {
        const qint64 businesses = co_await db.count(db.businesses());
        text = QObject::tr("Local database ready (%1 business(es)).").arg(businesses);
    } catch (const std::exception& e) {
        text = QObject::tr("The local database could not be opened: %1").arg(QString::fromUtf8(e.what()));
    }
    // The window, and the label with it, may be gone by the time the count arrives.
    if (label) label->setText(text);
}

}  // namespace

MainWindow::MainWindow(ProviderContainer& container, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Vorlitrex"));
    resize(1100, 720);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* title = new QLabel(QStringLiteral("Vorlitrex"), central);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 600;"));
    auto* status = new QLabel(tr("Opening the local database…"), central);
    status->setAccessibleName(tr("Database status"));
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(status, 0, Qt::AlignHCenter);
    layout->addStretch();
    setCentralWidget(central);

    // A QCoro task starts at once and runs on after its Task object is dropped, so nothing needs
    // to keep the result.
    showDatabaseState(container.read(db::dbProvider), QPointer<QLabel>(status));
}

}  // namespace vx
