// The point of sale's state and actions, without clicking: a real database
// file, the real cart and checkout, a recording print target.
#include "presentation/pos/pos_controller.h"

#include "core/providers/session_provider.h"
#include "core/utils/formatters.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/orders_table.h"
#include "presentation/kit/app/window_messages.h"

#include "../../services/pos/pos_rows.h"
#include "app_test.h"
#include "pos_test_support.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <chrono>
#include <memory>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using test::storePosTier;
using test::waitUntil;

// Fixture around a real container and database, with a print target that records its jobs. It
// signs nobody in: a test stores its rows, calls signIn and then open. The controller is given the
// target and the settings held here, so it must be gone before the fixture is.
class PosControllerTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        // The printer settings live in a file in the test's own folder, so the machine's settings
        // play no part. settings is built over *store, and store is declared before it and
        // therefore destroyed after it.
        store = std::make_unique<QSettings>(tempPath() + QStringLiteral("/printer.ini"), QSettings::IniFormat);
        settings = std::make_unique<PrinterSettingsService>(*store);
        connect();
    }

    // Keeps the kind and the text of the messages in the order shown. Tests clear the list when an
    // older message could pass for the one they expect.
    void connect() {
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }

    // Runs the save to its end, so the controller can be checked for its reaction directly
    // afterwards.
    void signIn(AppSession session) { runTask(container.read(sessionNotifierProvider).save(std::move(session))); }

    // A controller whose products and default prices have arrived.
    std::unique_ptr<PosController> open() {
        auto controller = std::make_unique<PosController>(container, target, *settings);
        // Both must have arrived: the rows to find a product, the prices to know what a tap costs.
        // It is EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([&] { return !controller->productsLoading() && controller->pricesReady(); }));
        return controller;
    }

    // The names of the rows read, in the list's order.
    QStringList names(const PosController& c) const {
        // peek gives null for a row that has not been read yet. Such a row gets a placeholder, so
        // the list keeps its length and a comparison fails until the row is there, which lets
        // waitUntil poll this method.
        QStringList out;
        for (int row = 0; row < c.productCount(); ++row) {
            const PosOffer* offer = c.offers().peek(row);
            out << (offer ? offer->product.name : QStringLiteral("(not read)"));
        }
        return out;
    }

    // Finds the first row already read that has this name and returns a copy of its product.
    // Without a match it records a failure and returns an empty product, so the test fails but
    // runs on.
    db::Product product(const PosController& c, const QString& name) const {
        for (int row = 0; row < c.productCount(); ++row) {
            const PosOffer* offer = c.offers().peek(row);
            if (offer && offer->product.name == name) return offer->product;
        }
        ADD_FAILURE() << "no product " << name.toStdString();
        return {};
    }

    // Empty when nothing was shown, so a missing message fails a comparison instead of reading
    // past the list.
    QString lastMessage() const { return messages.empty() ? QString() : messages.back().second; }

    void storeCustomer(const QString& id, const QString& name, std::optional<QString> phone) {
        db::CustomersCompanion optional;
        optional.phone = std::move(phone);
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(id, QStringLiteral("b1"), name, optional)));
    }

    QObject context;
    std::vector<std::pair<MessageKind, QString>> messages;
    test::RecordingPrintTarget target;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<PrinterSettingsService> settings;
};

// Tiers of every kind the resolver tells apart: the one pass gives what the
// resolver gives product by product.
TEST_F(PosControllerTest, DefaultPricesAgreeWithTheResolverForEverySeller) {
    storePosProduct(*db, "m-sugar", "Sugar", 5);
    // Sugar costs 1000 for 1 to 9 units and 800 from 10 on. Default prices are those for one unit,
    // so t1 applies and t2 does not.
    storePosTier(*db, "t1", "m-sugar", 1, 9, 1000);
    storePosTier(*db, "t2", "m-sugar", 10, std::nullopt, 800);
    storePosProduct(*db, "m-bulk", "Bulk rice", 5);
    storePosTier(*db, "t3", "m-bulk", 5, std::nullopt, 700);  // from 5 units only
    storePosProduct(*db, "m-none", "Salt", 5);
    storePosProduct(*db, "m-tie", "Tea", 5);
    storePosTier(*db, "t4", "m-tie", 1, std::nullopt, 300);
    storePosTier(*db, "t5", "m-tie", 1, std::nullopt, 350);  // equal minimum: the earlier one wins
    // Branch copies: one borrows its main row's tiers (name compared loosely),
    // one has its own, one has a tier of its branch beside a tier for all.
    storePosProduct(*db, "k-sugar", " SUGAR ", 3, 0, QStringLiteral("br-1"));
    storePosProduct(*db, "k-tea", "Tea", 3, 0, QStringLiteral("br-1"));
    storePosTier(*db, "t6", "k-tea", 1, std::nullopt, 400);
    storePosProduct(*db, "k-milk", "Milk", 3, 0, QStringLiteral("br-1"));
    storePosTier(*db, "t7", "k-milk", 1, std::nullopt, 500);
    {
        // Milk has t7 at 500 for all branches and t8 at 450 for br-1. At br-1 the branch's own
        // tier is the one expected.
        db::PriceTiersCompanion own;
        own.branchId = QStringLiteral("br-1");
        own.price = Money::fromWhole(450);
        own.isActive = true;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert("t8", "b1", "k-milk", "Branch", own)));
        // An inactive tier on Salt, which has no other. If the flag were overlooked, Salt would
        // get a price of 1 instead of none.
        db::PriceTiersCompanion inactive;
        inactive.price = Money::fromWhole(1);
        inactive.isActive = false;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert("t9", "b1", "m-none", "Old", inactive)));
    }

    // Both roles with and without a branch, since role and branch together decide which rows a
    // seller is offered and which tiers count.
    const std::vector<AppSession> sellers{test::anAdmin(), test::anAdmin().branch(QStringLiteral("br-1")),
                                          test::anEmployee().branch(QStringLiteral("br-1")), test::anEmployee()};
    for (const AppSession& seller : sellers) {
        SCOPED_TRACE(seller.role.toStdString() + " at " + seller.branchId.value_or("no branch").toStdString());
        // The prices of all offered products from one pass, to be held against the resolver's
        // answer for each of them.
        const DefaultPrices prices = runTask(loadDefaultPrices(*db, seller));
        const auto products = db->products();
        auto offered = runTask(db->run([products, seller](db::Executor& ex) { return offeredProducts(ex, products, seller); }));
        // The counts are compared because the loop below looks at offered products alone and would
        // not notice a price too many. A product without a fitting tier counts as well: it has an
        // entry with no tier id.
        ASSERT_EQ(prices.size(), qsizetype(offered.size()));
        for (const db::Product& p : offered) {
            // The yardstick: the resolver asked for one unit of one product.
            const ResolvedPrice expected = runTask(PriceTierResolver(*db).resolve(seller.branchId, "b1", p.id, 1, false));
            EXPECT_EQ(prices.value(p.id), expected) << p.id.toStdString();
        }
        // Read a window at a time (here two rows, each after the last row of
        // the one before), the rows and prices are the same.
        const auto windows = runTask(db->run([products, seller](db::Executor& ex) {
            const kit::KeysetList list = offeredRows(seller, QString());
            std::vector<PosOffer> all;
            // A default key stands for the place before the first row, so the first read starts at
            // the top.
            kit::RowKey after;
            // Each read takes at most two keys after the last one seen and stops on an empty
            // answer. An employee at br-1 has three rows, so the reads give 2, 1 and 0.
            for (;;) {
                const std::vector<kit::RowKey> keys = list.keysAfter(ex, after, {}, 2);
                if (keys.empty()) break;
                for (PosOffer& offer : offersOf(ex, products, seller, keys)) all.push_back(offer);
                // The next read starts after this row. Without the step the same two rows would
                // come back for ever.
                after = keys.back();
            }
            return all;
        }));
        // Equal lengths come first, since the loop uses one index for both lists. Comparing them
        // position by position also proves that the order is the same.
        ASSERT_EQ(windows.size(), offered.size());
        for (std::size_t i = 0; i < offered.size(); ++i) {
            EXPECT_EQ(windows[i].product.id, offered[i].id);
            EXPECT_EQ(windows[i].price, prices.value(offered[i].id)) << offered[i].id.toStdString();
        }
    }
    const DefaultPrices branch = runTask(loadDefaultPrices(*db, test::anEmployee().branch(QStringLiteral("br-1"))));
    // The branch copy " SUGAR " has no tier of its own and gets that of the main row "Sugar":
    // spaces at the ends and letter case do not count.
    EXPECT_EQ(branch.value("k-sugar").priceTierId, QStringLiteral("t1"));
    EXPECT_EQ(branch.value("k-milk").priceTierId, QStringLiteral("t8"));
    const DefaultPrices main = runTask(loadDefaultPrices(*db, test::anAdmin()));
    EXPECT_EQ(main.value("m-tie").priceTierId, QStringLiteral("t4"));
    // The tier for bulk rice begins at 5 units, so a single unit has no tier. Salt has none
    // either, as its one tier is inactive.
    EXPECT_FALSE(main.value("m-bulk").priceTierId);
    EXPECT_FALSE(main.value("m-none").priceTierId);
}

// An admin, even at a branch, and a seller without a branch see the main rows; an employee at a
// branch sees that branch's rows. The second half follows the search text across controllers.
TEST_F(PosControllerTest, EachSellerSeesTheirRowsAndTheSearchIgnoresCase) {
    storePosProduct(*db, "m1", "Fresh milk", 4);
    storePosProduct(*db, "m2", "Bread", 4);
    // Has the name of m1, so a name alone cannot tell the two rows apart. That is why the cases
    // also give the id of the first row.
    storePosProduct(*db, "b1-copy", "Fresh milk", 2, 0, QStringLiteral("br-1"));
    storePosProduct(*db, "m3", "Hidden", 4);
    // Takes m3 off sale; "Hidden" must then be missing from the rows of each seller below.
    db::ProductsCompanion unsellable;
    unsellable.isSellable = false;
    runTask(db->update(db->products(), db->products().id().equals("m3"), unsellable));

    struct Case {
        AppSession session;
        QStringList names;
        QString firstId;
    };
    const std::vector<Case> cases{
        {test::anAdmin().branch(QStringLiteral("br-1")), {"Bread", "Fresh milk"}, "m2"},
        {test::anEmployee(), {"Bread", "Fresh milk"}, "m2"},
        // An empty branch id (as a server or an older session may give) is no branch.
        {test::anEmployee().branch(QString("")), {"Bread", "Fresh milk"}, "m2"},
        {test::anEmployee().branch(QStringLiteral("br-1")), {"Fresh milk"}, "b1-copy"},
    };
    for (const Case& c : cases) {
        signIn(c.session);
        auto controller = open();
        // The search text is kept outside the controller, as the check further down shows, so it
        // is emptied here to begin each case with the full list.
        controller->setSearchText(QString());
        EXPECT_EQ(names(*controller), c.names);
        // The pointer is used on the next line, so a missing row has to stop the test here.
        ASSERT_NE(controller->productAt(0), nullptr);
        EXPECT_EQ(controller->productAt(0)->id, c.firstId);
    }

    // The last case's session is still in force, the employee at br-1. The rows from here on are
    // those of that branch, which is why Bread does not come back.
    auto controller = open();
    controller->setSearchText(QStringLiteral("MILK"));
    // The result of a search arrives later, so the names are polled instead of compared at once.
    EXPECT_TRUE(waitUntil([&] { return names(*controller) == QStringList{"Fresh milk"}; }));
    controller->setSearchText(QStringLiteral("cheese"));
    EXPECT_TRUE(waitUntil([&] { return controller->productCount() == 0; }));
    // The search text outlives the screen.
    auto again = open();
    EXPECT_EQ(again->searchText(), QStringLiteral("cheese"));
    EXPECT_EQ(again->productCount(), 0);
    // Emptying the text brings the whole list back, so the new row can show without matching a
    // search.
    again->setSearchText(QString());

    // A new product arrives in the list by itself.
    storePosProduct(*db, "b1-new", "Apples", 1, 0, QStringLiteral("br-1"));
    // Nothing asks the controller to read again. The list is sorted by name, so Apples comes
    // before Fresh milk.
    EXPECT_TRUE(waitUntil([&] { return names(*again) == QStringList({"Apples", "Fresh milk"}); }));
}

// A tap, a step up and a typed quantity are all held against the stock before the cart changes.
// Stocks are chosen to meet each limit: Soap 3, Empty shelf 0, Untiered 9 without a price, Oil 10.
TEST_F(PosControllerTest, TheCartRequestsCheckTiersAndStockFirst) {
    signIn(test::anAdmin());
    storePosProduct(*db, "p1", "Soap", 3);
    storePosTier(*db, "t1", "p1", 1, std::nullopt, 1500);
    storePosProduct(*db, "p2", "Empty shelf", 0);
    storePosTier(*db, "t2", "p2", 1, std::nullopt, 100);
    storePosProduct(*db, "p3", "Untiered", 9);
    storePosProduct(*db, "p4", "Oil", 10);
    storePosTier(*db, "t4", "p4", 1, std::nullopt, 2000);
    auto c = open();

    // A product without a tier gives an info message, one without stock an error. Neither leaves a
    // line in the cart.
    runTask(c->tapProduct(product(*c, "Untiered")));
    EXPECT_EQ(lastMessage(), QStringLiteral("Untiered has no applicable active price tier."));
    EXPECT_EQ(messages.back().first, MessageKind::info);
    runTask(c->tapProduct(product(*c, "Empty shelf")));
    EXPECT_EQ(lastMessage(), QStringLiteral("Empty shelf has only 0 in stock. You cannot sell 1."));
    EXPECT_EQ(messages.back().first, MessageKind::error);
    EXPECT_TRUE(c->cart().isEmpty());

    // Three taps use up the stock of 3. The check counts what the cart already holds, so the next
    // tap asks for 3 + 1 = 4 and is refused.
    for (int i = 0; i < 3; ++i) runTask(c->tapProduct(product(*c, "Soap")));
    messages.clear();
    runTask(c->tapProduct(product(*c, "Soap")));
    EXPECT_EQ(lastMessage(), QStringLiteral("Soap has only 3 in stock. You cannot sell 4."));
    runTask(c->increment("p1"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Soap has only 3 in stock. You cannot sell 4."));
    for (int i = 0; i < 2; ++i) runTask(c->tapProduct(product(*c, "Oil")));
    // Units are counted, not lines: 3 of Soap and 2 of Oil make 5.
    EXPECT_EQ(c->cartUnits(), 5);
    EXPECT_EQ(c->unitsInCart("p1"), 3);

    // The quantity dialog's text is read as every quantity field reads it: what
    // is no whole number, a scanned barcode, 0 or more than the stock is
    // refused with its message, and the line keeps its quantity.
    const std::vector<std::pair<QString, QString>> refused{
        {QStringLiteral("lots"), QStringLiteral("Enter a whole number, such as 12")},
        {QStringLiteral("2.5"), QStringLiteral("Enter a whole number, such as 12")},
        {QStringLiteral("5012345678900"), quantityTooLargeMessage()},
        {QStringLiteral("0"), QStringLiteral("The quantity must be at least 1")},
        {QStringLiteral("11"), QStringLiteral("Oil has only 10 in stock. You cannot sell 11.")},
    };
    for (const auto& [text, message] : refused) {
        // Cleared for each text, because the first two expect the same message and an old one
        // would otherwise satisfy the check.
        messages.clear();
        // The text goes through both ways: readLineQuantity just returns the message, while
        // setQuantityText shows it and must leave the line at 2.
        EXPECT_EQ(c->readLineQuantity("p4", text).message, message) << text.toStdString();
        runTask(c->setQuantityText("p4", text));
        EXPECT_EQ(lastMessage(), message) << text.toStdString();
        EXPECT_EQ(c->unitsInCart("p4"), 2) << text.toStdString();
    }
    // Spaces around the number are ignored, and 7 is within the stock of 10.
    EXPECT_EQ(c->readLineQuantity("p4", QStringLiteral(" 7 ")).value, std::optional<qint64>(7));
    runTask(c->setQuantityText("p4", QStringLiteral("7")));
    EXPECT_EQ(c->unitsInCart("p4"), 7);
    runTask(c->decrement("p4"));
    EXPECT_EQ(c->unitsInCart("p4"), 6);
    c->removeLine("p4");
    // With the Oil line removed, the 3 units of Soap remain.
    EXPECT_EQ(c->cartUnits(), 3);
    c->clearCart();
    EXPECT_TRUE(c->cart().isEmpty());
}

// Goes through the fields beside the cart in turn, discount, date and customer, on one open
// controller. Later steps build on what the earlier ones left behind.
TEST_F(PosControllerTest, DiscountDateAndCustomerFollowWhatIsTyped) {
    signIn(test::anAdmin());
    storePosProduct(*db, "p1", "Soap", 3);
    storePosTier(*db, "t1", "p1", 1, std::nullopt, 1500);
    storeCustomer("c1", "Dan Okello", QStringLiteral("0772 000111"));
    storeCustomer("c2", "Alice", std::nullopt);
    auto c = open();
    runTask(c->tapProduct(product(*c, "Soap")));

    // The field is read as every amount field is: a text that is no amount is
    // refused with its message and blocks the sale, never taken as 0.
    struct DiscountCase {
        // read says whether the text is accepted as an amount. When it is not, the discount counts
        // as 0 and the total stays 1500, but the sale is blocked, so the wrong total cannot be
        // charged.
        const char* text;
        bool read;
        qint64 discount;
        qint64 total;
    };
    // "5O0" holds a letter O, and "1e400" is too large for a double. An empty field means no
    // discount. " 1,000 " loses its spaces and its separator and leaves 1500 − 1000 = 500. 2000 is
    // accepted by the field although it exceeds the subtotal, and the total stops at 0 instead of
    // turning negative.
    for (const DiscountCase& d :
         {DiscountCase{"abc", false, 0, 1500}, DiscountCase{"5O0", false, 0, 1500}, DiscountCase{"inf", false, 0, 1500},
          DiscountCase{"1e400", false, 0, 1500}, DiscountCase{"NaN", false, 0, 1500}, DiscountCase{"-5", false, 0, 1500},
          DiscountCase{"500", true, 500, 1000}, DiscountCase{"", true, 0, 1500}, DiscountCase{" 1,000 ", true, 1000, 500},
          DiscountCase{"2000", true, 2000, 0}}) {
        c->setDiscountText(QString::fromLatin1(d.text));
        EXPECT_EQ(c->discountMessage().isEmpty(), d.read) << d.text;
        EXPECT_EQ(c->discount(), Money::fromWhole(d.discount)) << d.text;
        EXPECT_EQ(c->total(), Money::fromWhole(d.total)) << d.text;
        EXPECT_EQ(c->canCompleteSale(), d.read) << d.text;
    }
    c->setDiscountText(QStringLiteral("abc"));
    EXPECT_EQ(c->discountMessage(), amountNotANumberMessage());

    EXPECT_TRUE(c->saleDateIsToday());
    // A sale may be dated up to one day ahead of the clock.
    EXPECT_EQ(c->lastPickableTime(), clock->now().addDays(1));
    const QDate earlier = clock->now().date().addDays(-3);
    c->pickSaleDay(earlier);
    EXPECT_FALSE(c->saleDateIsToday());
    EXPECT_EQ(c->pickedDay(), std::optional<QDate>(earlier));
    // The day is the one picked; the time is always that of the checkout.
    clock->advance(std::chrono::minutes(12));
    // The clock moved 12 minutes after the day was picked and the sale date moved with it: just
    // the day is fixed.
    EXPECT_EQ(c->saleDate(), QDateTime(earlier, clock->now().time()));
    c->setSaleDateToNow();
    EXPECT_TRUE(c->saleDateIsToday());
    // Picking today is the same as picking nothing, so no day is kept that would go stale at
    // midnight.
    c->pickSaleDay(clock->now().date());
    EXPECT_EQ(c->pickedDay(), std::nullopt) << "today is no other day";

    // Opening the field reads the customers even with no text, so both are at hand, though no
    // suggestions show yet.
    runTask(c->openCustomerField());
    EXPECT_EQ(c->matchingCustomers().size(), 2u);
    EXPECT_FALSE(c->suggestionsShown());  // an empty field shows none
    // Each text's suggestions are read in SQL.
    auto type = [&c](const QString& text) {
        // Sets the text, then waits for the read it started. It returns false when the wait runs
        // out, so the callers assert on it.
        c->setCustomerText(text);
        return waitUntil([&c] { return !c->customersLoading(); });
    };
    // The phone number is matched as it is stored, space included: "0772 0" finds "0772 000111",
    // while "0772000" finds nothing.
    ASSERT_TRUE(type(QStringLiteral("0772 0")));
    ASSERT_EQ(c->matchingCustomers().size(), 1u);
    EXPECT_TRUE(c->suggestionsShown());
    ASSERT_TRUE(type(QStringLiteral("0772000")));
    EXPECT_TRUE(c->matchingCustomers().empty());
    ASSERT_TRUE(type(QStringLiteral("ALI")));
    ASSERT_EQ(c->matchingCustomers().size(), 1u);
    c->selectCustomer(c->matchingCustomers().front());
    EXPECT_EQ(c->customerId(), QStringLiteral("c2"));
    EXPECT_FALSE(c->suggestionsShown());
    // Changing the text after a selection drops it.
    c->setCustomerText(QStringLiteral("Alic"));
    // "Alic" still matches Alice, yet the customer is dropped: a sale must not go to someone
    // picked under a different text.
    EXPECT_FALSE(c->customerId());
    // The discount text is still "abc" from above and would block the sale before the customer is
    // looked at.
    c->setDiscountText(QStringLiteral("0"));
    runTask(c->checkout());
    EXPECT_EQ(lastMessage(), QStringLiteral("Select a customer"));
    // The refusal leaves the controller ready for another try, with the cart as it was.
    EXPECT_FALSE(c->processing());
    EXPECT_FALSE(c->cart().isEmpty());
}

// The customers read when the field is tapped may arrive after the first
// keystrokes: the suggestions then keep to what was typed.
TEST_F(PosControllerTest, TheCustomerReadKeepsWhatWasTypedMeanwhile) {
    signIn(test::anAdmin());
    for (int i = 0; i < 5; ++i) storeCustomer(QStringLiteral("c%1").arg(i), QStringLiteral("Customer %1").arg(i), {});
    storeCustomer("c-ali", "Alice Nankya", QStringLiteral("0772 000111"));
    auto c = open();

    // The task starts running when it is called and is kept here without waiting, so the text
    // below is set while this read is still under way.
    QCoro::Task<void> read = c->openCustomerField();
    c->setCustomerText(QStringLiteral("ali"));
    // No event loop has run since the read began, so its result cannot have been applied.
    ASSERT_TRUE(c->matchingCustomers().empty());  // nothing read yet
    runTask(std::move(read));
    // The typed text has a read of its own, which may end after the first one.
    ASSERT_TRUE(waitUntil([&c] { return !c->customersLoading(); }));
    // Six customers are stored and one matches. If the first read replaced the typed text's
    // matches, the other five would show as well.
    ASSERT_EQ(c->matchingCustomers().size(), 1u);
    EXPECT_EQ(c->matchingCustomers().front().id, QStringLiteral("c-ali"));
}

// The suggestions are searched in SQL, a set number at most, by name: the
// business's customers are never read whole, and of two reads the newest
// alone applies, whatever order they arrive in.
TEST_F(PosControllerTest, TheSuggestionsAreASetNumberOfTheNewestTextsMatches) {
    signIn(test::anAdmin());
    // Five customers more than may be suggested. The numbers are padded with zeros, so sorting by
    // name gives the order of the numbers: "Customer 07" with phone "0700 007" comes before
    // "Customer 10".
    for (int i = 0; i < kMaxCustomerSuggestions + 5; ++i) {
        storeCustomer(QStringLiteral("c%1").arg(i), QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("0700 %1").arg(i, 3, 10, QLatin1Char('0')));
    }
    storeCustomer("c-eve", "ÉVE Nakato", std::nullopt);
    auto c = open();

    // The first text matches every numbered customer, and the second is set before that answer can
    // arrive. Only the answer to the second may stay.
    c->setCustomerText(QStringLiteral("customer"));
    c->setCustomerText(QStringLiteral("0700 03"));
    ASSERT_TRUE(waitUntil([&c] { return !c->customersLoading(); }));
    std::vector<QString> ids;
    for (const db::Customer& customer : c->matchingCustomers()) ids.push_back(customer.id);
    // "0700 03" is found in the phones ending in 030 to 034, which belong to c30 up to c34.
    EXPECT_EQ(ids, (std::vector<QString>{"c30", "c31", "c32", "c33", "c34"}));

    c->setCustomerText(QStringLiteral("CUSTOMER"));
    ASSERT_TRUE(waitUntil([&c] { return !c->customersLoading(); }));
    // All 35 numbered customers match, and the list is cut to the first 30 by name, "Customer 00"
    // to "Customer 29".
    ASSERT_EQ(c->matchingCustomers().size(), std::size_t(kMaxCustomerSuggestions));
    EXPECT_EQ(c->matchingCustomers().front().name, QStringLiteral("Customer 00"));
    EXPECT_EQ(c->matchingCustomers().back().name, QStringLiteral("Customer 29"));

    // Letters of every script in any case; what no longer matches goes at once.
    c->setCustomerText(QStringLiteral("éve"));
    // Checked without waiting: the suggestions left from "CUSTOMER" do not contain the new text,
    // so they are dropped before its read ends.
    EXPECT_TRUE(c->matchingCustomers().empty());
    ASSERT_TRUE(waitUntil([&c] { return !c->customersLoading(); }));
    ASSERT_EQ(c->matchingCustomers().size(), 1u);
    EXPECT_EQ(c->matchingCustomers().front().id, QStringLiteral("c-eve"));
}

// Sells two pieces of Soap with a discount, dated to a picked day, and checks the message, the
// cleared fields, the receipt and the stored order.
TEST_F(PosControllerTest, ACompletedSaleResetsTheScreenAndPrintsItsReceipt) {
    signIn(test::anAdmin());
    storePosProduct(*db, "p1", "Soap", 3);
    storePosTier(*db, "t1", "p1", 1, std::nullopt, 1500);
    storeCustomer("c1", "Dan Okello", std::nullopt);
    auto c = open();
    runTask(c->tapProduct(product(*c, "Soap")));
    runTask(c->tapProduct(product(*c, "Soap")));
    // Fills the list that front() reads from next. One customer is stored, so the first is the
    // right one.
    runTask(c->loadCustomers());
    c->selectCustomer(c->matchingCustomers().front());
    c->setDiscountText(QStringLiteral("500"));
    c->setPaymentMethod(QStringLiteral("Bank"));
    const QDate day(2026, 1, 2);
    c->pickSaleDay(day);
    // Moves the clock after the day is picked, so that a time taken too early would give another
    // order number.
    clock->advance(std::chrono::minutes(5));

    runTask(c->checkout());
    // The picked day at the time of the checkout.
    const QDateTime saleDate(day, clock->now().time());
    // The number follows from the sale date in milliseconds, here the picked day with the time of
    // the checkout.
    const QString number = CheckoutService::orderNumberAt(saleDate.toMSecsSinceEpoch());
    EXPECT_EQ(lastMessage(), QStringLiteral("Sale ") + number + QStringLiteral(" complete"));
    EXPECT_EQ(messages.back().first, MessageKind::success);
    EXPECT_TRUE(c->cart().isEmpty());
    EXPECT_FALSE(c->processing());
    // The customer, the discount and the picked day start over, so nothing of this sale slips into
    // the next. The payment method stays at Bank.
    EXPECT_FALSE(c->customerId());
    EXPECT_EQ(c->customerText(), QString());
    EXPECT_EQ(c->discountText(), QStringLiteral("0"));
    EXPECT_EQ(c->paymentMethod(), QStringLiteral("Bank"));
    EXPECT_EQ(c->saleDate(), clock->now());

    // No printer saved: the dialog, with the receipt of the sale.
    ASSERT_EQ(target.dialogJobs.size(), 1u);
    const QString text = test::pdfText(target.dialogJobs.front().pdf);
    EXPECT_TRUE(text.contains(number)) << text.toStdString();
    // The text read from the PDF comes without spaces, so the customer's name is looked for as one
    // word.
    EXPECT_TRUE(text.contains(QStringLiteral("DanOkello"))) << text.toStdString();
    // 2 × 1500 − 500 = 2500.
    EXPECT_TRUE(text.contains(QStringLiteral("2,500"))) << text.toStdString();

    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().customerId, QStringLiteral("c1"));
}

// The time of a sale is read at the checkout. The clock is moved on by 15 hours and 47 minutes
// between opening and checkout, so a time kept from the opening would differ clearly.
TEST_F(PosControllerTest, TheSaleIsStampedAtItsCheckoutNotWhenTheScreenOpened) {
    signIn(test::anAdmin());
    storePosProduct(*db, "p1", "Soap", 3);
    storePosTier(*db, "t1", "p1", 1, std::nullopt, 1500);
    storeCustomer("c1", "Dan Okello", std::nullopt);
    auto c = open();
    runTask(c->tapProduct(product(*c, "Soap")));
    runTask(c->loadCustomers());
    c->selectCustomer(c->matchingCustomers().front());
    // The screen stays open a long while, past midnight even, before the checkout.
    clock->advance(std::chrono::hours(15) + std::chrono::minutes(47));
    // The clock moves when the test advances it, so the stored time can be compared exactly.
    const QDateTime checkoutTime = clock->now();

    runTask(c->checkout());
    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().createdAt, checkoutTime);
    EXPECT_EQ(orders.front().orderNumber, CheckoutService::orderNumberAt(checkoutTime.toMSecsSinceEpoch()));
    // The receipt carries the same time.
    ASSERT_EQ(target.dialogJobs.size(), 1u);
    const QString text = test::pdfText(target.dialogJobs.front().pdf);
    // The spaces are removed from the expected date, as the text taken from the PDF has none.
    EXPECT_TRUE(text.contains(Fmt::dateTime(checkoutTime).remove(QLatin1Char(' ')))) << text.toStdString();
}

// Tries three discounts on one cart of 1500: a text that is no amount, an amount that is too
// large, and a good one. The first two must store no order and leave the cart for the next try.
TEST_F(PosControllerTest, ADiscountThatIsNoAmountRefusesTheSaleUntilItIsMended) {
    signIn(test::anAdmin());
    storePosProduct(*db, "p1", "Soap", 3);
    storePosTier(*db, "t1", "p1", 1, std::nullopt, 1500);
    storeCustomer("c1", "Dan Okello", std::nullopt);
    auto c = open();
    runTask(c->tapProduct(product(*c, "Soap")));
    runTask(c->loadCustomers());
    c->selectCustomer(c->matchingCustomers().front());

    c->setDiscountText(QStringLiteral("5O0"));
    runTask(c->checkout());
    EXPECT_EQ(lastMessage(), QStringLiteral("Discount: ") + amountNotANumberMessage());
    EXPECT_TRUE(runTask(db->select(db->orders())).empty());
    EXPECT_FALSE(c->cart().isEmpty());

    // A discount above the subtotal is the checkout's refusal, as before.
    c->setDiscountText(QStringLiteral("1600"));
    // The field judges whether the text is an amount, not how large it is. 1600 against a subtotal
    // of 1500 is found by the checkout itself.
    EXPECT_TRUE(c->canCompleteSale());
    runTask(c->checkout());
    EXPECT_EQ(lastMessage(), QStringLiteral("The discount must be an amount from 0 to the subtotal (1500)."));
    EXPECT_TRUE(runTask(db->select(db->orders())).empty());

    c->setDiscountText(QStringLiteral("500"));
    runTask(c->checkout());
    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().discount, Money::fromWhole(500));
}

// A half-made sale belongs to the user and branch that began it. Saving the same session again
// keeps it; another user, another branch or a sign-out empties it.
TEST_F(PosControllerTest, ASessionOfAnotherUserOrBranchStartsTheSaleOver) {
    signIn(test::anAdmin());
    const db::Product soap = storePosProduct(*db, "p1", "Soap", 3);
    storePosTier(*db, "t1", "p1", 1, std::nullopt, 1500);
    storeCustomer("c1", "Dan Okello", std::nullopt);
    auto c = open();
    auto fill = [&] {
        // Adds the product straight to the cart, so fill does not depend on the list read for the
        // current session. It adds only to an empty cart, so calling fill again keeps the cart at
        // one unit.
        if (c->cart().isEmpty()) runTask(c->cart().add(soap, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt));
        runTask(c->loadCustomers());
        c->selectCustomer(c->matchingCustomers().front());
        c->setDiscountText(QStringLiteral("100"));
        c->pickSaleDay(QDate(2026, 1, 2));
    };
    fill();
    // The same session saved again (a renewed sign-in) keeps everything.
    signIn(test::anAdmin());
    EXPECT_EQ(c->cartUnits(), 1);
    EXPECT_EQ(c->customerId(), QStringLiteral("c1"));
    EXPECT_EQ(c->discountText(), QStringLiteral("100"));

    struct Case {
        const char* what;
        // No session stands for signing out.
        std::optional<AppSession> next;
    };
    // Each step starts from the session the one before left, so one thing changes at a time: first
    // the user, then the branch of that same user, then the session ends.
    for (const Case& step :
         {Case{"another user", test::anAdmin().user(QStringLiteral("u2")).build()},
          Case{"another branch", test::anAdmin().user(QStringLiteral("u2")).branch(QStringLiteral("br-1")).build()},
          Case{"a sign-out", std::nullopt}}) {
        SCOPED_TRACE(step.what);
        fill();
        // Makes sure there is a sale to lose; otherwise the checks after the change would pass on
        // an empty cart.
        ASSERT_FALSE(c->cart().isEmpty());
        if (step.next) {
            signIn(*step.next);
        } else {
            runTask(container.read(sessionNotifierProvider).clear());
        }
        // Checked without a wait: the sale must already be emptied when the change of session has
        // finished.
        EXPECT_TRUE(c->cart().isEmpty());
        EXPECT_FALSE(c->customerId());
        EXPECT_EQ(c->customerText(), QString());
        EXPECT_EQ(c->discountText(), QStringLiteral("0"));
        EXPECT_TRUE(c->saleDateIsToday());
    }
}

// The sale is stored and stands whether its receipt prints or not. Here the direct print throws
// and the offer of the print dialog is declined.
TEST_F(PosControllerTest, AFailedDirectPrintOffersTheDialogAndKeepsTheSale) {
    signIn(test::anAdmin());
    PrinterSettings printer;
    printer.directPrint = true;
    printer.printerUrl = QStringLiteral("ipp://localhost/printers/roll");
    // Saved before the controller is opened and the sale is made, so the checkout finds direct
    // printing switched on with a printer chosen.
    settings->save(printer);
    target.direct = test::RecordingPrintTarget::Direct::Throws;
    target.acceptDialogOffer = false;
    storePosProduct(*db, "p1", "Soap", 3);
    storePosTier(*db, "t1", "p1", 1, std::nullopt, 1500);
    storeCustomer("c1", "Dan Okello", std::nullopt);
    auto c = open();
    runTask(c->tapProduct(product(*c, "Soap")));
    runTask(c->loadCustomers());
    c->selectCustomer(c->matchingCustomers().front());

    runTask(c->checkout());
    EXPECT_EQ(target.directJobs.size(), 1u);
    // One failed attempt leads to one offer, which carries the printer's reason. It is declined,
    // so no job reaches the dialog.
    ASSERT_EQ(target.offers.size(), 1u);
    EXPECT_TRUE(target.offers.front().contains(QStringLiteral("out of paper")));
    EXPECT_TRUE(target.dialogJobs.empty());
    // The failed print does not undo the order, and the last message is still the one about the
    // finished sale.
    EXPECT_EQ(runTask(db->select(db->orders())).size(), 1u);
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Sale POS-")));
}

}  // namespace
}  // namespace vx
