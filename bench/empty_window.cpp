// An empty Qt window of the application's size: the yardstick of
// bench/first_window. With VX_FIRST_FRAME set it prints "first-frame " and
// the time of its first painted frame in nanoseconds since the epoch, as
// the application does; with the value "exit" it then quits.
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

class EmptyWindow : public QWidget {
public:
    EmptyWindow() {
        setWindowTitle(QStringLiteral("Empty"));
        resize(1200, 800);
    }

protected:
    // Watches the window's surface for its first exposure, as the application does.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Show && windowHandle() && !watching_) {
            watching_ = true;
            windowHandle()->installEventFilter(this);
        }
        return QWidget::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == windowHandle() && event->type() == QEvent::Expose && !painted_ && windowHandle()->isExposed()) {
            painted_ = true;
            // The exposure paints and flushes before it returns.
            QMetaObject::invokeMethod(this, [] { report(); }, Qt::QueuedConnection);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    static void report() {
        const QByteArray mode = qgetenv("VX_FIRST_FRAME");
        if (mode.isEmpty()) return;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("first-frame %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        if (mode == "exit") QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    bool watching_ = false;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EmptyWindow window;
    window.show();
    return app.exec();
}
