// The line editor of the invoice and quotation forms, without clicking: both
// policies over a real database file and the real price-tier resolver.
#include "presentation/sales/sales_lines_controller.h"

#include "core/providers/session_provider.h"

#include "app_test.h"
#include "sales_lines_support.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

namespace vx {
namespace {

using test::LineProductRow;
using test::runTask;

// Exercises the controller behind the lines of the invoice and quotation forms without widgets,
// reading products, deliveries and price tiers from the test database. Several tests repeat the
// same steps under both policies, and the `invoice` flag picks the expected value where they
// differ. Those differences are that the invoice holds the quantity at the stock, takes batch and
// expiry from a delivery and shows a zero price as blank. open() loads the products first, because
// pickProduct() takes an index into that list. The setters return tasks, and runTask() waits for
// each so that the price is resolved before the line is read.
struct PolicyCase {
    const char* name;
    SalesLinePolicy policy;
    bool invoice;
};

// The flag has to agree with the policy beside it, since the tests choose their expectations by
// the flag alone. The name only labels a failure.
std::vector<PolicyCase> bothPolicies() {
    return {{"invoice", SalesLinePolicy::invoice(), true}, {"quotation", SalesLinePolicy::quotation(), false}};
}

class SalesLinesTest : public test::AppContainerTest {
protected:
    // The administrator has to be signed in before open() is called, since without a session no
    // products are offered.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signIn(test::anAdmin());
    }

    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }
    void store(const LineProductRow& row) { test::storeLineProduct(*db, row); }

    // Returns a controller with one fresh line and its products loaded. Tests store their rows
    // before calling it, so that the load finds them.
    std::unique_ptr<SalesLinesController> open(const SalesLinePolicy& policy) {
        auto lines = std::make_unique<SalesLinesController>(container, policy);
        runTask(lines->loadProducts());
        return lines;
    }
    // Tests name products by id while the controller wants a position, and the order depends on
    // the policy. For an unknown id the test is marked as failed but goes on with position 0.
    static int indexOf(const SalesLinesController& lines, const QString& id) {
        for (int i = 0; i < static_cast<int>(lines.products().size()); ++i) {
            if (lines.products()[static_cast<std::size_t>(i)].id == id) return i;
        }
        ADD_FAILURE() << "no product " << id.toStdString();
        return 0;
    }
    // Keeps the order in which the products are offered, so comparing the lists checks the sorting
    // as well as the choice.
    static QStringList ids(const SalesLinesController& lines) {
        QStringList out;
        for (const db::Product& p : lines.products()) out << p.id;
        return out;
    }
};

TEST_F(SalesLinesTest, EachPolicyOffersItsOwnProducts) {
    store({.id = "p1", .name = "Apple", .sku = "A1"});
    // Once trimmed and compared without case this is the same name as p1, so the invoice offers
    // only one of them. The SKU differs, so the quotation keeps both.
    store({.id = "p2", .name = "apple ", .sku = "A2"});  // the invoice's name key repeats p1
    store({.id = "p3", .name = "APPLE", .sku = "a1", .branch = "br1"});  // the quotation's key repeats p1
    // A raw material can be marked in the category, as here, or in the description, as in p5. The
    // invoice leaves out both kinds and the quotation offers both.
    store({.id = "p4", .name = "Flour", .category = "__raw_material__"});
    store({.id = "p5", .name = "Sugar", .description = "RAW_MATERIAL"});
    store({.id = "p6", .name = "Dead", .deleted = true});
    store({.id = "p7", .name = "Foreign", .business = "b2"});
    store({.id = "p8", .name = "Bread", .branch = "br1"});
    store({.id = "p9", .name = "Cheese"});

    struct Case {
        const char* name;
        AppSession session;
        SalesLinePolicy policy;
        QStringList offered;
    };
    // The quotation's order shows that names sort with capitals first: "APPLE", "Bread", "Cheese",
    // "Flour", "Sugar", then "apple ". Since "APPLE" sorts before "Apple", p3 is the one kept of
    // the pair with the same name and SKU, and p1 drops out. The branch plays no part there, while
    // the invoice shows an employee of a branch only that branch's rows.
    const std::vector<Case> cases = {
        {"invoice, admin: main rows, no raw materials, once per name", test::anAdmin().branch("br1"),
         SalesLinePolicy::invoice(), {"p1", "p9"}},
        {"invoice, employee of a branch: that branch's rows", test::anEmployee().branch("br1"),
         SalesLinePolicy::invoice(), {"p3", "p8"}},
        {"invoice, employee without a branch: main rows", test::anEmployee(), SalesLinePolicy::invoice(),
         {"p1", "p9"}},
        {"quotation: every live row of the business, once per name and SKU", test::anEmployee().branch("br1"),
         SalesLinePolicy::quotation(), {"p3", "p8", "p9", "p4", "p5", "p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.session);
        // A new controller for each case, so its products are read under the session just signed
        // in.
        EXPECT_EQ(ids(*open(c.policy)), c.offered);
    }

    // Without a session nothing is offered.
    runTask(container.read(sessionNotifierProvider).clear());
    // The load still completes when nobody is signed in. It gives an empty list and not an error.
    EXPECT_TRUE(open(SalesLinePolicy::invoice())->products().empty());
    EXPECT_TRUE(open(SalesLinePolicy::quotation())->products().empty());
}

TEST_F(SalesLinesTest, ANewLineAndTheRemovalRules) {
    for (const PolicyCase& p : bothPolicies()) {
        SCOPED_TRACE(p.name);
        // Built without loading products, because adding, removing and pricing a line do not need
        // them.
        SalesLinesController lines(container, p.policy);
        ASSERT_EQ(lines.count(), 1);
        const SalesLine& fresh = lines.line(0);
        EXPECT_FALSE(fresh.productId);
        EXPECT_EQ(fresh.productText, QString());
        EXPECT_EQ(fresh.quantity, 1);
        EXPECT_EQ(fresh.quantityText, QStringLiteral("1"));
        // The same price of 0 is shown in two ways: blank on an invoice and "0" on a quotation.
        EXPECT_EQ(fresh.priceText, p.invoice ? QString() : QStringLiteral("0"));
        EXPECT_FALSE(fresh.manualPrice);
        EXPECT_EQ(fresh.total(), Money());

        // A single line stays.
        EXPECT_FALSE(lines.canRemove());
        // Removing the only line is ignored, so the form keeps at least one line even if a caller
        // does not ask canRemove() first.
        lines.removeLine(0);
        EXPECT_EQ(lines.count(), 1);

        lines.addLine();
        EXPECT_TRUE(lines.canRemove());
        runTask(lines.setPriceText(1, QStringLiteral("25")));
        lines.removeLine(0);
        ASSERT_EQ(lines.count(), 1);
        EXPECT_EQ(lines.line(0).priceText, QStringLiteral("25"));
        EXPECT_EQ(lines.line(0).unitPrice, Money::fromWhole(25));
    }
}

TEST_F(SalesLinesTest, PickingAProductLimitsTheInvoiceToTheStockAndTakesItsLatestDelivery) {
    // The stock of 3 is below the quantity of 5 typed later, and only p1 gets a delivery. That way
    // p2 shows what happens when there is none.
    store({.id = "p1", .name = "Apple", .stock = 3, .basePrice = 500});
    store({.id = "p2", .name = "Never delivered", .stock = 50, .basePrice = 0});
    test::storeLineDelivery(*db, "si1", "p1", QStringLiteral("2027-01-31"), QStringLiteral("B-7"));

    for (const PolicyCase& p : bothPolicies()) {
        SCOPED_TRACE(p.name);
        auto lines = open(p.policy);
        QSignalSpy problems(lines.get(), &SalesLinesController::problem);
        // Typed before a product is chosen, so there is no stock to compare with yet and 5 is
        // accepted. The limit applies when the product is picked.
        runTask(lines->setQuantityText(0, QStringLiteral("5")));
        runTask(lines->pickProduct(0, indexOf(*lines, "p1")));

        const SalesLine& line = lines->line(0);
        EXPECT_EQ(line.productId, std::optional<QString>("p1"));
        EXPECT_EQ(line.productText, QStringLiteral("Apple"));
        EXPECT_EQ(line.unitPrice, Money::fromWhole(500));
        EXPECT_EQ(line.priceText, QStringLiteral("500"));
        EXPECT_FALSE(line.tierName);
        // The invoice cuts 5 down to the stock of 3, rewrites the text to match and reports it
        // once through the signal.
        if (p.invoice) {
            EXPECT_EQ(line.quantity, 3);
            EXPECT_EQ(line.quantityText, QStringLiteral("3"));
            ASSERT_EQ(problems.count(), 1);
            EXPECT_EQ(problems.at(0).at(0).toString(),
                      QStringLiteral("Apple has insufficient stock. Available stock is 3."));
            EXPECT_EQ(line.batchNumber, std::optional<QString>("B-7"));
            EXPECT_EQ(line.expiryDate, std::optional<QString>("2027-01-31"));
            // Raising the quantity again is held at the stock.
            runTask(lines->setQuantityText(0, QStringLiteral("4")));
            EXPECT_EQ(lines->line(0).quantity, 3);
            // Asking for 4 is again more than 3, so the quantity stays at 3 and the user is told a
            // second time.
            EXPECT_EQ(problems.count(), 2);
        } else {
            // A quotation promises no goods from the shelf, so the quantity of 5 stands above the
            // stock and no batch or expiry is taken.
            EXPECT_EQ(line.quantity, 5);
            EXPECT_EQ(problems.count(), 0);
            EXPECT_FALSE(line.batchNumber);
            EXPECT_FALSE(line.expiryDate);
        }

        // A product never delivered, without a tier or a base price: no batch, price 0.
        runTask(lines->pickProduct(0, indexOf(*lines, "p2")));
        // On the invoice the line held p1's batch until now, so this also checks that picking
        // another product clears what the previous one left.
        EXPECT_FALSE(lines->line(0).batchNumber);
        EXPECT_FALSE(lines->line(0).expiryDate);
        EXPECT_EQ(lines->line(0).unitPrice, Money());
        EXPECT_EQ(lines->line(0).priceText, p.invoice ? QString() : QStringLiteral("0"));
    }
}

TEST_F(SalesLinesTest, AnAutomaticPriceFollowsTheTiersUntilAPriceIsTyped) {
    store({.id = "p1", .name = "Apple", .stock = 1000, .basePrice = 100});
    // The tier starts at 10 pieces and has no upper end, so 9 pieces cost the base price of 100
    // and 10 cost 80.
    test::storeLineTier(*db, "t1", "p1", QStringLiteral("Wholesale"), 10, std::nullopt, 80);

    for (const PolicyCase& p : bothPolicies()) {
        SCOPED_TRACE(p.name);
        auto lines = open(p.policy);
        runTask(lines->pickProduct(0, 0));
        // unitPrice is the price in force and tierPrice the last one resolved. They are equal
        // while the price is automatic and part once it is manual. The line is fetched anew on
        // each call, so the helper reads the present state.
        auto expectPrice = [&](Money unit, Money tier, std::optional<QString> tierName, const QString& text) {
            const SalesLine& line = lines->line(0);
            EXPECT_EQ(line.unitPrice, unit);
            EXPECT_EQ(line.tierPrice, tier);
            EXPECT_EQ(line.tierName, tierName);
            EXPECT_EQ(line.priceText, text);
        };
        runTask(lines->setQuantityText(0, QStringLiteral("9")));
        expectPrice(Money::fromWhole(100), Money::fromWhole(100), std::nullopt, QStringLiteral("100"));
        runTask(lines->setQuantityText(0, QStringLiteral("10")));
        expectPrice(Money::fromWhole(80), Money::fromWhole(80), QStringLiteral("Wholesale"), QStringLiteral("80"));
        // The tier's price applies to the whole quantity and not only to pieces beyond the
        // threshold: 10 x 80 = 800.
        EXPECT_EQ(lines->line(0).total(), Money::fromWhole(800));

        // A typed price holds through quantities, resolutions and a pick.
        runTask(lines->setPriceText(0, QStringLiteral("95")));
        EXPECT_TRUE(lines->line(0).manualPrice);
        runTask(lines->setQuantityText(0, QStringLiteral("12")));
        runTask(lines->recalculateAll());
        runTask(lines->pickProduct(0, 0));
        // The tiers are still resolved behind a typed price: 12 pieces give 80 and "Wholesale",
        // while the line goes on charging 95.
        expectPrice(Money::fromWhole(95), Money::fromWhole(80), QStringLiteral("Wholesale"), QStringLiteral("95"));

        // The badge takes the last resolved price back, and the tiers again.
        runTask(lines->toggleMode(0));
        EXPECT_FALSE(lines->line(0).manualPrice);
        // Going back to automatic needs no new quantity: the 80 kept beside the typed 95 becomes
        // the price at once.
        expectPrice(Money::fromWhole(80), Money::fromWhole(80), QStringLiteral("Wholesale"), QStringLiteral("80"));
        runTask(lines->setQuantityText(0, QStringLiteral("9")));
        expectPrice(Money::fromWhole(100), Money::fromWhole(100), std::nullopt, QStringLiteral("100"));

        // Turned manual by the badge, only the mode changes.
        runTask(lines->toggleMode(0));
        EXPECT_TRUE(lines->line(0).manualPrice);
        runTask(lines->setQuantityText(0, QStringLiteral("10")));
        // The line was at 100 when the badge made it manual, so 100 stays in force although 10
        // pieces now resolve to 80.
        expectPrice(Money::fromWhole(100), Money::fromWhole(80), QStringLiteral("Wholesale"), QStringLiteral("100"));
    }
}

// Every typed quantity and price goes through the shared readers: a text that
// is no number in range marks its field with the reader's message, the line
// keeps its value, and nothing is guessed, cut or said elsewhere.
TEST_F(SalesLinesTest, TypedQuantitiesAndPrices) {
    // The base price of 10 is what a line keeps when a typed price is refused, so it differs from
    // every price that is read successfully.
    store({.id = "p1", .name = "Apple", .stock = 1000, .basePrice = 10});
    struct Case {
        const char* text;
        qint64 quantity;
        QString error;  // empty: read
    };
    // A refused text leaves the fresh line's quantity of 1. Grouping commas are accepted, so
    // "1,000,000" is read as a number and refused only for being above 999,999, with a message of
    // its own.
    const std::vector<Case> quantities = {
        {"7", 7, ""},
        {" 12 ", 12, ""},
        {"", 1, "Enter a quantity"},
        {"abc", 1, "Enter a whole number, such as 12"},
        {"2.5", 1, "Enter a whole number, such as 12"},
        {"1e3", 1, "Enter a whole number, such as 12"},
        {"0", 1, "The quantity must be at least 1"},
        {"-3", 1, "The quantity must be at least 1"},
        {"1,000,000", 1, "The quantity cannot be more than 999,999"},
    };
    struct PriceCase {
        const char* text;
        Money unit;
        QString error;
    };
    // A blank price counts as 0 and is no error, whereas a blank quantity is one. Forms such as
    // "1e15" and "inf" are refused as text, although a general number parser would take them.
    const std::vector<PriceCase> prices = {
        {"12.5", Money::fromCents(1250), ""},
        {"1,500", Money::fromWhole(1500), ""},
        {"", Money(), ""},  // a blank price is 0
        {"abc", Money::fromWhole(10), "Enter an amount in digits, such as 1500 or 1,500.50"},
        {"1e15", Money::fromWhole(10), "Enter an amount in digits, such as 1500 or 1,500.50"},
        {"inf", Money::fromWhole(10), "Enter an amount in digits, such as 1500 or 1,500.50"},
        {"-5", Money::fromWhole(10), "The amount cannot be negative"},
        {"1,000,000,000,000", Money::fromWhole(10), "The amount cannot be more than 999,999,999,999"},
    };
    for (const PolicyCase& p : bothPolicies()) {
        SCOPED_TRACE(p.name);
        for (const Case& c : quantities) {
            SCOPED_TRACE(c.text);
            // Each text gets its own controller, so a value left by the case before cannot pass
            // for the result of this one.
            auto lines = open(p.policy);
            QSignalSpy problems(lines.get(), &SalesLinesController::problem);
            runTask(lines->pickProduct(0, 0));
            runTask(lines->setQuantityText(0, QString::fromUtf8(c.text)));
            EXPECT_EQ(lines->line(0).quantity, c.quantity);
            // The field keeps exactly what was typed, spaces included, so " 12 " counts as 12 but
            // is not rewritten under the user's hands.
            EXPECT_EQ(lines->line(0).quantityText, QString::fromUtf8(c.text));
            EXPECT_EQ(lines->line(0).quantityError, c.error);
            // The method gives the index of the first marked line, or -1 when no line is marked.
            EXPECT_EQ(lines->firstLineWithFieldError(), c.error.isEmpty() ? -1 : 0);
            // A text that cannot be read is marked on its field only. The signal is used for other
            // things, such as the stock limit.
            EXPECT_EQ(problems.count(), 0);
        }
        for (const PriceCase& c : prices) {
            SCOPED_TRACE(c.text);
            auto lines = open(p.policy);
            QSignalSpy problems(lines.get(), &SalesLinesController::problem);
            runTask(lines->pickProduct(0, 0));
            runTask(lines->setPriceText(0, QString::fromUtf8(c.text)));
            // Typing in the price field makes the price manual even when the text is refused, so
            // the tiers do not overwrite what the user is still correcting.
            EXPECT_TRUE(lines->line(0).manualPrice);
            EXPECT_EQ(lines->line(0).unitPrice, c.unit);
            EXPECT_EQ(lines->line(0).priceText, QString::fromUtf8(c.text));
            EXPECT_EQ(lines->line(0).priceError, c.error);
            EXPECT_EQ(problems.count(), 0);
        }
    }

    // A mark goes once the field reads again; a typed price gives way to the
    // tier's on the badge, and its mark with it.
    auto lines = open(SalesLinePolicy::quotation());
    runTask(lines->pickProduct(0, 0));
    runTask(lines->setQuantityText(0, QStringLiteral("abc")));
    // Both fields are marked now, so the next steps can show that each mark is cleared separately.
    runTask(lines->setPriceText(0, QStringLiteral("-1")));
    runTask(lines->setQuantityText(0, QStringLiteral("4")));
    EXPECT_TRUE(lines->line(0).quantityError.isEmpty());
    EXPECT_EQ(lines->line(0).quantity, 4);
    runTask(lines->toggleMode(0));
    EXPECT_TRUE(lines->line(0).priceError.isEmpty());
    EXPECT_EQ(lines->line(0).priceText, QStringLiteral("10"));
    // Both marks are gone: the quantity's by typing a readable 4, the price's by the badge, which
    // puts the resolved 10 back in place of "-1".
    EXPECT_EQ(lines->firstLineWithFieldError(), -1);
}

// A line's total stays within the largest entered amount: the quantity or the
// price that would pass it is refused like a text that is no number.
TEST_F(SalesLinesTest, ALineTotalPastTheLargestAmountIsRefused) {
    store({.id = "p1", .name = "Apple", .stock = 1000, .basePrice = 10});
    auto lines = open(SalesLinePolicy::quotation());
    runTask(lines->pickProduct(0, 0));
    // Far above the stock of 1,000, which the quotation does not limit. At the price of 10 the
    // total is 9,999,990, well within range.
    runTask(lines->setQuantityText(0, QStringLiteral("999,999")));
    // The price would be allowed on its own, but 999,999 x 999,999,999 is close to 10 to the 15th,
    // so the price is marked and the line stays at 10.
    runTask(lines->setPriceText(0, QStringLiteral("999,999,999")));
    EXPECT_EQ(lines->line(0).priceError, QStringLiteral("The line's total cannot be more than 999,999,999,999"));
    EXPECT_EQ(lines->line(0).unitPrice, Money::fromWhole(10));

    runTask(lines->setPriceText(0, QStringLiteral("1,000,000")));
    EXPECT_TRUE(lines->line(0).priceError.isEmpty());
    // 999,999 x 1,000,000 = 999,999,000,000, just under the limit, so this price is taken and the
    // earlier mark is removed.
    EXPECT_EQ(lines->subtotal(), Money::fromWhole(999'999'000'000));
    runTask(lines->setQuantityText(0, QStringLiteral("1,000")));  // still within
    // The largest amount a price may have by itself. With 1,000 pieces the total passes the limit,
    // so the line's rule refuses what the field's own rule allows.
    runTask(lines->setPriceText(0, QStringLiteral("999,999,999,999")));
    EXPECT_EQ(lines->line(0).priceError, QStringLiteral("The line's total cannot be more than 999,999,999,999"));
    // 1,000 x 999,999,999 = 999,999,999,000 still fits. One more piece makes 1,000,999,998,999,
    // which does not.
    runTask(lines->setPriceText(0, QStringLiteral("999,999,999")));
    runTask(lines->setQuantityText(0, QStringLiteral("1,001")));
    // The mark goes to the field that was changed last, here the quantity, and the price that was
    // already accepted is left as it is.
    EXPECT_EQ(lines->line(0).quantityError, QStringLiteral("The line's total cannot be more than 999,999,999,999"));
    EXPECT_EQ(lines->line(0).quantity, 1000);
}

TEST_F(SalesLinesTest, OverlappingResolutionsEndWithThePriceOfTheLatestQuantity) {
    store({.id = "p1", .name = "Apple", .stock = 1000, .basePrice = 100});
    test::storeLineTier(*db, "t1", "p1", QStringLiteral("Wholesale"), 10, std::nullopt, 80);
    auto lines = open(SalesLinePolicy::invoice());
    runTask(lines->pickProduct(0, 0));

    // Both are in flight before either is awaited.
    QCoro::Task<void> first = lines->setQuantityText(0, QStringLiteral("10"));
    // The two quantities lie on either side of the tier, 10 at 80 and 9 at 100, so a late answer
    // for the first would show up as a wrong price.
    QCoro::Task<void> second = lines->setQuantityText(0, QStringLiteral("9"));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(lines->line(0).quantity, 9);
    EXPECT_EQ(lines->line(0).unitPrice, Money::fromWhole(100));
    // The tier's name has to belong to the latest quantity too: 9 pieces are below the tier, so no
    // "Wholesale" may remain from the first request.
    EXPECT_FALSE(lines->line(0).tierName);

    // A line removed while its resolution runs is left alone.
    lines->addLine();
    runTask(lines->pickProduct(1, 0));
    QCoro::Task<void> running = lines->setQuantityText(1, QStringLiteral("20"));
    // The line goes while its task is unfinished. When the task resumes, index 1 no longer exists,
    // and it must write neither there nor into the line that is left.
    lines->removeLine(1);
    runTask(std::move(running));
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(lines->line(0).quantity, 9);
}

TEST_F(SalesLinesTest, TheSubtotalCountsEveryLineAndTheSaveTakesTheLinesAsTheyAre) {
    store({.id = "p1", .name = "Apple", .stock = 1000, .basePrice = 100});
    test::storeLineDelivery(*db, "si1", "p1", QStringLiteral("2027-01-31"), QStringLiteral("B-7"));
    auto lines = open(SalesLinePolicy::invoice());
    runTask(lines->pickProduct(0, 0));
    runTask(lines->setQuantityText(0, QStringLiteral("3")));
    lines->addLine();
    runTask(lines->setPriceText(1, QStringLiteral("40")));  // a price without a product
    // 3 x 100 for the product plus 1 x 40 for the line without one, which still has its starting
    // quantity of 1.
    EXPECT_EQ(lines->subtotal(), Money::fromWhole(340));

    const std::vector<sales::InvoiceLineInput> inputs = lines->invoiceLines();
    // The line without a product is handed over as well and not dropped, so the save gets the same
    // lines that the subtotal counted.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].productId, std::optional<QString>("p1"));
    // The description is the text shown on the line, which picking the product filled with its
    // name.
    EXPECT_EQ(inputs[0].description, QStringLiteral("Apple"));
    EXPECT_EQ(inputs[0].quantity, 3);
    EXPECT_EQ(inputs[0].unitPrice, Money::fromWhole(100));
    EXPECT_EQ(inputs[0].batchNumber, std::optional<QString>("B-7"));
    EXPECT_FALSE(inputs[1].productId);
    EXPECT_EQ(inputs[1].unitPrice, Money::fromWhole(40));

    // Without a session a change resolves nothing.
    runTask(container.read(sessionNotifierProvider).clear());
    // With nobody signed in the change still completes without an error, and the line keeps the
    // price it had.
    runTask(lines->setQuantityText(0, QStringLiteral("12")));
    EXPECT_EQ(lines->line(0).unitPrice, Money::fromWhole(100));
}

}  // namespace
}  // namespace vx
