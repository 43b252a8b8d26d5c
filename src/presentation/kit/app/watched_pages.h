#pragma once

// The state of a list read through a watched query a page more at a time,
// as its view scrolls to the end, without widgets.

#include "core/providers/app_session.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace vx {

// `Page` holds the rows read and `more`, whether rows follow them; a
// default-constructed page is the empty list.
template <class Page>
class WatchedPages {
public:
    explicit WatchedPages(qint64 pageSize) : pageSize_(pageSize), limit_(pageSize) {}

    const Page& page() const { return page_; }
    bool hasMore() const { return page_.more; }
    bool loading() const { return loading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }

    // Back to the first page, as a new session starts.
    void restart() { limit_ = pageSize_; }
    // One page more; false while a read runs or when no rows follow.
    bool grow() {
        if (!page_.more || loading_) return false;
        limit_ += pageSize_;
        return true;
    }

    // Watches the first rows up to the limit through
    // `start(session, limit, onPage, onError)`, which returns the watch;
    // without a session the list is empty at once. `changed` runs after
    // every change of the state, as long as `owner` lives.
    template <class Start>
    void watch(QObject* owner, const std::optional<AppSession>& session, Start&& start,
               std::function<void()> changed) {
        watch_.reset();
        if (!session) {
            page_ = {};
            loading_ = false;
            error_.clear();
            changed();
            return;
        }
        loading_ = true;
        QPointer<QObject> alive(owner);
        watch_ = start(
            *session, limit_,
            [this, alive, changed](Page page) {
                if (!alive) return;
                page_ = std::move(page);
                loading_ = false;
                error_.clear();
                changed();
            },
            [this, alive, changed](std::exception_ptr error) {
                if (!alive) return;
                loading_ = false;
                error_ = userMessageOf(error);
                page_ = {};
                changed();
            });
    }

private:
    qint64 pageSize_;
    qint64 limit_;
    db::QueryWatch watch_;
    Page page_;
    bool loading_ = true;
    QString error_;
};

}  // namespace vx
