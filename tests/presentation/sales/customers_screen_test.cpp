// The customers screen offscreen over a real database file: the figures and
// totals in the session's currency, the search and pages that outlive the
// screen, the detail with its invoices, the deletion by an administrator,
// adding a customer and the exports.
#include "presentation/sales/customers_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/providers/app_currency.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/paged_table.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/add_customer_dialog.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/sales/customer_detail_dialog.h"
#include "presentation/sales/stat_chip.h"

#include "app_test.h"
#include "pdf_pages.h"
#include "recording_print_target.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// A message as the window would show it, kept with its kind so that a warning and a success can be
// told apart.
struct ShownMessage {
    MessageKind kind;
    QString text;
};

// The tests write customers, invoices and incomes straight to the database and read the result
// through the screen. The session is an administrator's in Kenyan shillings, so amounts are
// expected with "KSh" unless a test brings its own formatter.
class CustomersScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin().currency(QStringLiteral("KES")).build()));
        // The currency is set in the provider as well as in the session above, so the figures do
        // not depend on one following the other in time.
        container.read(appCurrencyProvider).set(AppCurrency::of(QStringLiteral("KES")));
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }

    // The day sets when the customer was created, and the list shows the newest first, so a higher
    // day means a higher row. Tests that read rows by number depend on it.
    void customerRow(const QString& id, const QString& name, std::optional<QString> phone = std::nullopt,
                     std::optional<QString> address = std::nullopt, int day = 1) {
        db::CustomersCompanion o;
        o.phone = std::move(phone);
        o.address = std::move(address);
        o.createdAt = QDateTime(QDate(2026, 1, day), QTime(8, 0), Qt::UTC);
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(id, QStringLiteral("b1"), name, o)));
    }
    // The customer is linked by id and the status is free text. The day must stay between 1 and 9,
    // because it is put behind a fixed zero in the issue date: 5 gives "2026-03-05".
    void invoiceRow(const QString& id, const QString& customer, double total, const QString& status, int day = 1) {
        db::InvoicesCompanion o;
        o.customerId = customer;
        o.grandTotal = Money::fromReal(total);
        o.status = status;
        o.createdAt = QDateTime(QDate(2026, 3, day), QTime(8, 0), Qt::UTC);
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(id, QStringLiteral("b1"),
                                                                         QStringLiteral("INV-") + id,
                                                                         QStringLiteral("2026-03-0%1").arg(day), o)));
    }
    // Money received is a transaction of type "income" tied to the customer. These rows make up
    // the "Paid" figure; an invoice's status does not add to it.
    void incomeRow(const QString& id, const QString& customer, double amount) {
        db::TransactionsCompanion o;
        o.customerId = customer;
        o.amount = Money::fromReal(amount);
        runTask(db->insert(db->transactions(),
                           db::TransactionsCompanion::insert(id, QStringLiteral("b1"), QStringLiteral("RCP-") + id,
                                                             QStringLiteral("income"), QStringLiteral("2026-03-02"), o)));
    }

    // Hands out the screen only when both of its reads are done, the customers and then the
    // totals. The check is an EXPECT because the ASSERT forms return without a value and cannot be
    // used in a function that returns one.
    std::unique_ptr<CustomersScreen> open(int width = 1200) {
        auto screen = std::make_unique<CustomersScreen>(container, &printer);
        screen->resize(width, 800);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().loading() && screen->controller().totalsReady(); }));
        test::processEvents();
        return screen;
    }

    // Reads the model behind the table, so the row counts within the page on show, not among all
    // customers.
    static QString cell(const CustomersScreen& screen, int row, int column) {
        return screen.table()->view()->model()->index(row, column).data().toString();
    }
    static QStringList chipValues(const CustomersScreen& screen) {
        QStringList values;
        for (StatChip* chip : screen.totals()) values << chip->value();
        return values;
    }

    test::RecordingPrintTarget printer;
    std::vector<ShownMessage> messages;
    test::AppThemeScope theme;
};

// Ann: part paid; Bob: a cancelled invoice and nothing paid; Cy: paid beyond
// what was invoiced.
TEST_F(CustomersScreenTest, RowsShowEachCustomersFiguresAndTheTotalsIgnoreTheSearch) {
    // Ann is invoiced 120.5 + 1,000 = 1,120.5 and has paid 20.5, so she owes 1,100. Her second
    // invoice has the status "paid", yet only the income row counts as payment.
    customerRow("ann", "Ann Apio", QStringLiteral("0700 111"), QStringLiteral("Kampala Road"), 3);
    customerRow("bob", "bob \"B\" Ltd", std::nullopt, std::nullopt, 2);
    customerRow("cy", "Cy", QStringLiteral("0780"), QStringLiteral("Jinja"), 1);
    invoiceRow("a1", "ann", 120.5, "sent");
    invoiceRow("a2", "ann", 1000, "paid");
    incomeRow("t1", "ann", 20.5);
    // A cancelled invoice still counts, both in the amount invoiced and in the number of invoices.
    invoiceRow("b1", "bob", 100, "cancelled");
    invoiceRow("c1", "cy", 50, "paid");
    // Cy paid 80 against 50. The balance would be -30 and is shown as 0.
    incomeRow("t2", "cy", 80);

    auto screen = open();
    const struct {
        const char* cells[7];
    } expected[] = {
        {{"Ann Apio", "0700 111", "Kampala Road", "KSh 1,120.5", "KSh 20.5", "KSh 1,100", "2 invoices"}},
        {{"bob \"B\" Ltd", "-", "-", "KSh 100", "KSh 0", "KSh 100", "1 invoice"}},
        {{"Cy", "0780", "Jinja", "KSh 50", "KSh 80", "KSh 0", "1 invoice"}},
    };
    ASSERT_EQ(screen->table()->view()->model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(cell(*screen, row, column), QString::fromUtf8(expected[row].cells[column])) << row << column;
    // The totals add up the rows: invoiced 1,120.5 + 100 + 50 = 1,270.5 and paid 20.5 + 80 =
    // 100.5. The balance is 1,100 + 100 + 0 = 1,200, the sum of the customers' balances, and not
    // 1,270.5 - 100.5 = 1,170: what Cy paid too much does not lower what the others owe.
    const QStringList totals{"3", "KSh 1,270.5", "KSh 100.5", "KSh 1,200", "4"};
    EXPECT_TRUE(screen->totalsRow()->isVisible());
    EXPECT_EQ(chipValues(*screen), totals);
    EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("of 3 customers"));
    test::saveScreenshot(*screen, QStringLiteral("customers_wide"));

    // Name without case, phone as typed, address without case; totals stay.
    const struct {
        const char* search;
        int found;
    } searches[] = {{"ANN", 1}, {"078", 1}, {"jinja", 1}, {"a", 2}, {"zzz", 0}, {"", 3}};
    // "a" finds two: Ann by her name and Cy by the address "Jinja". Bob has no address and no "a"
    // in his name. "078" finds only Cy's "0780", and the empty search at the end brings all three
    // back.
    for (const auto& s : searches) {
        // The search runs in SQL: its customers arrive after the keystroke.
        screen->searchField()->setText(QString::fromUtf8(s.search));
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().rows().loading(); })) << s.search;
        EXPECT_EQ(screen->table()->view()->model()->rowCount(), s.found) << s.search;
        EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("of %1 customers").arg(s.found));
        EXPECT_EQ(chipValues(*screen), totals);
        // The notice that there are no customers must be shown exactly when nothing is found, so
        // one comparison checks both directions.
        EXPECT_EQ(screen->currentState() == screen->noCustomers(), s.found == 0) << s.search;
    }

    // The narrow layout is only drawn and saved as a picture here; its figures were checked at the
    // wide size.
    screen->resize(400, 800);
    test::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("customers_narrow"));
}

// The totals are summed over every customer after the first customers are
// read: the list shows without waiting for them, and they follow.
TEST_F(CustomersScreenTest, TheCustomersShowBeforeTheirTotalsAreSummed) {
    customerRow("ann", "Ann Apio", QStringLiteral("0700 111"), QStringLiteral("Kampala Road"), 2);
    customerRow("cy", "Cy", QStringLiteral("0780"), QStringLiteral("Jinja"), 1);
    invoiceRow("a1", "ann", 120.5, "sent");

    // The screen is built by hand and not with open(), which waits for the totals and would miss
    // the moment this test is about. The connection has to be made before the screen is shown.
    CustomersScreen screen(container, &printer);
    // Filled only once, at the first change after the customers have loaded, so later changes do
    // not overwrite what the totals were at that moment.
    std::optional<qint64> totalsWhenShown;
    QObject::connect(&screen.controller(), &CustomersController::changed, &screen, [&] {
        if (!totalsWhenShown && !screen.controller().loading()) totalsWhenShown = screen.controller().totals().customers;
    });
    screen.resize(1200, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller().totalsReady(); }));
    // Zero customers in the totals while the list was already loaded means the sums had not been
    // made yet. An empty optional would mean that the list was never announced as loaded, and
    // fails as well.
    EXPECT_EQ(totalsWhenShown, std::optional<qint64>(0));
    EXPECT_EQ(screen.currentState(), screen.table());
    test::processEvents();
    EXPECT_TRUE(screen.totalsRow()->isVisible());
    EXPECT_EQ(chipValues(screen), (QStringList{"2", "KSh 120.5", "KSh 0", "KSh 120.5", "1"}));
}

TEST_F(CustomersScreenTest, WithoutCustomersThereAreNoTotalsAndNoCustomersFound) {
    auto screen = open();
    EXPECT_FALSE(screen->totalsRow()->isVisible());
    // With no customers the whole page gives way to the notice, and the row of totals is hidden
    // instead of showing zeros.
    EXPECT_EQ(screen->currentState(), screen->noCustomers());
    EXPECT_EQ(screen->noCustomers()->text(), QStringLiteral("No customers found"));
}

TEST_F(CustomersScreenTest, ANewPageSizeOrSearchReturnsToTheFirstPageAndBothOutliveTheScreen) {
    // Sixty customers fill six pages of 10 or three of 25, the last of these holding only 10.
    for (int i = 0; i < 60; ++i) customerRow(QStringLiteral("c%1").arg(i), QStringLiteral("Client %1").arg(i));
    {
        // This screen lives only within the block, so it is destroyed before the second one is
        // opened below.
        auto screen = open();
        PagedTable* table = screen->table();
        EXPECT_EQ(table->pageSize(), 10);
        EXPECT_EQ(table->pages()->pageCount(), 6);
        table->setPage(2);
        // The box is searched by its data, the size itself, so the test does not depend on where
        // 25 stands in the list or how it is worded.
        const int choice = table->pageSizeBox()->findData(25);
        table->pageSizeBox()->setCurrentIndex(choice);
        // Qt sends activated() only when a user chooses an item, not from setCurrentIndex(), so
        // the test sends it itself to stand for the user's choice.
        emit table->pageSizeBox()->activated(choice);
        EXPECT_EQ(table->pageSize(), 25);
        // Page 2 of the tens holds customers 21 to 30, which has no exact match in pages of 25, so
        // a new size starts from the beginning.
        EXPECT_EQ(table->page(), 0);
        EXPECT_EQ(table->pages()->pageCount(), 3);

        table->setPage(2);
        // "Client 1" matches Client 1 itself and Client 10 to 19, which makes 11.
        screen->searchField()->setText(QStringLiteral("Client 1"));
        // The page goes back to the first at once, while the count has to be waited for because
        // the search runs in the database.
        EXPECT_EQ(table->page(), 0);
        EXPECT_TRUE(waitUntil([&] { return screen->countLabel()->text() == QStringLiteral("of 11 customers"); }));
    }
    // A new screen starts on the first page with the run's page size; its
    // field starts empty while the kept search still filters.
    auto again = open();
    EXPECT_EQ(again->table()->pageSize(), 25);
    EXPECT_EQ(again->table()->page(), 0);
    EXPECT_TRUE(again->searchField()->text().isEmpty());
    EXPECT_EQ(again->countLabel()->text(), QStringLiteral("of 11 customers"));
}

// The list reads what it shows: an invoice written anywhere and a customer
// added here show in the open list without anything being kept for the run.
TEST_F(CustomersScreenTest, TheFiguresFollowEveryWriteAndACustomerAddedHere) {
    customerRow("ann", "Ann");
    auto screen = open();
    EXPECT_EQ(cell(*screen, 0, CustomersTableModel::InvoicedColumn), QStringLiteral("KSh 0"));
    // The invoice is written straight to the database without a word to the screen, so the new
    // figure can appear only if the screen notices the write.
    invoiceRow("late", "ann", 500, "sent");
    ASSERT_TRUE(waitUntil(
        [&] { return cell(*screen, 0, CustomersTableModel::InvoicedColumn) == QStringLiteral("KSh 500"); }));
    // The totals come from a read of their own and may follow the row, so they are waited for
    // separately.
    EXPECT_TRUE(waitUntil([&] { return chipValues(*screen).value(1) == QStringLiteral("KSh 500"); }));

    // The call returns with the dialog still open, so the test can fill it in and save like a
    // user.
    AddCustomerDialog* dialog = screen->openAddCustomer();
    dialog->nameInput()->setText(QStringLiteral("Zed"));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->controller().shownCount() == 2 && !screen->controller().loading(); }));
    test::processEvents();
    // The rows are found by name, as the check is about Ann's figures staying with her, not about
    // which of the two stands first.
    QStringList names{cell(*screen, 0, 0), cell(*screen, 1, 0)};
    EXPECT_TRUE(names.contains(QStringLiteral("Zed")));
    const int ann = names.indexOf(QStringLiteral("Ann"));
    EXPECT_EQ(cell(*screen, ann, CustomersTableModel::InvoicedColumn), QStringLiteral("KSh 500"));
}

TEST_F(CustomersScreenTest, TheDetailListsTheInvoicesWithTheirPaymentBadge) {
    customerRow("ann", "ann", QStringLiteral("0700"), std::nullopt);
    // An empty name is stored on purpose. Without invoices, this customer also serves for the
    // empty detail further down.
    customerRow("bob", "", std::nullopt, std::nullopt, 2);
    // One invoice for each status, of 10 to 50 on days 1 to 5, which makes 150 in all.
    const char* statuses[] = {"paid", "draft", "sent", "overdue", "cancelled"};
    for (int i = 0; i < 5; ++i)
        invoiceRow(QStringLiteral("i%1").arg(i), "ann", 10 * (i + 1), QString::fromLatin1(statuses[i]), i + 1);
    auto screen = open();
    // Bob (no name) is newest; Ann second.
    CustomerDetailDialog* detail = screen->openDetail(1);
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !detail->loading(); }));
    QStringList cards;
    for (StatChip* chip : detail->cards()) cards << chip->label() + QLatin1Char('=') + chip->value();
    // One invoice has the status "paid", but no income was recorded, so Paid stays at 0 and the
    // balance is the full 150. The badge in the last column follows the status in this list, the
    // figures follow the money.
    EXPECT_EQ(cards, (QStringList{"Invoices=5", "Invoiced=KSh 150", "Paid=KSh 0", "Balance=KSh 150"}));
    ASSERT_NE(detail->phoneLabel(), nullptr);
    // A missing phone or address has no label at all, so the getter returns null and not an empty
    // label.
    EXPECT_EQ(detail->addressLabel(), nullptr);
    const QAbstractItemModel* invoices = detail->invoiceTable()->model();
    ASSERT_EQ(invoices->rowCount(), 5);
    // Newest first: the cancelled one of day 5 down to the paid one of day 1.
    const QStringList expected[] = {{"INV-i4", "2026-03-05", "KSh 50", "cancelled", "Unpaid"},
                                    {"INV-i3", "2026-03-04", "KSh 40", "overdue", "Unpaid"},
                                    {"INV-i2", "2026-03-03", "KSh 30", "sent", "Unpaid"},
                                    {"INV-i1", "2026-03-02", "KSh 20", "draft", "Unpaid"},
                                    {"INV-i0", "2026-03-01", "KSh 10", "paid", "Paid"}};
    for (int row = 0; row < 5; ++row) {
        QStringList shown;
        for (int column = 0; column < 5; ++column) shown << invoices->index(row, column).data().toString();
        // Whole rows are compared, so a failure prints the row as it was shown and reveals a wrong
        // order at a glance.
        EXPECT_EQ(shown, expected[row]);
    }
    test::saveScreenshot(*detail, QStringLiteral("customer_detail"));
    detail->close();

    CustomerDetailDialog* empty = screen->openDetail(0);
    ASSERT_TRUE(waitUntil([&] { return !empty->loading(); }));
    EXPECT_TRUE(empty->noInvoices()->isVisible());
    EXPECT_EQ(empty->noInvoices()->text(), QStringLiteral("No invoices yet"));
    EXPECT_EQ(empty->phoneLabel(), nullptr);
    // A customer without a name gets a question mark where others get their first letter, written
    // as a capital.
    EXPECT_EQ(customerInitial(QString()), QStringLiteral("?"));
    EXPECT_EQ(customerInitial(QStringLiteral("ann")), QStringLiteral("A"));
}

// A customer's detail in a right-to-left application, in dollars. As the
// formatter writes them its figures read the wrong way round there ("$ 1,500"
// as "1,500 $", a credit note's "$ -1,500" as "1,500- $", the phone
// "+256 700 123456" as "123456 700 256+"); as shown they read in their English
// order, and a screen reader hears them plain: the chips' names, the table's
// cells and the phone's label, which has no name of its own and is read by
// its text.
TEST_F(CustomersScreenTest, TheDetailReadsItsFiguresInEnglishOrderRightToLeftAndPlainToAScreenReader) {
    // Called before the dialog exists, since the test later asks for the phone label's accessible
    // interface and the text it gives to a screen reader.
    installAccessibility();
    const Fmt dollars(AppCurrency::of(QStringLiteral("USD")));
    // The summary is put together by hand, so no rows are needed. 3,000 paid against 1,500
    // invoiced gives a balance of zero, the same rule as in the list.
    sales::CustomerSummary summary;
    summary.customer.id = QStringLiteral("ann");
    summary.customer.name = QString::fromUtf8("آن");
    summary.customer.phone = QStringLiteral("+256 700 123456");
    summary.invoiced = Money::fromWhole(1500);
    summary.paid = Money::fromWhole(3000);
    summary.invoiceCount = 1;
    db::Invoice credit;
    credit.id = QStringLiteral("c1");
    credit.invoiceNumber = QStringLiteral("CN-0001");
    credit.issueDate = QStringLiteral("2026-03-05");
    // A negative amount stands for a credit note. Its minus sign is one more character that can
    // end up on the wrong side.
    credit.grandTotal = Money::fromWhole(-1500);
    credit.status = QStringLiteral("paid");
    const sales::ListedInvoices listed{{credit}, {}};
    // Read on the database's worker, as the screen reads them.
    db::AppDatabase* database = db.get();
    // The captures of a coroutine lambda live in the lambda object and not in the coroutine, so
    // the object called must last until the read is done. The inner closure has its own copy of
    // the invoices, since it runs on another thread.
    auto reader = [database, listed]() -> QCoro::Task<sales::ListedInvoices> {
        QCoro::Task<sales::ListedInvoices> reading =
            database->run([listed](db::Executor&) -> sales::ListedInvoices { return listed; });
        co_return co_await std::move(reading);
    };

    // Back to the direction before, whatever the test ends on: later tests read cells unmarked.
    const test::RightToLeftScope rightToLeft;
    {
        // The dialog lives in a block of its own, so it is gone before the direction of the
        // application is put back.
        CustomerDetailDialog detail(summary, dollars, reader);
        detail.show();
        ASSERT_TRUE(waitUntil([&] { return !detail.loading(); }));
        // The faults themselves, as the formatter writes the figures.
        EXPECT_EQ(test::drawnLeftToRight(dollars.money(Money::fromWhole(1500)), Qt::RightToLeft),
                  QStringLiteral("1,500 $"));
        EXPECT_EQ(test::drawnLeftToRight(*summary.customer.phone, Qt::RightToLeft), QStringLiteral("123456 700 256+"));

        const struct {
            QString label;
            QString value;
        } chips[] = {{QStringLiteral("Invoices"), QStringLiteral("1")},
                     {QStringLiteral("Invoiced"), dollars.money(Money::fromWhole(1500))},
                     {QStringLiteral("Paid"), dollars.money(Money::fromWhole(3000))},
                     {QStringLiteral("Balance"), dollars.money(Money())}};
        // The sizes must agree before the chips are taken by index.
        ASSERT_EQ(detail.cards().size(), std::size(chips));
        for (std::size_t i = 0; i < std::size(chips); ++i) {
            SCOPED_TRACE(chips[i].label.toStdString());
            StatChip* chip = detail.cards()[i];
            // The shown value may hold more than the visible characters to keep its order, so it
            // is compared as drawn. The name given to a screen reader is compared as it is and
            // must be exactly the plain text.
            EXPECT_EQ(test::drawnLeftToRight(chip->value(), Qt::RightToLeft), chips[i].value);
            EXPECT_EQ(chip->accessibleName(), chips[i].label + QStringLiteral(": ") + chips[i].value);
        }

        const QAbstractItemModel* invoices = detail.invoiceTable()->model();
        ASSERT_EQ(invoices->rowCount(), 1);
        const QString cells[] = {QStringLiteral("CN-0001"), QStringLiteral("2026-03-05"),
                                 dollars.money(Money::fromWhole(-1500)), QStringLiteral("paid")};
        for (int column = 0; column < int(std::size(cells)); ++column) {
            SCOPED_TRACE(cells[column].toStdString());
            const QModelIndex cell = invoices->index(0, column);
            EXPECT_EQ(test::drawnLeftToRight(cell.data().toString(), Qt::RightToLeft), cells[column]);
            // The cell has a separate text for a screen reader, because its displayed text need
            // not equal the plain one.
            EXPECT_EQ(cell.data(Qt::AccessibleTextRole).toString(), cells[column]);
        }

        QLabel* phone = detail.phoneLabel();
        ASSERT_NE(phone, nullptr);
        EXPECT_EQ(test::drawnLeftToRight(phone->text(), Qt::RightToLeft), *summary.customer.phone);
        EXPECT_TRUE(phone->accessibleName().isEmpty());
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(phone);
        ASSERT_NE(spoken, nullptr);
        // The label has no name set, as checked above, so what is spoken is derived from its text.
        // It must still come out as the plain phone number.
        EXPECT_EQ(spoken->text(QAccessible::Name), *summary.customer.phone);
        EXPECT_EQ(spoken->role(), QAccessible::StaticText);
    }
}

TEST_F(CustomersScreenTest, AFailedReadOfTheInvoicesSaysWhyAndNeverNoInvoices) {
    sales::CustomerSummary summary;
    summary.customer.id = QStringLiteral("ann");
    summary.customer.name = QStringLiteral("Ann");
    // A read that fails on the database's worker.
    db::AppDatabase* database = db.get();
    // Thrown inside the database task, the exception travels through the awaited task to the
    // dialog, the same way as a real failure would.
    auto failing = [database]() -> QCoro::Task<sales::ListedInvoices> {
        QCoro::Task<sales::ListedInvoices> reading = database->run([](db::Executor&) -> sales::ListedInvoices {
            throw Exception(QStringLiteral("The database file is locked."));
        });
        co_return co_await std::move(reading);
    };
    CustomerDetailDialog detail(summary, Fmt::of(container), failing);
    detail.show();
    // Loading must end after a failure too; otherwise the dialog would go on waiting and never
    // give the reason.
    ASSERT_TRUE(waitUntil([&] { return !detail.loading(); }));
    EXPECT_TRUE(detail.readFailure()->isVisible());
    EXPECT_EQ(detail.readFailure()->text(),
              QStringLiteral("The invoices could not be read: The database file is locked."));
    // Saying "No invoices yet" here would state something the failed read did not find out, so
    // neither that notice nor an empty table may be shown.
    EXPECT_FALSE(detail.noInvoices()->isVisible());
    EXPECT_FALSE(detail.invoiceTable()->isVisible());
}

TEST_F(CustomersScreenTest, AnAdministratorDeletesACustomerAfterConfirmingOthersCannot) {
    customerRow("ann", "Ann");
    // Created a day after Ann, so Bob stands in row 0, the row deleted below.
    customerRow("bob", "Bob", std::nullopt, std::nullopt, 2);
    auto screen = open();
    ASSERT_EQ(screen->controller().shownCount(), 2);
    // The model tells through a role of the actions column whether the row may be deleted.
    EXPECT_TRUE(screen->table()->view()->model()->index(0, CustomersTableModel::ActionsColumn)
                    .data(CustomersTableModel::CanDeleteRole)
                    .toBool());

    // The call returns the open question and deletes nothing by itself; the deletion starts with
    // its confirming button.
    QDialog* confirm = screen->confirmDelete(0);
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->findChildren<QLabel*>().size() > 0);
    bool asked = false;
    // The question must name the customer, so that a wrong row is noticed before it is confirmed.
    for (QLabel* label : confirm->findChildren<QLabel*>()) asked = asked || label->text() == "Delete \"Bob\"?";
    EXPECT_TRUE(asked);
    confirm->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return screen->controller().shownCount() == 1 && !screen->controller().loading(); }));
    test::processEvents();
    EXPECT_EQ(cell(*screen, 0, 0), QStringLiteral("Ann"));
    db::Query bob{.where = db->customers().id().equals(QStringLiteral("bob"))};
    // The row is still in the table and only marked as deleted. getSingle expects to find it, so a
    // row truly removed would fail here as well.
    EXPECT_TRUE(runTask(db->getSingle(db->customers(), bob)).isDeleted);

    // The session changes while the screen is open, and the screen must follow without being
    // opened again.
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee().currency(QStringLiteral("KES")).build()));
    ASSERT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
    test::processEvents();
    EXPECT_FALSE(screen->table()->view()->model()->index(0, CustomersTableModel::ActionsColumn)
                     .data(CustomersTableModel::CanDeleteRole)
                     .toBool());
    // Ann is still in row 0, so the null comes from the employee's role and not from a missing
    // row. The refusal is made by the screen itself and does not rest on the hidden action alone.
    EXPECT_EQ(screen->confirmDelete(0), nullptr);
}

TEST_F(CustomersScreenTest, ExportsHoldEveryCustomerWhateverTheSearch) {
    {
        auto none = open();
        runTask(none->exportCsv());
        runTask(none->exportPdf());
        // One warning for each of the two exports, and no job for the printer.
        ASSERT_EQ(messages.size(), 2u);
        for (const ShownMessage& m : messages) {
            EXPECT_EQ(m.kind, MessageKind::warning);
            EXPECT_EQ(m.text, QStringLiteral("No customers to export"));
        }
        EXPECT_TRUE(printer.dialogJobs.empty());
        // The messages are cleared so that the counts below start from nothing.
        messages.clear();
    }
    customerRow("ann", "Ann, \"A\"", QStringLiteral("0700"), QStringLiteral("Gulu"));
    customerRow("bob", "Bob", std::nullopt, std::nullopt, 2);
    invoiceRow("a1", "ann", 120.5, "sent");
    incomeRow("t1", "ann", 20.5);
    auto screen = open();
    // The search leaves only Bob in the list, so finding Ann in the exports shows that they do not
    // take the filtered rows.
    screen->searchField()->setText(QStringLiteral("Bob"));

    runTask(screen->exportCsv());
    // Every value is quoted and a quote inside one is doubled, so Ann, "A" becomes "Ann, ""A""".
    // Missing texts are empty here, not a dash. Amounts have two decimals and no currency: 120.50
    // - 20.50 = 100.00.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Name,Phone,Location,Invoiced,Paid,Balance,Invoices\n"
                             "\"Bob\",\"\",\"\",\"0.00\",\"0.00\",\"0.00\",\"0\"\n"
                             "\"Ann, \"\"A\"\"\",\"0700\",\"Gulu\",\"120.50\",\"20.50\",\"100.00\",\"1\""));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageKind::success);
    EXPECT_EQ(messages[0].text, QStringLiteral("Customer CSV copied to clipboard"));

    runTask(screen->exportPdf());
    ASSERT_EQ(printer.dialogJobs.size(), 1u);
    // A4 laid on its side, in millimetres, which gives the seven columns more width.
    EXPECT_EQ(printer.dialogJobs[0].proposedPageSizeMm, QSizeF(297, 210));
    test::PdfPages pdf(printer.dialogJobs[0].pdf);
    ASSERT_TRUE(pdf.loaded());
    const QString text = pdf.squeezedText(0);
    // The text is compared without its spaces, so the cells run together. Bob's row is a dash for
    // the phone, one for the address, three amounts of KSh 0 and then 0 invoices. Ann's ends in
    // "KSh1001", which is KSh 100 followed by 1 invoice.
    EXPECT_TRUE(text.contains(QStringLiteral("Bob--KSh0KSh0KSh00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ann,\"A\"0700GuluKSh120.5KSh20.5KSh1001"))) << text.toStdString();
    // Still only the message of the CSV: the PDF goes to the print dialog without a message of its
    // own.
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace vx
