#pragma once

// Shared checks of the card list screens' tests.

#include "data/local/app_database.h"
#include "presentation/kit/widgets/message_bar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDialog>
#include <QListView>
#include <QPushButton>

namespace vx::test {

// Makes every write to the synchronisation queue fail with "disk full".
inline void refuseQueueWrites(db::AppDatabase& database) {
    runTask(database.run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }));
}

// Shows `screen` with its single card, asks to delete that card and confirms:
// with the writes refused, the dialog stays open with its button enabled and
// the screen's message bar shows the failure, which is returned.
template <class Screen>
const MessageBar* confirmARefusedDeletion(Screen& screen) {
    screen.show();
    EXPECT_TRUE(waitUntil([&] { return screen.listView()->model()->rowCount() == 1; }));
    QDialog* dialog = screen.confirmDelete(0);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return nullptr;
    auto* remove = dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"));
    remove->click();
    const bool shown =
        waitUntil([&] { return MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage(); });
    EXPECT_TRUE(shown);
    if (!shown) return nullptr;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(remove->isEnabled());
    return MessageBar::find(&screen);
}

}  // namespace vx::test
