#pragma once

// The state of a list read through watched queries a page more at a time,
// as its view scrolls to the end, without widgets.

#include "core/providers/app_session.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

// `Page` holds the rows read and `more`, whether rows follow them, and
// appends a later page with `append(Page&&)`; a default-constructed page is
// the empty list. Each page is read and watched on its own, so that the next
// page reads only its own rows; after a write, every page shown is read again.
template <class Page>
class WatchedPages {
public:
    explicit WatchedPages(qint64 pageSize) : pageSize_(pageSize) {}

    // Every page read, in order.
    const Page& page() const { return page_; }
    bool hasMore() const { return page_.more; }
    bool loading() const { return loading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }

    // Back to the first page, as a new session starts.
    void restart() {
        slots_.clear();
        wanted_ = 1;
    }
    // One page more; false while a read runs or when no rows follow.
    bool grow() {
        if (!page_.more || loading_) return false;
        ++wanted_;
        return true;
    }

    // Watches each wanted page not yet watched through
    // `start(session, offset, limit, onPage, onError)`, which returns the
    // watch of the `limit` rows from `offset`; without a session the list is
    // empty at once. `changed` runs after every change of the state, as long
    // as `owner` lives.
    template <class Start>
    void watch(QObject* owner, const std::optional<AppSession>& session, Start&& start,
               std::function<void()> changed) {
        if (!session) {
            slots_.clear();
            page_ = {};
            loading_ = false;
            error_.clear();
            changed();
            return;
        }
        QPointer<QObject> alive(owner);
        while (qint64(slots_.size()) < wanted_) {
            const std::size_t index = slots_.size();
            slots_.push_back(std::make_unique<Slot>());
            loading_ = true;
            Slot* slot = slots_.back().get();
            slot->watch = start(
                *session, qint64(index) * pageSize_, pageSize_,
                [this, alive, changed, slot](Page page) {
                    if (!alive) return;
                    slot->page = std::move(page);
                    error_.clear();
                    merge();
                    changed();
                },
                [this, alive, changed](std::exception_ptr error) {
                    if (!alive) return;
                    // The watches stay: a later write reads the pages again.
                    loading_ = false;
                    error_ = userMessageOf(error);
                    page_ = {};
                    changed();
                });
        }
    }

private:
    struct Slot {
        db::QueryWatch watch;
        std::optional<Page> page;
    };

    // The pages read so far, in order, up to the first one not yet read.
    void merge() {
        page_ = {};
        loading_ = false;
        for (const std::unique_ptr<Slot>& slot : slots_) {
            if (!slot->page) {
                loading_ = true;
                break;
            }
            Page copy = *slot->page;
            page_.append(std::move(copy));
        }
    }

    qint64 pageSize_;
    qint64 wanted_ = 1;
    std::vector<std::unique_ptr<Slot>> slots_;
    Page page_;
    bool loading_ = true;
    QString error_;
};

}  // namespace vx
