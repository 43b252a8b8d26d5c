// The transactions screen offscreen over a real database file: lines, totals
// and pages read in SQL, the search and dates, the menus a session's rights
// allow with the corrections handed over, the sheets, printing and exports.
#include "presentation/finance/transactions_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "presentation/finance/ledger_sheet_dialogs.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/paged_table.h"

#include "app_test.h"
#include "recording_print_target.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace vx {
namespace {

using finance::LedgerEntry;
using test::runTask;
using test::waitUntil;

// Records the lines handed over for correction.
class RecordingActions : public LedgerEntryActions {
public:
    // Keeps a copy of the line and changes nothing in the database, so a line "removed" in a test
    // is still listed afterwards and the rows keep their places.
    void edit(QWidget*, const LedgerEntry& entry) override { edits.push_back(entry); }
    void remove(QWidget*, const LedgerEntry& entry) override { removals.push_back(entry); }
    std::vector<LedgerEntry> edits;
    std::vector<LedgerEntry> removals;
};

// Opens the screen over a database that each test fills through sale, receipt and invoice. These
// write with plain SQL and announce the write, so they serve both to prepare data before open()
// and to change it under an open screen. What the screen hands out ends in three recorders:
// actions for corrections, printer for print jobs and messages for the texts shown to the user.
class TransactionsScreenTest : public test::AppContainerTest {
protected:
    // The administrator signs in after the session's first load has been waited for. A test that
    // needs other rights calls signInAs again, also with the screen already open.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signInAs(test::anAdmin().build());
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                         [this](MessageKind, const QString& text, int) { messages.push_back(text); });
    }
    void signInAs(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }

    // A hand-written write, told to the database as the generated writes are.
    void sql(const QString& statement, std::vector<db::SqlValue> args = {}) {
        // The lambda holds its own copies of the statement and its arguments. All four tables are
        // marked as written whichever one the statement touched, so a caller need not name its
        // table; without the marks an open screen would not learn of the write.
        runTask(db->run([statement, args](db::Executor& ex) {
            ex.execute(statement, args);
            for (const char* table : {"orders", "order_items", "transactions", "invoices"})
                ex.markWritten(QString::fromLatin1(table));
        }));
    }
    // 10:00 local time on a day of March 2026, in seconds. The day alone therefore decides where a
    // line stands in the list, and it has to be from 1 to 31.
    static qint64 at(int day) { return QDateTime(QDate(2026, 3, day), QTime(10, 0)).toSecsSinceEpoch(); }
    // Stores an order with one item of quantity 2, so the sale is worth twice the price less the
    // discount: price 50 and discount 30 make 70. The order and its item are two separate writes,
    // and an open screen can be told of the order before the item exists.
    void sale(const QString& id, int day, double price, double discount = 0) {
        sql(QStringLiteral("INSERT INTO orders (id, business_id, order_number, created_at, discount, payment_status, "
                           "payment_method) VALUES (?1, 'b1', ?2, ?3, ?4, 'paid', 'Cash')"),
            {id, QStringLiteral("POS-") + id, at(day), discount});
        sql(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) "
                           "VALUES (?1, ?1, 'p1', 'Soap', 2, ?2)"),
            {id, price});
    }
    // The day goes into created_at, while transaction_date is the same 2 March for every receipt.
    // Tests that expect a receipt at a certain place or within certain dates thus rely on
    // created_at. An expense is stored here too, through the type.
    void receipt(const QString& id, int day, double amount, QString type = QStringLiteral("income"),
                 std::optional<QString> invoice = std::nullopt) {
        sql(QStringLiteral("INSERT INTO transactions (id, business_id, transaction_number, type, amount, created_at, "
                           "transaction_date, payment_method, invoice_id) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, "
                           "'2026-03-02', 'Mobile Money', ?6)"),
            {id, QStringLiteral("RCP-") + id, type, amount, at(day), db::toSql(invoice)});
    }
    // As with receipts, the day sets created_at and the issue date stays fixed, so an invoice of
    // day 22 is listed above a receipt of day 21.
    void invoice(const QString& id, int day, double total) {
        sql(QStringLiteral("INSERT INTO invoices (id, business_id, invoice_number, issue_date, grand_total, created_at) "
                           "VALUES (?1, 'b1', ?2, '2026-03-01', ?3, ?4)"),
            {id, QStringLiteral("INV-") + id, total, at(day)});
    }

    // Returns the screen once its first lines and its totals have arrived, so a test can compare
    // texts at once. The totals must be able to arrive without the test's help; where the test
    // itself answers them, openHeld is used instead.
    std::unique_ptr<TransactionsScreen> open(int width = 1280) {
        auto screen = std::make_unique<TransactionsScreen>(container, &actions, &printer);
        screen->resize(width, 800);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
        settle(*screen);
        return screen;
    }
    static void settle(TransactionsScreen& screen) {
        // Each window of lines arrives after the view asked for it, the count and totals after the first.
        waitUntil([&] {
            test::processEvents();
            // The row count can be known before the rows have data, so the first row's data is
            // asked for as well. An empty ledger has no such row and counts as settled, and so
            // does a failed read of the totals, since its state is no longer Loading.
            const int rows = screen.table()->view()->model()->rowCount();
            const bool totalled = screen.controller().totalsState() != TransactionsController::TotalsState::Loading;
            return totalled && (rows == 0 || screen.table()->view()->model()->index(0, 1).data().isValid());
        });
    }
    // Reads through the view's model, so a test compares the text that is displayed and not the
    // stored value.
    static QString cell(const TransactionsScreen& screen, int row, int column) {
        return screen.table()->view()->model()->index(row, column).data().toString();
    }
    // A divider becomes "|", so that its position is compared along with the entries.
    static QStringList menuTexts(QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
        return texts;
    }

    // The screens keep pointers to actions and printer. As members of the fixture, both outlive
    // the screens a test holds in its own body.
    RecordingActions actions;
    test::RecordingPrintTarget printer;
    std::vector<QString> messages;
    test::AppThemeScope theme;
};

TEST_F(TransactionsScreenTest, LinesTotalsAndPagesComeFromTheWholeFilteredLedger) {
    // The sales fall on days 1 to 20, with days 1 to 5 used twice, and the first has a discount of
    // 10. They come to 25 x 100 - 10 = 2,490, all in cash.
    for (int i = 0; i < 25; ++i) sale(QStringLiteral("s%1").arg(i), 1 + i % 20, 50, i == 0 ? 10 : 0);
    receipt("r1", 21, 40);
    invoice("i1", 22, 300);
    auto screen = open();
    EXPECT_EQ(screen->countLabel()->text(), "27 records");
    // 25 sales, a receipt and an invoice fill two pages of 10 and a third of 7.
    EXPECT_EQ(screen->table()->pages()->pageCount(), 3);
    EXPECT_EQ(cell(*screen, 0, TransactionsTableModel::DocColumn), "INV-i1");
    EXPECT_EQ(cell(*screen, 0, TransactionsTableModel::BranchColumn), "Main Branch");
    EXPECT_EQ(cell(*screen, 1, TransactionsTableModel::TypeColumn), "RECEIPT");
    EXPECT_EQ(cell(*screen, 1, TransactionsTableModel::AmountColumn), "UGX 40");
    EXPECT_EQ(cell(*screen, 1, TransactionsTableModel::DiscountColumn), "-");
    // Sales are the 2,490 of the orders plus the invoice of 300. The invoice is missing from Cash,
    // and the receipt of 40 counts under Mobile but not under Sales.
    const std::vector<std::pair<QString, QString>> chips{{"Sales", "UGX 2,790"}, {"Expenses", "UGX 0"},
                                                         {"Total Discount", "UGX 10"}, {"Cash", "UGX 2,490"},
                                                         {"Mobile", "UGX 40"}, {"Bank", "UGX 0"}};
    EXPECT_EQ(screen->chipTexts(), chips);
    test::saveScreenshot(*screen, QStringLiteral("transactions_wide"));

    // A search in lower case finds the invoice through its label; the totals follow the filter.
    screen->table()->setPage(2);
    // The invoice's number "INV-i1" does not contain "invo", so the match has to come from its
    // label. The search starts from the last page and must lead back to the first, as its single
    // result has no third page.
    screen->searchField()->setText(QStringLiteral("invo"));
    EXPECT_EQ(screen->table()->page(), 0);
    EXPECT_TRUE(waitUntil([&] { return screen->countLabel()->text() == "1 records"; }));
    settle(*screen);
    EXPECT_EQ(screen->chipTexts()[0].second, "UGX 300");
    screen->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(waitUntil([&] { return screen->currentState() == screen->noRecords(); }));
    EXPECT_EQ(screen->noRecords()->text(), "No records found");
    EXPECT_EQ(screen->chipTexts()[0].second, "UGX 0");

    // Dates: the run keeps the search, the screen its dates.
    screen->searchField()->clear();
    EXPECT_FALSE(screen->clearDatesButton()->isVisibleTo(screen.get()));
    // Both ends are included: day 20 has the sale s19 and day 21 the receipt, which makes 2 lines.
    // The receipt's transaction_date of 2 March would have left it out.
    screen->controller().setFrom(QDate(2026, 3, 20));
    screen->controller().setTo(QDate(2026, 3, 21));
    EXPECT_TRUE(waitUntil([&] { return screen->countLabel()->text() == "2 records"; }));
    EXPECT_EQ(screen->fromButton()->text(), "20/3/2026");
    EXPECT_TRUE(screen->clearDatesButton()->isVisibleTo(screen.get()));
    screen->clearDatesButton()->click();
    // All 27 lines come back, which shows that the cleared search is gone as well as the dates.
    EXPECT_TRUE(waitUntil([&] { return screen->countLabel()->text() == "27 records"; }));
    EXPECT_EQ(screen->fromButton()->text(), "From");

    screen->resize(480, 800);
    test::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("transactions_narrow"));
}

// On a right-to-left page (Arabic) every header reads as in English:
// "DOC NO." keeps its period at its end, where the page's direction put it
// first. A screen reader reads the plain title.
TEST_F(TransactionsScreenTest, InARightToLeftPageTheHeadersReadAsInEnglish) {
    // Declared before the screen, so the screen is built, shown and destroyed while the direction
    // is right to left.
    const test::RightToLeftScope rightToLeft;
    sale(QStringLiteral("s1"), 2, 1500);
    auto screen = open();
    const QAbstractItemModel* model = screen->table()->view()->model();
    int checked = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        const QString shown = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // A column without a title has nothing to compare. The count after the loop makes sure
        // that nine titles were really checked, so headers that turned out empty could not pass
        // unnoticed.
        if (shown.isEmpty()) continue;
        SCOPED_TRACE(title.toStdString());
        // The display text is laid out as on a right-to-left page, and the characters must then
        // stand in the order of the plain title.
        EXPECT_EQ(test::drawnLeftToRight(shown, Qt::RightToLeft), title);
        ++checked;
    }
    EXPECT_EQ(checked, 9);
    EXPECT_EQ(model->headerData(TransactionsTableModel::DocColumn, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
              QStringLiteral("DOC NO."));
    test::saveScreenshot(*screen, QStringLiteral("transactions-rtl"));
}

TEST_F(TransactionsScreenTest, TheListFollowsAWriteToTheOrders) {
    sale("s1", 1, 50);
    auto screen = open();
    EXPECT_EQ(screen->countLabel()->text(), "1 records");
    sale("s2", 2, 70);
    // The count and the total are waited for separately, because the order is written before its
    // item: the second line may be there before its 2 x 70 raise the sales from 100 to 240.
    EXPECT_TRUE(waitUntil([&] { return screen->countLabel()->text() == "2 records"; }));
    EXPECT_TRUE(waitUntil([&] { return screen->chipTexts()[0].second == "UGX 240"; }));
}

// A reader of the totals that holds each request until the test answers it.
class HeldTotals : public LedgerTotalsReader {
public:
    using LedgerTotalsReader::LedgerTotalsReader;
    // Returns at once without reading anything. The totals stay in their loading state until a
    // test calls done or failed on the stored request.
    void read(QObject*, Request request) override { requests.push_back(std::move(request)); }
    // In the order they were asked for. A request stays here after its answer, so a test can
    // answer it again or look at its stop flag later.
    std::vector<Request> requests;
};

class HeldTotalsScreenTest : public TransactionsScreenTest {
protected:
    // The reader is replaced before a test opens its screen, so the screen's first request already
    // lands in held. The test and the container share the one object.
    void SetUp() override {
        TransactionsScreenTest::SetUp();
        held = std::make_shared<HeldTotals>(*db);
        container.overrideWith(ledgerTotalsReaderProvider, std::shared_ptr<LedgerTotalsReader>(held));
    }
    // The screen with its first page shown; the totals are held.
    std::unique_ptr<TransactionsScreen> openHeld() {
        auto screen = std::make_unique<TransactionsScreen>(container, &actions, &printer);
        screen->resize(1280, 800);
        screen->show();
        // Waits for the lines alone. Waiting for the totals as open() does would not end well,
        // since they come from the test. At least one line must be stored, or the first row never
        // gets data.
        EXPECT_TRUE(waitUntil([&] {
            return !screen->controller().loading() && screen->table()->view()->model()->index(0, 1).data().isValid();
        }));
        return screen;
    }
    // Makes up an answer in which all sales were paid in cash. The numbers need not agree with the
    // stored rows, so a test can tell that the screen shows what the reader gave it.
    static finance::LedgerTotals figures(qint64 lines, qint64 sales) {
        finance::LedgerTotals totals;
        totals.lines = lines;
        totals.sales = Money::fromWhole(sales);
        totals.cash = Money::fromWhole(sales);
        return totals;
    }
    std::shared_ptr<HeldTotals> held;
};

// The first page shows before the count and totals, which show their own
// state meanwhile and then their figures; a first page that is full is
// counted by the totals.
TEST_F(HeldTotalsScreenTest, TheCountAndTotalsArriveAfterThePage) {
    // 120 sales are more than the hundred lines of the first read, so the screen cannot know the
    // count from the lines and has to wait for the totals.
    for (int i = 0; i < 120; ++i) sale(QStringLiteral("s%1").arg(i), 1 + i % 20, 50);
    auto screen = openHeld();
    ASSERT_EQ(held->requests.size(), 1u);
    EXPECT_EQ(cell(*screen, 0, TransactionsTableModel::TypeColumn), "POS");
    EXPECT_EQ(screen->controller().totalsState(), TransactionsController::TotalsState::Loading);
    EXPECT_FALSE(screen->controller().countKnown());
    EXPECT_EQ(screen->countLabel()->text(), "Counting records\u2026");
    // A range such as "1 to 10 of 120" needs the count, so the label stays hidden until that is
    // known.
    EXPECT_FALSE(screen->table()->rangeLabel()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->chipTexts()[0], std::make_pair(QString("Sales"), QString("\u2026")));
    EXPECT_TRUE(screen->totalsRow()->isVisibleTo(screen.get()));
    test::saveScreenshot(*screen, QStringLiteral("transactions_counting"));

    // 120 lines at 10 to a page give the 12 pages checked below; page numbers start at 0, so the
    // last one is 11.
    held->requests[0].done(figures(120, 12000), {QStringLiteral("orders")});
    EXPECT_TRUE(waitUntil([&] { return screen->countLabel()->text() == "120 records"; }));
    EXPECT_EQ(screen->controller().shownCount(), 120);
    EXPECT_EQ(screen->table()->pages()->pageCount(), 12);
    EXPECT_TRUE(screen->table()->rangeLabel()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->chipTexts()[0].second, "UGX 12,000");
    // The lines past the first hundred are there to page to.
    screen->table()->setPage(11);
    EXPECT_TRUE(waitUntil([&] { return cell(*screen, 9, TransactionsTableModel::DocColumn).startsWith("POS-"); }));
}

// A failed read of the totals says why in their place and leaves the lines.
TEST_F(HeldTotalsScreenTest, AFailedTotalsReadIsShownAndTheLinesStay) {
    for (int i = 0; i < 120; ++i) sale(QStringLiteral("s%1").arg(i), 1 + i % 20, 50);
    auto screen = openHeld();
    ASSERT_EQ(held->requests.size(), 1u);
    // The reader reports its failure as an exception pointer, and the message inside it ends up in
    // the text shown in place of the totals.
    held->requests[0].failed(std::make_exception_ptr(Exception(QStringLiteral("The database file is locked."))));
    test::processEvents();
    EXPECT_EQ(screen->controller().totalsState(), TransactionsController::TotalsState::Failed);
    EXPECT_TRUE(screen->totalsMessage()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->totalsMessage()->text(), "The totals could not be read: The database file is locked.");
    EXPECT_FALSE(screen->totalsRow()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->currentState(), screen->table());
    EXPECT_EQ(cell(*screen, 0, TransactionsTableModel::TypeColumn), "POS");
    // Without the totals the screen falls back on what it has read itself: a full hundred lines,
    // and possibly more.
    EXPECT_EQ(screen->countLabel()->text(), "100+ records");
    test::saveScreenshot(*screen, QStringLiteral("transactions_totals_failed"));

    // The next search reads them again.
    screen->searchField()->setText(QStringLiteral("pos-s1"));
    // The new request and the new lines arrive independently, so both are waited for. The old
    // failure must be gone while the new totals are still on their way.
    ASSERT_TRUE(waitUntil([&] { return held->requests.size() == 2u && !screen->controller().loading(); }));
    EXPECT_FALSE(screen->totalsMessage()->isVisibleTo(screen.get()));
    // "pos-s1" fits s1, s10 to s19 and s100 to s119, which is 31 sales. They would really come to
    // 3,100, so 1,550 can only be the figure handed over here.
    held->requests[1].done(figures(31, 1550), {});
    EXPECT_TRUE(waitUntil([&] { return screen->chipTexts()[0].second == "UGX 1,550"; }));
}

// A keystroke stops the reads of the one before it, and their late answers
// never take the place of the newer ones.
TEST_F(HeldTotalsScreenTest, ASupersededKeystrokesLateAnswerIsDropped) {
    for (int i = 0; i < 12; ++i) sale(QStringLiteral("s%1").arg(i), 1 + i, 50);
    auto screen = openHeld();
    held->requests[0].done(figures(12, 600), {});
    EXPECT_TRUE(waitUntil([&] { return screen->chipTexts()[0].second == "UGX 600"; }));

    screen->searchField()->setText(QStringLiteral("pos-s1"));
    screen->searchField()->setText(QStringLiteral("pos-s11"));
    // Counted without letting events run in between: each change of the text asks for its totals
    // at once, so the two changes add two requests to the first.
    ASSERT_EQ(held->requests.size(), 3u);
    EXPECT_EQ(held->requests[1].filter.search, "pos-s1");
    EXPECT_EQ(held->requests[2].filter.search, "pos-s11");
    // The stop flag belongs to the request. Raising it asks that one read to end and leaves the
    // newer one running.
    EXPECT_TRUE(held->requests[1].stop->load());
    EXPECT_FALSE(held->requests[2].stop->load());
    // The count is known before any answer to this search: a first page that is not full counts
    // itself.
    EXPECT_TRUE(waitUntil([&] { return screen->countLabel()->text() == "1 records"; }));
    EXPECT_EQ(cell(*screen, 0, TransactionsTableModel::DocColumn), "POS-s11");

    // The newer answer first, the older one late.
    held->requests[2].done(figures(1, 50), {});
    // The older request both succeeds and fails, since a stopped read may end either way. Let
    // through, the first would show 150 and the second would put the totals in their failed state.
    held->requests[1].done(figures(3, 150), {});
    held->requests[1].failed(std::make_exception_ptr(Exception(QStringLiteral("stopped"))));
    test::processEvents();
    EXPECT_EQ(screen->chipTexts()[0].second, "UGX 50");
    EXPECT_EQ(screen->controller().totalsState(), TransactionsController::TotalsState::Ready);
    EXPECT_EQ(screen->countLabel()->text(), "1 records");
}

// A write while the totals are read stops that read and reads them again;
// once shown, the figures stay until the next ones arrive.
TEST_F(HeldTotalsScreenTest, AWriteReadsTheTotalsAgainAndTheFiguresStayMeanwhile) {
    sale("s1", 1, 50);
    auto screen = openHeld();
    ASSERT_EQ(held->requests.size(), 1u);
    sale("s2", 2, 70);
    // At least two, not exactly two: sale() announces two writes, and each may lead to a new
    // request. For the same reason the answer goes to the last request.
    ASSERT_TRUE(waitUntil([&] { return held->requests.size() >= 2u; }));
    EXPECT_TRUE(held->requests[0].stop->load());
    held->requests.back().done(figures(2, 240), {QStringLiteral("orders"), QStringLiteral("order_items")});
    EXPECT_TRUE(waitUntil([&] { return screen->chipTexts()[0].second == "UGX 240"; }));

    const std::size_t asked = held->requests.size();
    sale("s3", 3, 10);
    ASSERT_TRUE(waitUntil([&] { return held->requests.size() > asked; }));
    // During the first read the state is Loading and the chips show dots. Once there are figures,
    // a later read leaves the state at Ready and 240 in place until 260 arrives.
    EXPECT_EQ(screen->controller().totalsState(), TransactionsController::TotalsState::Ready);
    EXPECT_EQ(screen->chipTexts()[0].second, "UGX 240");
    held->requests.back().done(figures(3, 260), {QStringLiteral("orders")});
    EXPECT_TRUE(waitUntil([&] { return screen->chipTexts()[0].second == "UGX 260"; }));
}

// The ledger's real reads: the page's read of a superseded search stops, and
// the newer search's page and totals are those shown.
TEST_F(TransactionsScreenTest, AKeystrokeStopsTheReadsOfTheOneBefore) {
    for (int i = 0; i < 12; ++i) sale(QStringLiteral("s%1").arg(i), 1 + i, 50);
    auto screen = open();
    screen->searchField()->setText(QStringLiteral("pos-s"));
    screen->searchField()->setText(QStringLiteral("pos-s1"));
    // The three searches fit 12, 3 and 1 of the sales, so an answer from an earlier one would show
    // as a count of 12 or 3 and as sales of 1,200 or 300.
    screen->searchField()->setText(QStringLiteral("pos-s10"));
    EXPECT_TRUE(waitUntil([&] { return screen->countLabel()->text() == "1 records"; }));
    settle(*screen);
    EXPECT_EQ(cell(*screen, 0, TransactionsTableModel::DocColumn), "POS-s10");
    EXPECT_EQ(screen->chipTexts()[0].second, "UGX 100");
    // Nothing of the earlier searches arrives later.
    test::processEvents(20);
    EXPECT_EQ(screen->countLabel()->text(), "1 records");
    EXPECT_EQ(screen->chipTexts()[0].second, "UGX 100");
}

// ledgerMenuFor needs just a line and the two rights, so it is tested without a screen or a
// database.
TEST(LedgerMenuTest, EachKindOfLineOffersWhatTheRightsAllow) {
    using E = LedgerMenuEntry;
    // The sale, the receipt and the return all keep the default type, so their label has to tell
    // them apart. A payment alone does not make a receipt: a sale that carries one still gets the
    // menu of a sale.
    LedgerEntry pos;
    pos.label = "POS";
    LedgerEntry receipt;
    receipt.label = "RECEIPT";
    receipt.tx = db::Transaction{};
    LedgerEntry posPayment = pos;
    posPayment.tx = db::Transaction{};
    LedgerEntry invoiceLine;
    invoiceLine.type = finance::EntryType::Invoice;
    invoiceLine.label = "INVOICE";
    LedgerEntry quotation;
    quotation.type = finance::EntryType::Quotation;
    quotation.label = "QUOTATION";
    LedgerEntry returnOrder;
    returnOrder.label = "RETURN";
    const struct {
        LedgerEntry line;
        bool edit;
        bool remove;
        // The flag on an item asks for a divider above it. It goes with the first entry of a
        // sale's corrections, so it moves to "delete" when the right to edit is missing; for a
        // receipt it stands between "edit" and "delete".
        std::vector<LedgerMenuItem> menu;
    } cases[] = {
        {receipt, true, true, {{E::Print}, {E::Edit}, {E::Delete, true}}},
        {receipt, false, false, {{E::Print}}},
        {pos, true, false, {{E::Print}, {E::EditPos, true}}},
        {pos, false, true, {{E::Print}, {E::DeletePos, true}}},
        {posPayment, true, true, {{E::Print}, {E::EditPos, true}, {E::DeletePos}}},
        {invoiceLine, true, true, {{E::Print}, {E::DeleteInvoice, true}}},
        {invoiceLine, true, false, {{E::Print}}},
        {quotation, true, true, {{E::Print}}},
        {returnOrder, true, true, {{E::Print}}},
    };
    // The label is added to the output, because a failure inside the loop would not otherwise say
    // which line it was about.
    for (const auto& c : cases) EXPECT_EQ(ledgerMenuFor(c.line, c.edit, c.remove), c.menu) << c.line.label.toStdString();
}

TEST_F(TransactionsScreenTest, TheMenuAndTheSheetsHandTheirCorrectionsOverOnlyWithTheRights) {
    // Day 3 puts the receipt in row 0 and the sale of day 2 in row 1.
    receipt("r1", 3, 40, "income", QStringLiteral("inv-1"));
    sale("s1", 2, 50, 30);
    auto screen = open();

    // The menu passes to the caller, which deletes it. It reflects the rights at the time of the
    // call, so after the change of session it is asked for again.
    QMenu* menu = screen->actionMenu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), QStringList({"Print", "Edit", "|", "Delete"}));
    menu->actions()[1]->trigger();
    ASSERT_EQ(actions.edits.size(), 1u);
    EXPECT_EQ(actions.edits[0].transactionId, "r1");
    delete menu;

    // The receipt sheet: its details, the invoice it names, its buttons.
    auto* sheet = qobject_cast<ReceiptSheet*>(screen->view(0));
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->invoiceButton(), nullptr);
    EXPECT_EQ(sheet->amountCaption()->text(), "Amount Received");
    ASSERT_NE(sheet->deleteButton(), nullptr);
    // The removal is merely recorded, so the receipt keeps row 0 and the sale is still found in
    // row 1 below.
    sheet->deleteButton()->click();
    ASSERT_EQ(actions.removals.size(), 1u);
    EXPECT_EQ(actions.removals[0].id, "r1");

    // The sale sheet: its items, the order's discount and the total.
    auto* pos = qobject_cast<PosSheet*>(screen->view(1));
    ASSERT_NE(pos, nullptr);
    // The sheet opens before its items are read, so they are waited for. The total is 2 x 50 - 30
    // = 70.
    EXPECT_TRUE(waitUntil([&] { return pos->items()->rowCount() == 1; }));
    EXPECT_EQ(pos->totalLabel()->text(), "TOTAL: UGX 70");
    EXPECT_EQ(pos->headerDiscount()->text(), "Disc: UGX 30");
    EXPECT_EQ(pos->editButton() != nullptr, true);
    pos->reject();

    // A clerk without grants: "Print" alone, and sheets without corrections.
    signInAs(test::anAdmin().role("employee").build());
    // The screen is given time to read again for the new session before its menu is asked for.
    EXPECT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
    settle(*screen);
    menu = screen->actionMenu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), QStringList({"Print"}));
    delete menu;
}

TEST_F(TransactionsScreenTest, ASaleSheetWhoseReadFailsSaysWhyAndShowsNoEmptySale) {
    LedgerEntry entry;
    entry.id = QStringLiteral("s1");
    entry.docNo = QStringLiteral("POS-s1");
    entry.label = QString::fromLatin1(finance::kPosLabel);
    auto failing = []() -> QCoro::Task<finance::PosOrderDetail> {
        throw Exception(QStringLiteral("The database file is locked."));
        // Never reached, but its co_return makes the lambda a coroutine. The exception is
        // therefore kept in the task and thrown where the sheet awaits it, as in a real read, and
        // not at the call itself.
        co_return finance::PosOrderDetail{};
    };
    PosSheet sheet(entry, Fmt::of(container), {}, actions, failing, nullptr);
    sheet.show();
    // Ends normally although the read fails: load() turns the failure into the text checked next.
    runTask(sheet.load());
    EXPECT_EQ(sheet.noItems()->text(), QStringLiteral("The items could not be read: The database file is locked."));
    EXPECT_TRUE(sheet.noItems()->isVisible());
    // The item table and both totals are hidden, because an empty table with a total would look
    // like a sale of nothing.
    EXPECT_FALSE(sheet.items()->isVisible());
    EXPECT_FALSE(sheet.totalLabel()->isVisible());
    EXPECT_FALSE(sheet.headerTotal()->isVisible());
}

// A screen reader reaches the row's menu from the ledger: the open menu is a
// child of the screen and the screen its parent, and its entries are there
// to be pressed.
TEST_F(TransactionsScreenTest, TheRowMenuIsInTheAccessibilityTreeWhileItIsOpen) {
    receipt("r1", 3, 40, "income", QStringLiteral("inv-1"));
    auto screen = open();
    QTableView* view = screen->table()->view();
    view->setFocus();
    // The key acts on the current row, so the row is chosen and the view given the focus before it
    // is pressed.
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Delete);  // opens the line's menu
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The screen may own other menus that are closed, so the visible one is picked.
        for (QMenu* m : screen->findChildren<QMenu*>())
            if (m->isVisible()) menu = m;
        return menu != nullptr;
    }));
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->role(), QAccessible::PopupMenu);
    EXPECT_EQ(shown->text(QAccessible::Name), "Actions of RCP-r1");
    QAccessibleInterface* parent = shown->parent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->object(), screen.get());
    EXPECT_GE(parent->indexOfChild(shown), 0);
    // Found from the screen down, as a screen reader walks it.
    const std::function<bool(QAccessibleInterface*, int)> reaches = [&](QAccessibleInterface* node, int depth) {
        if (!node || depth > 12) return false;
        if (node->object() == menu) return true;
        for (int i = 0; i < node->childCount(); ++i)
            if (reaches(node->child(i), depth + 1)) return true;
        return false;
    };
    EXPECT_TRUE(reaches(QAccessible::queryAccessibleInterface(screen.get()), 0));
    QStringList entries;
    for (int i = 0; i < shown->childCount(); ++i) {
        QAccessibleInterface* entry = shown->child(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->parent()->object(), menu);
        // Dividers are children of the menu too. They are left out of the entries but still count
        // in the indexes, which does not matter for "Edit" at index 1, as the divider comes after
        // it.
        if (entry->role() != QAccessible::Separator) entries << entry->text(QAccessible::Name);
    }
    EXPECT_EQ(entries, QStringList({"Print", "Edit", "Delete"}));
    // Pressed through its interface, "Edit" hands the line over.
    QAccessibleInterface* edit = shown->child(1);
    ASSERT_NE(edit->actionInterface(), nullptr);
    edit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press may take effect later, when events run, so the recorded edit is waited for.
    ASSERT_TRUE(waitUntil([&] { return actions.edits.size() == 1u; }));
    EXPECT_EQ(actions.edits[0].transactionId, "r1");
    // Once closed, it is no longer among the screen's children.
    QPointer<QMenu> watched(menu);
    if (watched) watched->close();
    QAccessibleInterface* screenNode = QAccessible::queryAccessibleInterface(screen.get());
    for (int i = 0; i < screenNode->childCount(); ++i) {
        QAccessibleInterface* child = screenNode->child(i);
        EXPECT_FALSE(child && qobject_cast<QMenu*>(child->object()));
    }
}

TEST_F(TransactionsScreenTest, PrintingAndExportsTakeEveryFilteredLine) {
    for (int i = 0; i < 12; ++i) sale(QStringLiteral("s%1").arg(i), 1 + i, 50);
    receipt("r1", 20, 40, "expense");
    auto screen = open();
    // The second page is showing, so an export of the visible lines alone would have 3 of the 13.
    screen->table()->setPage(1);

    runTask(screen->exportCsv());
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    // One header line and 13 records. The text must not end in a line break, as splitting would
    // then give a fifteenth, empty line.
    EXPECT_EQ(lines.size(), 14);
    // The newest line comes first: the expense is of day 20 and the last sale of day 12.
    EXPECT_TRUE(lines[1].startsWith("\"EXPENSE\",\"RCP-r1\""));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Excel CSV copied to clipboard");

    runTask(screen->exportPdf());
    ASSERT_EQ(printer.dialogJobs.size(), 1u);
    EXPECT_EQ(printer.dialogJobs[0].document.title, "Transactions");
    // A4 on its side for the list, while the single line printed below goes on upright A5.
    EXPECT_EQ(printer.dialogJobs[0].proposedPageSizeMm, QSizeF(297, 210));

    runTask(screen->print(0));
    ASSERT_EQ(printer.dialogJobs.size(), 2u);
    EXPECT_EQ(printer.dialogJobs[1].jobName, "Document");
    EXPECT_EQ(printer.dialogJobs[1].proposedPageSizeMm, QSizeF(148, 210));
    EXPECT_FALSE(printer.dialogJobs[1].pdf.isEmpty());
}

}  // namespace
}  // namespace vx
