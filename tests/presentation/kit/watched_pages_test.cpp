// A list read a page more at a time: each page is its own read.
#include "presentation/kit/app/watched_pages.h"

#include "session_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vx {
namespace {

struct NumberPage {
    std::vector<int> numbers;
    bool more = false;
    void append(NumberPage&& later) {
        numbers.insert(numbers.end(), later.numbers.begin(), later.numbers.end());
        more = later.more;
    }
};

// One read that `start` was asked for, delivered by hand.
struct AskedRead {
    qint64 offset;
    qint64 limit;
    std::function<void(NumberPage)> deliver;
};

TEST(WatchedPagesTest, TheNextPageReadsOnlyItsOwnRows) {
    QObject owner;
    WatchedPages<NumberPage> pages(3);
    std::vector<AskedRead> asked;
    int changes = 0;
    auto watch = [&] {
        pages.watch(
            &owner, test::anAdmin(),
            [&](const AppSession&, qint64 offset, qint64 limit, std::function<void(NumberPage)> onPage,
                std::function<void(std::exception_ptr)>) {
                asked.push_back({offset, limit, std::move(onPage)});
                return db::QueryWatch();
            },
            [&] { ++changes; });
    };
    auto page = [](int from, int to, bool more) {
        NumberPage p;
        for (int i = from; i <= to; ++i) p.numbers.push_back(i);
        p.more = more;
        return p;
    };

    watch();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(pages.loading());
    EXPECT_FALSE(pages.grow());  // nothing read yet
    asked[0].deliver(page(1, 3, true));
    EXPECT_EQ(pages.page().numbers, (std::vector<int>{1, 2, 3}));

    ASSERT_TRUE(pages.grow());
    watch();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].offset, 3);
    EXPECT_EQ(asked[1].limit, 3);
    EXPECT_TRUE(pages.loading());
    EXPECT_FALSE(pages.grow());  // one page at a time
    asked[1].deliver(page(4, 5, false));
    EXPECT_EQ(pages.page().numbers, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(pages.hasMore());
    EXPECT_FALSE(pages.grow());

    // A write delivers a page again: the list is made of the pages as read now.
    asked[0].deliver(page(0, 2, true));
    EXPECT_EQ(pages.page().numbers, (std::vector<int>{0, 1, 2, 4, 5}));

    // A new session starts again from the first page.
    pages.restart();
    watch();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].offset, 0);
    EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace vx
