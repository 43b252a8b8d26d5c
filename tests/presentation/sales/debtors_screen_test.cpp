// The debtors screen over a real database file; offscreen.
#include "presentation/sales/debtors_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/formatters.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/widgets/paged_table.h"

#include "app_test.h"
#include "recording_print_target.h"
#include "session_builder.h"
#include "test_support.h"
#include "widget_support.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Covers how a due date is worded against a given moment: whole days first, then months of 30
// days, then years from 365 days on. Text that is no date, such as "next week" or the empty
// string, comes back unchanged.
TEST(RelativeDueDate, DaysMonthsAndYearsSeenFromNow) {
    // The hour matters, because the gap is counted in whole 24-hour days from this moment to
    // midnight of the due date, with the remainder dropped. From 15:00 on the 10th, the 12th is 33
    // hours off and reads "in 1 days"; the 9th began 39 hours ago and reads "1 days ago".
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), Qt::LocalTime);
    const struct {
        QString due;
        QString expected;
    } cases[] = {
        {"2026-03-10", "today"},
        {"2026-03-11", "today"},  // tomorrow, seen after midnight today: less than a day away
        {"2026-03-12", "in 1 days"},
        {"2026-03-09", "1 days ago"},
        {"2026-02-08", "1 month(s) ago"},  // 30 days
        {"2026-01-24", "2 month(s) ago"},  // 45 days: a half rounds up
        {"2025-03-11", "12 month(s) ago"},  // 364 days
        {"2025-03-10", "1 year(s) ago"},    // 365 days
        {"next week", "next week"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(relativeDueDate(c.due, now), c.expected) << c.due.toStdString();
}

// Checks the search rule on a hand-built entry, with no database or screen. Name, branch and
// cashier ignore case, while the phone is compared exactly; an empty search matches.
TEST(DebtorMatches, NameBranchAndCashierInAnyCaseThePhoneAsTyped) {
    auto ledger = std::make_shared<DebtorLedger>();
    db::Invoice invoice;
    invoice.id = QStringLiteral("i1");
    // The entry finds its branch and cashier through the ledger by invoice id, so these keys must
    // equal invoice.id or the "KAMPALA" and "grace" cases would find nothing.
    ledger->branchByInvoice.insert(QStringLiteral("i1"), QStringLiteral("Kampala Road"));
    ledger->cashierByInvoice.insert(QStringLiteral("i1"), QStringLiteral("Grace Auma"));
    db::Customer customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("Mukasa Stores");
    // Letters in the phone make its case rule visible: "700 ABC" matches and "700 abc" does not.
    // With digits alone the two rules would give the same answer.
    customer.phone = QStringLiteral("+256 700 ABC");
    const DebtorEntry entry(customer, {invoice}, ledger);
    const struct {
        QString search;
        bool matches;
    } cases[] = {
        {"", true},          {"mukasa", true}, {"KAMPALA", true}, {"grace", true},
        {"700 ABC", true},   {"700 abc", false}, {" mukasa", false},  // not trimmed
        {"Entebbe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(debtorMatches(entry, c.search), c.matches) << c.search.toStdString();
}

class DebtorsScreenTest : public test::AppContainerTest {
protected:
    // The base set-up comes first because the container, clock and database used here belong to
    // it. The session has finished loading before the admin is saved, and the clock is fixed so
    // that dates do not depend on the day of the run.
    void SetUp() override {
        AppContainerTest::SetUp();
        waitForSessionLoaded();
        clock->setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::LocalTime));
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        // The search is held in the container rather than in the screen, so it is cleared here for
        // the first read to take in every debtor.
        container.read(debtorSearchProvider).set(QString());
    }
    void TearDown() override {
        // The screen was built on the container, so it must be gone before the base class tears
        // that down.
        screen.reset();
        AppContainerTest::TearDown();
    }

    // Customers go under business "b1", like the invoices and, unless told otherwise, the
    // transactions. Without a phone the column is left unset.
    void storeCustomer(const QString& id, const QString& name, std::optional<QString> phone = std::nullopt) {
        db::CustomersCompanion o;
        o.phone = std::move(phone);
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(id, "b1", name, o)));
    }
    // The invoice number is "INV-" plus the id, which is what the table's invoice cell shows.
    // Without a due date that row's due cell reads "-".
    void storeInvoice(const QString& id, const QString& customer, double total,
                      std::optional<QString> due = std::nullopt) {
        db::InvoicesCompanion o;
        o.customerId = customer;
        o.grandTotal = Money::fromReal(total);
        o.status = QStringLiteral("sent");
        o.dueDate = std::move(due);
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(id, "b1", QStringLiteral("INV-") + id,
                                                                         QStringLiteral("2026-03-01"), o)));
    }
    // Stores an income transaction. Given an invoice id, it counts as paid on that invoice: 20.5
    // against 120.5 leaves 100 outstanding. The business can differ from the customer's, which
    // lets a test plant a row that must stay out of sight.
    void storeMoney(const QString& id, const QString& customer, double amount, std::optional<QString> invoice,
                    const QString& business = QStringLiteral("b1")) {
        db::TransactionsCompanion o;
        o.customerId = customer;
        o.amount = Money::fromReal(amount);
        o.invoiceId = std::move(invoice);
        o.paymentMethod = QStringLiteral("Cash");
        runTask(db->insert(db->transactions(),
                           db::TransactionsCompanion::insert(id, business, QStringLiteral("RCP-") + id,
                                                             QStringLiteral("income"), QStringLiteral("2026-03-02"), o)));
    }
    // Debtor k owes 100 * k on one invoice.
    void storeDebtors(int count) {
        for (int k = 1; k <= count; ++k) {
            // The id is padded to two digits but the name and phone are not: k = 2 gives customer
            // "c02", invoice "ic02", "Customer 2" and "07002". Tests that update rows in SQL rely
            // on the padded form.
            const QString id = QStringLiteral("c%1").arg(k, 2, 10, QLatin1Char('0'));
            storeCustomer(id, QStringLiteral("Customer %1").arg(k), QStringLiteral("0700%1").arg(k));
            storeInvoice(QStringLiteral("i") + id, id, 100.0 * k);
        }
    }
    // Builds and shows the screen, then returns once its first read has ended. Rows and the search
    // must be in place before this call if that read is to see them. The fixture keeps ownership
    // of the returned pointer.
    DebtorsScreen* open(int width = 1200) {
        screen = std::make_unique<DebtorsScreen>(container, &printer);
        screen->resize(width, 800);
        screen->show();
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so cannot
        // be used in a function that returns one. The last events are then processed so the
        // widgets are up to date when a test reads them.
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
        test::processEvents();
        return screen.get();
    }
    // Types the search; its debtors, read in SQL, arrive after it.
    void search(const QString& text) {
        screen->searchField()->setText(text);
        // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand
        // to stand for the user's edit.
        emit screen->searchField()->textEdited(text);
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
        test::processEvents();
    }
    // Formats through the container's own formatter, so expected figures are worded by its
    // settings and not spelled out in the tests.
    QString money(double amount) { return Fmt::of(container).money(Money::fromReal(amount)); }
    QStringList messages;
    // Call it after open(): the screen is the connection's context object, so it must exist, and
    // the connection ends with it. Messages shown earlier are not collected.
    void listen() {
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, screen.get(),
                         [this](MessageKind, const QString& text, int) { messages << text; });
    }

    test::AppThemeScope theme;
    // Declared before the screen, which holds its address, so that it is destroyed after it.
    test::RecordingPrintTarget printer;
    std::unique_ptr<DebtorsScreen> screen;
};

// Follows one screen through paging and two searches. Footer, badge and total describe all the
// debtors found, not the ten on the page.
TEST_F(DebtorsScreenTest, ElevenDebtorsPageByTenAndTheSearchNarrowsTheFigures) {
    storeDebtors(11);
    DebtorsScreen* s = open();
    ASSERT_EQ(s->currentView(), s->tableView());
    PagedTable* table = s->table();
    EXPECT_EQ(table->pages()->pageCount(), 2);
    EXPECT_EQ(table->view()->model()->rowCount(), 10);
    EXPECT_FALSE(table->previousButton()->isEnabled());
    EXPECT_TRUE(table->nextButton()->isEnabled());
    EXPECT_EQ(s->footerCount()->text(), "11 debtors");
    EXPECT_EQ(s->countBadge()->text(), "11 debtors");
    // 100 + 200 + ... + 1100 = 6600, which includes the debtor on the second page.
    EXPECT_EQ(s->totalValue()->text(), money(6600));
    // Largest debt first.
    QAbstractItemModel* page = table->view()->model();
    EXPECT_EQ(page->index(0, DebtorsTableModel::Name).data().toString(), "Customer 11\n070011");
    EXPECT_EQ(page->index(0, DebtorsTableModel::Invoice).data().toString(), "INV-ic11");
    EXPECT_EQ(page->index(0, DebtorsTableModel::AmountDue).data().toString(), money(1100));
    EXPECT_EQ(page->index(0, DebtorsTableModel::DueDate).data().toString(), "-");
    test::saveScreenshot(*s, QStringLiteral("debtors_wide"));
    screen->resize(400, 800);
    test::processEvents();
    test::saveScreenshot(*s, QStringLiteral("debtors_narrow"));

    table->nextButton()->click();
    // Pages count from 0, so this is the second and last one, holding the eleventh debtor.
    EXPECT_EQ(table->page(), 1);
    EXPECT_EQ(page->rowCount(), 1);
    EXPECT_FALSE(table->nextButton()->isEnabled());

    // A search returns to the first page; the figures follow it, the export does not.
    search(QStringLiteral("customer 1"));  // 1, 10, 11
    EXPECT_EQ(table->page(), 0);
    EXPECT_EQ(s->footerCount()->text(), "3 debtors");
    // 100 + 1000 + 1100, the debts of the three customers found.
    EXPECT_EQ(s->totalValue()->text(), money(2200));
    EXPECT_EQ(runTask(s->controller().exportRows()).size(), 11u);
    EXPECT_EQ(container.read(debtorSearchProvider).value(), "customer 1");

    search(QStringLiteral("nobody"));
    EXPECT_EQ(s->currentView(), s->emptyView());
    // A search that finds nobody is a good read with no rows, so the total is a real zero; the
    // dash is kept for totals that are not known.
    EXPECT_EQ(s->totalValue()->text(), money(0));
}

TEST_F(DebtorsScreenTest, TheSearchOutlivesTheScreenWhileItsFieldStartsEmpty) {
    storeDebtors(3);
    // Set before the screen is built, so the very first read is already narrowed to one of the
    // three debtors, although the new field shows no text.
    container.read(debtorSearchProvider).set(QStringLiteral("Customer 2"));
    DebtorsScreen* s = open();
    EXPECT_TRUE(s->searchField()->text().isEmpty());
    EXPECT_EQ(s->footerCount()->text(), "1 debtors");
}

// One customer with three invoices and three transactions opens both sheets in turn from row 0.
TEST_F(DebtorsScreenTest, TheSheetsShowTheInvoicesAndOnlyThisBusinesssTransactions) {
    storeCustomer("c1", "Mukasa");
    storeInvoice("a", "c1", 120.5, QStringLiteral("2026-03-12"));
    storeInvoice("b", "c1", 50);
    storeInvoice("c", "c1", 10);
    storeMoney("t1", "c1", 20.5, QStringLiteral("a"));
    // A payment tied to no invoice must still be listed among the customer's transactions.
    storeMoney("t2", "c1", 5, std::nullopt);
    // Same customer id, other business: nothing but the business tells this row from the ones that
    // belong in the sheet.
    storeMoney("t3", "c1", 999, std::nullopt, QStringLiteral("b2"));
    DebtorsScreen* s = open();
    QAbstractItemModel* page = s->table()->view()->model();
    ASSERT_EQ(page->rowCount(), 1);
    const QString invoiceCell = page->index(0, DebtorsTableModel::Invoice).data().toString();
    // The cell names one invoice and counts the rest, so three invoices give one number and "+2
    // more".
    EXPECT_TRUE(invoiceCell.endsWith("\n+2 more")) << invoiceCell.toStdString();

    QDialog* invoices = s->openInvoices(0);
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(invoices->windowTitle(), QString::fromUtf8("Invoices \u2014 Mukasa"));
    auto* list = invoices->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    test::saveScreenshot(*invoices, QStringLiteral("debtor_invoices"));
    invoices->reject();

    // Unlike the invoices sheet, which is returned directly, this one needs a database read, so it
    // runs as a task and the dialog is fetched from openSheet() afterwards.
    runTask(s->openTransactions(0));
    QDialog* sheet = s->openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8("Transactions \u2014 Mukasa"));
    list = sheet->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    QStringList numbers;
    for (int i = 0; i < list->count(); ++i) numbers << list->item(i)->text();
    // Sorted so that the check is on which receipts are listed, not on their order.
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"RCP-t1", "RCP-t2"}));  // never the other business's
    sheet->reject();
}

TEST_F(DebtorsScreenTest, AFailedReadOfTheTransactionsSaysWhyInTheSheet) {
    storeCustomer("c1", "Mukasa");
    storeInvoice("a", "c1", 120.5);
    storeMoney("t1", "c1", 20.5, QStringLiteral("a"));
    DebtorsScreen* s = open();
    // The debtor must be listed before the table is renamed, since the sheet is opened from row 0.
    ASSERT_EQ(s->table()->view()->model()->rowCount(), 1);
    // The transactions can no longer be read.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("ALTER TABLE transactions RENAME TO gone")); }));

    runTask(s->openTransactions(0));
    QDialog* sheet = s->openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8("Transactions \u2014 Mukasa"));
    auto* why = sheet->findChild<QLabel*>(QStringLiteral("transactionsReadFailure"));
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->text().startsWith("The transactions could not be read: ")) << why->text().toStdString();
    // The text must be longer than its prefix, which proves a reason follows without fixing the
    // database's wording.
    EXPECT_GT(why->text().size(), QStringLiteral("The transactions could not be read: ").size());
    // A failed read must not pass for an empty one, so neither the "none found" text nor a list
    // may appear.
    for (QLabel* label : sheet->findChildren<QLabel*>()) EXPECT_NE(label->text(), "No transactions found");
    EXPECT_EQ(sheet->findChild<QListWidget*>(), nullptr);
    sheet->reject();
}

TEST_F(DebtorsScreenTest, ExportsTakeEveryDebtorWhateverTheSearch) {
    storeCustomer("c1", "Say \"Hi\", Ltd");
    storeInvoice("a", "c1", 120.5);
    storeMoney("t1", "c1", 20.5, QStringLiteral("a"));
    // These two get ids "c01" and "c02", which do not clash with "c1" above, so three debtors are
    // owed by in all.
    storeDebtors(2);
    DebtorsScreen* s = open();
    listen();
    ASSERT_TRUE(s->exportButton()->isVisibleTo(s));
    search(QStringLiteral("nobody"));

    runTask(s->exportCsv());
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    // One header and three debtors. The count also shows that the text does not end in a newline,
    // which would add an empty fifth piece.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Customer,Phone,Invoice,Branch,Cashier,Invoice Date,Due Date,Invoice Total,Paid,Outstanding");
    // A field is wrapped in quotes and its inner quotes are doubled, so the comma in the name does
    // not split the column.
    EXPECT_TRUE(lines.join('\n').contains("\"Say \"\"Hi\"\", Ltd\"")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.join('\n').contains("\"120.50\",\"20.50\",\"100.00\""));
    EXPECT_EQ(messages, QStringList{"Debtors CSV copied to clipboard"});

    runTask(s->exportPdf());
    ASSERT_EQ(printer.dialogJobs.size(), 1u);
    EXPECT_TRUE(printer.dialogJobs[0].pdf.startsWith("%PDF"));
    // Still the CSV message alone: a PDF that prints adds none of its own.
    EXPECT_EQ(messages.size(), 1);
}

// A PDF export whose printing fails says why in the message bar, as the
// customers' export does, instead of escaping the screen.
TEST_F(DebtorsScreenTest, AFailedPdfExportShowsItsError) {
    storeDebtors(1);
    struct FailingTarget : test::RecordingPrintTarget {
        bool printWithDialog(const DialogPrintJob&) override { throw PrintError(QStringLiteral("No printer is installed.")); }
    } failing;
    // Built by hand because open() hands the screen the fixture's printer, which does not fail.
    screen = std::make_unique<DebtorsScreen>(container, &failing);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
    std::vector<std::pair<MessageKind, QString>> shown;
    QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, screen.get(),
                     [&](MessageKind kind, const QString& text, int) { shown.emplace_back(kind, text); });

    EXPECT_NO_THROW(runTask(screen->exportPdf()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, MessageKind::error);
    EXPECT_EQ(shown[0].second, QStringLiteral("No printer is installed."));
    // The failing target and the collected messages are locals that end before TearDown runs, and
    // the screen and its connection still refer to them, so the screen has to go first.
    screen.reset();
}

TEST_F(DebtorsScreenTest, NothingOwedShowsTheEmptyStateAndRefusesTheExports) {
    storeCustomer("c1", "Paid Up");
    storeInvoice("a", "c1", 50);
    // Pays the invoice in full, 50 of 50, so the customer has an invoice but is no debtor.
    storeMoney("t1", "c1", 50, QStringLiteral("a"));
    DebtorsScreen* s = open();
    listen();
    EXPECT_EQ(s->currentView(), s->emptyView());
    EXPECT_EQ(s->footerCount()->text(), "0 debtors");
    // With no row 0 there is nothing to open, and the call answers null instead of a dialog.
    EXPECT_EQ(s->openInvoices(0), nullptr);
    runTask(s->exportCsv());
    runTask(s->exportPdf());
    EXPECT_EQ(messages, QStringList({"No debtors to export", "No debtors to export"}));
    EXPECT_TRUE(printer.dialogJobs.empty());
}

// One invoice whose total Money cannot hold (as the server may send) fails
// nothing: its debtor lists with "—" owed, the others with their figures, and
// the total over them all is "—", not a figure that leaves it out.
TEST_F(DebtorsScreenTest, AnInvoiceMoneyCannotHoldShowsADashAndTheOthersList) {
    storeDebtors(3);
    runTask(db->run([](db::Executor& ex) {
        // Written in SQL because the helpers pass totals through Money, which cannot carry this
        // one.
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 1e16 WHERE id = 'ic02'"));
    }));
    DebtorsScreen* s = open();
    ASSERT_EQ(s->currentView(), s->tableView());
    EXPECT_EQ(s->footerCount()->text(), "3 debtors");
    EXPECT_EQ(s->totalValue()->text(), "\u2014");
    QAbstractItemModel* page = s->table()->view()->model();
    ASSERT_EQ(page->rowCount(), 3);
    // An amount that is not known sorts ahead of the known ones, so Customer 2 comes before the
    // debts of 300 and 100.
    EXPECT_EQ(page->index(0, DebtorsTableModel::Name).data().toString(), "Customer 2\n07002");
    EXPECT_EQ(page->index(0, DebtorsTableModel::AmountDue).data().toString(), "\u2014");
    EXPECT_EQ(page->index(1, DebtorsTableModel::AmountDue).data().toString(), money(300));
    EXPECT_EQ(page->index(2, DebtorsTableModel::AmountDue).data().toString(), money(100));
    test::saveScreenshot(*s, QStringLiteral("debtors_beyond_range"));
    // Its sheet lists the invoice.
    QDialog* sheet = s->openInvoices(0);
    ASSERT_NE(sheet, nullptr);
    auto* list = sheet->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 1);
    sheet->reject();
}

// A read that fails (an invoice's total that is no amount at all) shows its
// error and no figure beside it: neither a total of 0 nor "0 debtors".
TEST_F(DebtorsScreenTest, AFailedReadShowsNoFigure) {
    storeDebtors(2);
    runTask(db->run([](db::Executor& ex) {
        // One bad total out of two is enough to fail the whole read, unlike the number too large
        // for Money, which costs just its own figure.
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = '12 apples' WHERE id = 'ic01'"));
    }));
    DebtorsScreen* s = open();
    ASSERT_EQ(s->currentView(), s->stateText());
    // The state text takes the table's place and must say something, though its wording is left
    // open.
    EXPECT_FALSE(s->stateText()->text().isEmpty());
    EXPECT_EQ(s->totalValue()->text(), "\u2014");
    EXPECT_NE(s->totalValue()->text(), money(0));
    EXPECT_FALSE(s->countBadge()->text().contains(QStringLiteral("debtors")));
    EXPECT_FALSE(s->footerCount()->text().contains(QStringLiteral("debtors")));
}

// The list reads what it shows: a debtor that a write makes shows in the open
// screen, with the total.
TEST_F(DebtorsScreenTest, AnOpenScreenFollowsTheWritesToWhatItReads) {
    storeDebtors(1);
    open();
    EXPECT_EQ(screen->footerCount()->text(), "1 debtors");
    // A customer without an invoice owes nothing, so the count can change only once the invoice
    // below is stored.
    storeCustomer("c9", "Late Comer");
    storeInvoice("z", "c9", 70);
    // Nothing asks the screen to reload; the write itself sets off the new read, which arrives
    // later and is therefore waited for. The total is then 100 + 70.
    ASSERT_TRUE(waitUntil([&] { return screen->footerCount()->text() == "2 debtors"; }));
    EXPECT_EQ(screen->totalValue()->text(), money(170));
    // Paying the 70 in full takes the debtor off the list again, so a write to the transactions is
    // followed as well as one to the invoices.
    storeMoney("t9", "c9", 70, QStringLiteral("z"));
    ASSERT_TRUE(waitUntil([&] { return screen->footerCount()->text() == "1 debtors"; }));
    EXPECT_EQ(screen->totalValue()->text(), money(100));
}

}  // namespace
}  // namespace vx
