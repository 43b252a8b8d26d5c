#include "core/platform/clock.h"

#include <QTimer>

#include <map>

namespace vx {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    TimerId callLater(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        const TimerId id = ++lastId_;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        pending_.emplace(id, Pending{timer, context, context != nullptr, std::move(action)});
        QObject::connect(timer, &QTimer::timeout, timer, [this, id] { fire(id); });
        timer->start(delay);
        return id;
    }

    void cancel(TimerId id) override {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // Deleted now: a timer left to the event loop is never deleted when
        // none runs after it (the synchronisation's end as the application
        // quits). Only the timer that fires is inside its own signal, and
        // fire() takes it out of the pending ones first.
        delete it->second.timer;
        pending_.erase(it);
    }

private:
    struct Pending {
        QTimer* timer;
        QPointer<QObject> context;
        bool bound;
        std::function<void()> action;
    };

    void fire(TimerId id) {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        Pending call = std::move(it->second);
        pending_.erase(it);
        call.timer->deleteLater();
        if (call.bound && !call.context) return;  // its object is gone
        call.action();
    }

    TimerId lastId_ = 0;
    std::map<TimerId, Pending> pending_;
};

}  // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

OneShotTimer::OneShotTimer(Clock& clock, QObject* context, std::function<void()> onTimeout)
    : clock_(&clock), context_(context), onTimeout_(std::move(onTimeout)) {}

OneShotTimer::~OneShotTimer() { stop(); }

void OneShotTimer::start(std::chrono::milliseconds delay) {
    stop();
    id_ = clock_->callLater(delay, context_, [this] {
        id_ = 0;
        onTimeout_();
    });
}

void OneShotTimer::stop() {
    if (id_ == 0) return;
    clock_->cancel(id_);
    id_ = 0;
}

void OneShotTimer::setClock(Clock& clock) {
    stop();
    clock_ = &clock;
}

const Provider<Clock> clockProvider{"clockProvider", [](ProviderContainer&) {
                                        // The process's one system clock; the container does not own it.
                                        return std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
                                    }};

}  // namespace vx
