// The supplier invoice screens' controllers over a real database: the list
// and its search, payments, deletion and the edit of an invoice.
#include "presentation/purchasing/supplier_invoices_controller.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"

#include "supplier_invoices_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vx {
namespace {

using test::runTask;

// Drives the controllers behind the supplier invoice screens without their widgets, and checks
// both what they expose and what they leave in the database. A test stores its rows first, builds
// a controller on the fixture's container and runs load() before it looks at the figures. The list
// controller searches, pays and deletes; the view controller reads one invoice, and its detail and
// supplier text open an edit controller. After a write, invoice(), item() and product() read the
// stored rows, so a stale controller cannot hide a missing write.
class SupplierInvoicesControllerTest : public test::SupplierInvoicesScreenTest {
protected:
    // Acme Supplies' two invoices and one of a supplier without a row.
    void storeThree() {
        storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
        // Creation days rise with the ids, so newest first gives i3, i2, i1: tests that use
        // shown()[2] mean i1.
        store({.id = "i1", .number = "SI-100", .total = 1500, .day = 1});
        // Paid in full by its amounts, with nothing remaining, though store() writes the status
        // "unpaid" on it as on the others.
        store({.id = "i2", .number = "SI-200", .total = 999.99, .paid = 999.99, .day = 2});
        store({.id = "i3", .number = "GR-7", .supplier = "gone", .total = 12.5, .day = 3});
    }
    // Keeps the order of shown(), so one comparison checks the filter and the sorting together.
    static QStringList numbersOf(const SupplierInvoicesController& c) {
        QStringList out;
        for (const db::SupplierInvoice& i : c.shown()) out << i.invoiceNumber;
        return out;
    }
    // Runs the call and turns a thrown Exception into its message, as a std::string that can be
    // compared and printed. Exceptions of other types pass through and fail the test.
    static std::string refusalOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        // Reached when the call threw nothing; the marker makes a comparison with an expected
        // message fail with a readable text.
        return "(no refusal)";
    }
};

TEST_F(SupplierInvoicesControllerTest, ListsNewestFirstWithSupplierNamesAndTheBusinessFallback) {
    storeThree();
    SupplierInvoicesController c(container);
    // A new controller counts as loading before load() has been called, so there is no moment when
    // an unread list looks like an empty one.
    EXPECT_TRUE(c.loading());
    runTask(c.load());
    EXPECT_FALSE(c.loading());
    EXPECT_EQ(numbersOf(c), (QStringList{"GR-7", "SI-200", "SI-100"}));
    EXPECT_EQ(c.supplierTextOf(c.shown()[0]), "-");
    EXPECT_EQ(c.supplierTextOf(c.shown()[1]), "Acme Supplies");
    EXPECT_EQ(c.businessName(), "Acme Traders");  // no businesses row: the session's
    // 1500 + 999.99 + 12.5 = 2512.49: the total adds up whole invoice totals, paid ones included.
    EXPECT_EQ(c.shownTotal(), Money::fromReal(2512.49));
    // i2 still has the stored status "unpaid", so the refusal must come from its amounts: 999.99 -
    // 999.99 leaves nothing to pay.
    EXPECT_FALSE(SupplierInvoicesController::canPay(c.shown()[1]));
    EXPECT_TRUE(SupplierInvoicesController::canPay(c.shown()[2]));
}

// Downloaded invoices may hold any amount Money holds: a sum or a remaining
// amount past its range is beyond range, and such an invoice offers no payment.
TEST_F(SupplierInvoicesControllerTest, FiguresPastMoneysRangeAreBeyondRange) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
    store({.id = "i1", .number = "SI-1", .total = 900e12, .day = 1});
    // The negative paid amount pushes the remaining amount out of range while each stored amount
    // still fits: 900e12 - (-900e12) = 1800e12.
    store({.id = "i2", .number = "SI-2", .total = 900e12, .paid = -900e12, .day = 2});
    SupplierInvoicesController c(container);
    runTask(c.load());
    ASSERT_EQ(c.shown().size(), 2u);
    // The sum of the two totals is 1800e12 as well, so it becomes the beyond-range figure instead
    // of a wrapped number, and is shown as a dash.
    EXPECT_EQ(c.shownTotal(), kit::MoneyFigure::beyondRange());
    EXPECT_EQ(SupplierInvoicesController::wholeNumber(c.shownTotal()), QStringLiteral("\u2014"));
    EXPECT_EQ(SupplierInvoicesController::remainingOf(c.shown()[0]), kit::MoneyFigure::beyondRange());
    EXPECT_FALSE(SupplierInvoicesController::canPay(c.shown()[0]));
    // shown()[1] is i1, the older one: its remaining 900e12 fits, so one invoice out of range does
    // not block payment of another.
    EXPECT_TRUE(SupplierInvoicesController::canPay(c.shown()[1]));
    EXPECT_TRUE(c.anyFigureBeyondRange());
    // With i2 filtered out the sum is 900e12 again, which shows that the total is worked out from
    // the shown invoices and that being beyond range does not stick.
    c.setSearchText(QStringLiteral("SI-1"));
    EXPECT_EQ(c.shownTotal(), Money::fromWhole(900'000'000'000'000));
}

// One loaded controller serves all the cases: a new search text changes shown() at once, with no
// second load. Case is ignored, "1,500" finds nothing because the searched total has no
// separators, and "gone" finds nothing because a supplier's id is not searched.
TEST_F(SupplierInvoicesControllerTest, SearchesByNumberSupplierOrTotalText) {
    storeThree();
    SupplierInvoicesController c(container);
    runTask(c.load());
    const struct {
        const char* search;
        QStringList shown;
    } cases[] = {
        {"", {"GR-7", "SI-200", "SI-100"}},
        {"si-1", {"SI-100"}},
        {"acme", {"SI-200", "SI-100"}},
        {"1500", {"SI-100"}},  // the total reads 1500.0
        {"1,500", {}},
        {"12.5", {"GR-7"}},
        {"-", {"GR-7", "SI-200", "SI-100"}},  // numbers; a missing supplier's "-" is no name
        {"gone", {}},
    };
    for (const auto& k : cases) {
        c.setSearchText(QString::fromLatin1(k.search));
        EXPECT_EQ(numbersOf(c), k.shown) << k.search;
    }
    c.setSearchText(QStringLiteral("acme"));
    // The two Acme invoices only: 1500 + 999.99 = 2499.99.
    EXPECT_EQ(c.shownTotal(), Money::fromReal(2499.99));
}

// Decimals are dropped towards zero, not rounded: 999.99 gives "999" rather than "1,000", and
// -20.7 gives "-20" rather than "-21".
TEST_F(SupplierInvoicesControllerTest, ShowsWholeNumbersTruncated) {
    const struct {
        double amount;
        const char* text;
    } cases[] = {{999.99, "999"}, {1500, "1,500"}, {0, "0"}, {1234567.5, "1,234,567"}, {-20.7, "-20"}};
    for (const auto& k : cases) {
        EXPECT_EQ(SupplierInvoicesController::wholeNumber(Money::fromReal(k.amount)), k.text) << k.amount;
    }
}

// A reading holds either a value or a message, and both are checked in each case. Thousands
// separators and outer spaces are accepted, a currency prefix is not. The last case is a
// well-formed number that Money could hold, since 900e12 fits, so the reader's limit is lower than
// Money's and has a message of its own.
TEST_F(SupplierInvoicesControllerTest, ThePaymentFieldIsReadByTheAmountReader) {
    const struct {
        const char* text;
        std::optional<Money> amount;
        QString message;
    } cases[] = {
        {"1,000", Money::fromWhole(1000), {}},
        {" 12.5 ", Money::fromText(u"12.5"), {}},
        {"", std::nullopt, QStringLiteral("Enter an amount")},
        {"0", std::nullopt, QStringLiteral("Enter an amount above 0")},
        {"-5", std::nullopt, QStringLiteral("The amount cannot be negative")},
        {"abc", std::nullopt, amountNotANumberMessage()},
        {"UGX 1,000", std::nullopt, amountNotANumberMessage()},
        {"1e309", std::nullopt, amountNotANumberMessage()},
        {"4006381333931", std::nullopt, amountTooLargeMessage()},
    };
    for (const auto& k : cases) {
        const FieldReading<Money> read = SupplierInvoicesController::readPayment(QString::fromLatin1(k.text));
        EXPECT_EQ(read.value, k.amount) << k.text;
        EXPECT_EQ(read.message, k.message) << k.text;
    }
}

// pay() answers false for an amount not above zero and leaves the row alone; otherwise it stores
// the payment and brings the list up to date.
TEST_F(SupplierInvoicesControllerTest, PaysInTwoPartsToPaidAndIgnoresAmountsNotAboveZero) {
    storeThree();
    SupplierInvoicesController c(container);
    runTask(c.load());
    for (const Money amount : {Money(), Money::fromWhole(-5)}) {
        EXPECT_FALSE(runTask(c.pay(QStringLiteral("i1"), amount))) << amount.toText().toStdString();
    }
    EXPECT_EQ(invoice("i1").paidAmount, Money());

    EXPECT_TRUE(runTask(c.pay(QStringLiteral("i1"), Money::fromWhole(1000))));
    EXPECT_EQ(invoice("i1").paidAmount, Money::fromWhole(1000));
    EXPECT_EQ(invoice("i1").status, "partial");
    EXPECT_EQ(c.shown()[2].paidAmount, Money::fromWhole(1000));  // read again

    // Only 500 of the 1500 remains, so the 900 offered is cut to 500 and the paid amount stops at
    // the total.
    EXPECT_TRUE(runTask(c.pay(QStringLiteral("i1"), Money::fromWhole(900))));
    EXPECT_EQ(invoice("i1").paidAmount, Money::fromWhole(1500));  // no more than the total
    EXPECT_EQ(invoice("i1").status, "paid");
    EXPECT_FALSE(c.busy());
}

// The refusal comes out of pay() as an exception, so busy() has to be cleared on that path too, or
// the controller would stay busy after it.
TEST_F(SupplierInvoicesControllerTest, RefusesAPaymentWithoutThePayPermissionAndClearsBusy) {
    storeThree();
    signIn(test::anEmployee());
    SupplierInvoicesController c(container);
    runTask(c.load());
    EXPECT_EQ(refusalOf([&] { runTask(c.pay(QStringLiteral("i1"), Money::fromWhole(100))); }),
              purchasing::SupplierInvoiceService::payMessage().toStdString());
    EXPECT_FALSE(c.busy());
    EXPECT_EQ(invoice("i1").paidAmount, Money());

    // The same controller and session can pay once the grant's row is stored: the permission is
    // looked up for the payment, not fixed when the controller was built.
    grant(QStringLiteral("finance.pay"));
    EXPECT_TRUE(runTask(c.pay(QStringLiteral("i1"), Money::fromWhole(100))));
}

TEST_F(SupplierInvoicesControllerTest, DeletesForAnAdministratorOnly) {
    storeThree();
    // Same builder, but with the role replaced by "Admin": that role text is not enough to delete,
    // while the builder's own role below is.
    signIn(test::anAdmin().role(QStringLiteral("Admin")));
    SupplierInvoicesController c(container);
    runTask(c.load());
    EXPECT_FALSE(c.canDelete());
    // Deletion is refused by the call itself and not only by canDelete(), so a screen that failed
    // to hide its button would still delete nothing.
    EXPECT_NE(refusalOf([&] { runTask(c.deleteInvoice(QStringLiteral("i1"))); }), "(no refusal)");
    EXPECT_FALSE(invoice("i1").isDeleted);

    signIn(test::anAdmin());
    // The controller was built under the other session, so canDelete() must follow the session of
    // the moment.
    EXPECT_TRUE(c.canDelete());
    runTask(c.deleteInvoice(QStringLiteral("i1")));
    // The row can still be read after the deletion: it is marked as deleted, and the list leaves
    // it out.
    EXPECT_TRUE(invoice("i1").isDeleted);
    EXPECT_EQ(numbersOf(c), (QStringList{"GR-7", "SI-200"}));
}

// With a businesses row stored, the heading takes its name and not the session's "Acme Traders",
// which the list test gets when there is no row.
TEST_F(SupplierInvoicesControllerTest, TheViewLoadsTheInvoiceOrNotFound) {
    storeBusiness(QStringLiteral("Acme Holdings"));
    storeThree();
    // 3 x 333.33 = 999.99, the total of i2, so the item agrees with its invoice.
    storeItem(QStringLiteral("it1"), QStringLiteral("i2"), std::nullopt, 3, 333.33);
    SupplierInvoiceViewController view(container, QStringLiteral("i2"));
    runTask(view.load());
    ASSERT_TRUE(view.detail());
    EXPECT_EQ(view.heading(), "Acme Holdings");
    EXPECT_EQ(view.supplierText(), "Acme Supplies");
    EXPECT_EQ(view.detail()->items.size(), 1u);
    EXPECT_EQ(view.remaining(), Money());

    // An unknown id is an outcome of load(), not an exception: loading ends, detail() stays empty
    // and error() holds the words to show.
    SupplierInvoiceViewController missing(container, QStringLiteral("nope"));
    runTask(missing.load());
    EXPECT_FALSE(missing.loading());
    EXPECT_FALSE(missing.detail());
    EXPECT_EQ(missing.error(), purchasing::SupplierInvoiceService::notFound());
}

// Follows one edit from the loaded invoice through the changed texts to save(), then checks each
// row it touches: item, product and invoice.
TEST_F(SupplierInvoicesControllerTest, EditsKeepingDecimalsAndShiftingStock) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
    // Fully paid, with a total that matches its one item below, 5 x 200 = 1000.
    store({.id = "i1", .number = "SI-1", .total = 1000, .paid = 1000});
    storeProduct(QStringLiteral("p1"), 10);
    storeItem(QStringLiteral("it1"), QStringLiteral("i1"), QStringLiteral("p1"), 5, 200, QStringLiteral("Rice"),
              QStringLiteral("2026-03-31"));
    SupplierInvoiceViewController view(container, QStringLiteral("i1"));
    runTask(view.load());
    ASSERT_TRUE(view.detail());

    SupplierInvoiceEditController edit(container, *view.detail(), view.supplierText());
    ASSERT_EQ(edit.items().size(), 1u);
    EXPECT_EQ(edit.items()[0].unitCostText, "200");
    EXPECT_EQ(edit.invoiceDate(), QDate(2026, 3, 1));
    // The outer spaces are there to be trimmed: the edit opened again at the end reads "Acme Ltd".
    edit.supplierName = QStringLiteral("  Acme Ltd ");
    edit.items()[0].quantityText = QStringLiteral("3");
    edit.items()[0].unitCostText = QStringLiteral("2.5");
    edit.pickExpiry(0, QDate(2027, 1, 15));
    // 3 x 2.5 = 7.5, worked out from the field texts before anything is saved.
    EXPECT_EQ(edit.total(), Money::fromReal(7.5));
    runTask(edit.save());
    EXPECT_FALSE(edit.saving());

    const db::SupplierInvoiceItem saved = item("it1");
    EXPECT_EQ(saved.quantity, 3);
    EXPECT_EQ(saved.unitCost, Money::fromReal(2.5));
    EXPECT_EQ(saved.expiryDate, QStringLiteral("2027-01-15"));
    // The quantity went from 5 to 3, so the 2 units no longer received leave the stock: 10 - 2 =
    // 8.
    EXPECT_EQ(product("p1").quantity, 8);
    EXPECT_EQ(invoice("i1").totalAmount, Money::fromReal(7.5));
    // The paid 1000 is brought down to the new total of 7.5, so that no more is paid than the
    // invoice asks, and the status is set to match.
    EXPECT_EQ(invoice("i1").paidAmount, Money::fromReal(7.5));
    EXPECT_EQ(invoice("i1").status, "paid");
    EXPECT_EQ(invoice("i1").invoiceDate, "2026-03-01");  // kept: none was picked

    // Opened again, the unit cost keeps its decimals.
    runTask(view.load());
    SupplierInvoiceEditController again(container, *view.detail(), view.supplierText());
    EXPECT_EQ(again.supplierName, "Acme Ltd");
    EXPECT_EQ(again.items()[0].unitCostText, "2.5");
}

TEST_F(SupplierInvoicesControllerTest, TheEditsQuantitiesAndCostsAreReadByTheSharedReaders) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
    store({.id = "i1", .number = "SI-1", .total = 1000});
    storeItem(QStringLiteral("it1"), QStringLiteral("i1"), std::nullopt, 5, 200);
    SupplierInvoiceViewController view(container, QStringLiteral("i1"));
    runTask(view.load());
    ASSERT_TRUE(view.detail());
    SupplierInvoiceEditController edit(container, *view.detail(), view.supplierText());
    // A reference, so that the texts set below reach the edit's own item and show in edit.total()
    // and edit.fieldsRead().
    auto& item = edit.items()[0];

    item.quantityText = QStringLiteral("0");  // refused, not taken as 1
    EXPECT_EQ(item.quantity().message, QStringLiteral("The quantity must be at least 1"));
    item.quantityText = QStringLiteral("2.5");  // refused, not rounded to 3
    EXPECT_EQ(item.quantity().message, QStringLiteral("Enter a whole number, such as 12"));
    item.quantityText = QStringLiteral("4006381333931");
    EXPECT_EQ(item.quantity().message, quantityTooLargeMessage());
    // A field that cannot be read leaves no total at all, for its line and for the whole invoice,
    // rather than a sum that skips the line.
    EXPECT_EQ(item.total(), std::nullopt);
    EXPECT_EQ(edit.total(), std::nullopt);
    EXPECT_FALSE(edit.fieldsRead());

    item.quantityText = QStringLiteral("999999");
    item.unitCostText = QStringLiteral("999,999,999,999");
    EXPECT_EQ(item.unitCost().message, amountTooLargeMessage());
    item.quantityText = QStringLiteral("4");
    item.unitCostText = QStringLiteral("1,250.5");
    EXPECT_TRUE(edit.fieldsRead());
    // 4 x 1,250.5 = 5002; the earlier refusals leave no trace once both texts can be read.
    EXPECT_EQ(edit.total(), Money::fromWhole(5002));
}

// Each case spoils one field and leaves the others valid, so the message points to that field.
// Texts of spaces count as missing and give the required message; costs that are negative or
// cannot be read give the refused one.
TEST_F(SupplierInvoicesControllerTest, RefusesAnIncompleteEditOrARefusedFieldWritingNothing) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
    store({.id = "i1", .number = "SI-1", .total = 1000});
    storeItem(QStringLiteral("it1"), QStringLiteral("i1"), std::nullopt, 5, 200);
    SupplierInvoiceViewController view(container, QStringLiteral("i1"));
    runTask(view.load());
    ASSERT_TRUE(view.detail());

    const struct {
        const char* supplier;
        const char* number;
        const char* description;
        const char* unitCost;
        QString refusal;
    } cases[] = {
        {" ", "SI-1", "Rice", "200", purchasing::SupplierInvoiceService::requiredMessage()},
        {"Acme", "", "Rice", "200", purchasing::SupplierInvoiceService::requiredMessage()},
        {"Acme", "SI-1", "  ", "200", purchasing::SupplierInvoiceService::requiredMessage()},
        {"Acme", "SI-1", "Rice", "-3", SupplierInvoiceEditController::refusedMessage()},
        {"Acme", "SI-1", "Rice", "1e309", SupplierInvoiceEditController::refusedMessage()},
        {"Acme", "SI-1", "Rice", "4006381333931", SupplierInvoiceEditController::refusedMessage()},
    };
    for (const auto& k : cases) {
        // A fresh edit for each case, built from the detail loaded once, so that no text from the
        // case before carries over.
        SupplierInvoiceEditController edit(container, *view.detail(), view.supplierText());
        edit.supplierName = QString::fromLatin1(k.supplier);
        edit.invoiceNumber = QString::fromLatin1(k.number);
        edit.items()[0].description = QString::fromLatin1(k.description);
        edit.items()[0].unitCostText = QString::fromLatin1(k.unitCost);
        EXPECT_EQ(refusalOf([&] { runTask(edit.save()); }), k.refusal.toStdString()) << k.unitCost;
        EXPECT_FALSE(edit.saving());
    }
    // Still the stored 5 x 200 = 1000: none of the refused costs reached the invoice or its item.
    EXPECT_EQ(invoice("i1").totalAmount, Money::fromWhole(1000));
    EXPECT_EQ(item("it1").unitCost, Money::fromWhole(200));
}

}  // namespace
}  // namespace vx
