/*
 * Simulated time that moves only when a test advances it, running due callbacks on the caller's
 * stack. Pending calls are ordered by due time, then id, so ties run in scheduling order. Due
 * times count elapsed milliseconds, so changing the date leaves them alone.
 */
#include "manual_clock.h"

#include <algorithm>

namespace vx::test {

ManualClock::ManualClock(QDateTime start) : start_(std::move(start)) {}

QDateTime ManualClock::now() const { return start_.addMSecs(elapsed_.count()); }

Clock::TimerId ManualClock::callLater(std::chrono::milliseconds delay, QObject* context,
                                      std::function<void()> action) {
    const TimerId id = ++lastId_;
    const auto due = elapsed_ + std::max(delay, std::chrono::milliseconds(0));
    // Remembers whether a context was given, to tell none from one destroyed later.
    pending_.emplace(std::pair{due, id}, Pending{context, context != nullptr, std::move(action)});
    return id;
}

void ManualClock::cancel(TimerId id) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [id](const auto& entry) { return entry.first.second == id; });
    if (it != pending_.end()) pending_.erase(it);
}

void ManualClock::advance(std::chrono::milliseconds step) {
    const auto target = elapsed_ + step;
    while (!pending_.empty() && pending_.begin()->first.first <= target) {
        auto node = pending_.extract(pending_.begin());
        // During advance(100), a call due at 30 that schedules another 50 later gets it run at 80.
        elapsed_ = std::max(elapsed_, node.key().first);
        Pending& call = node.mapped();
        if (call.bound && !call.context) continue;  // its object is gone
        call.action();
    }
    elapsed_ = std::max(elapsed_, target);
}

void ManualClock::setNow(const QDateTime& time) {
    // After 5000 ms elapsed, start_ becomes time minus 5 s, so now() returns time.
    start_ = time.addMSecs(-elapsed_.count());
}

int ManualClock::pendingCount() const { return static_cast<int>(pending_.size()); }

std::optional<std::chrono::milliseconds> ManualClock::nextDue() const {
    if (pending_.empty()) return std::nullopt;
    return pending_.begin()->first.first - elapsed_;
}

}  // namespace vx::test
