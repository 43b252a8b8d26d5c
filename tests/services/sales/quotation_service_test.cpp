// Quotations over a real database file: the save with its queue rows in one
// transaction and every refusal leaving nothing behind; the load within the
// session's business; the status change behind "sales.edit"; the deletion by
// an administrator; and the list that follows its table.
#include "services/sales/quotation_service.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/sync/sync_payload.h"

#include "sales_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vx {
namespace {

using sales::QuotationDetail;
using sales::QuotationLineInput;
using sales::QuotationListPage;
using sales::QuotationRequest;
using sales::QuotationService;
using sales::SavedQuotation;
using test::runTask;
using json = nlohmann::ordered_json;

// The moment given to the save. Its 250 milliseconds go into the quotation number, so the number
// is compared with this time and not with the stored one.
const QDateTime kQuoteTime(QDate(2026, 3, 11), QTime(9, 30, 15, 250), Qt::UTC);
// kQuoteTime as the row holds it, cut to whole seconds.
const QDateTime kQuoteStored(QDate(2026, 3, 11), QTime(9, 30, 15), Qt::UTC);
// The time given to status changes and deletions. It lies on the next day, so an updated_at equal
// to it can only come from the later action and not from the save.
const QDateTime kLaterTime(QDate(2026, 3, 12), QTime(14, 0), Qt::UTC);

// The price is given as decimal text, so 2500.5 reaches Money without passing through a
// floating-point number.
QuotationLineInput aQuoteLine(const QString& productId, const QString& description, qint64 quantity,
                              const char* price) {
    return QuotationLineInput{.productId = productId, .description = description, .quantity = quantity,
                              .unitPrice = Money::fromText(QString::fromLatin1(price))};
}

// Stores one customer and no products of its own, since a quotation moves no stock. Rows come
// either from save(), which goes through the service and fills the queue, or from
// storeQuotation(), which writes the table alone. Tests that count queue rows depend on that
// difference.
class QuotationServiceTest : public test::SalesFixture {
protected:
    void SetUp() override {
        SalesFixture::SetUp();
        storeCustomer({.id = "c1", .name = "Ann", .phone = QStringLiteral("0700 111222")});
    }

    // Widget 3 x 1000, a line without a product but with a price, Gadget 2 x
    // 2500.5 and Widget again 1 x 1000.
    static QuotationRequest request(qint64 discount) {
        QuotationRequest r;
        r.customerId = QStringLiteral("c1");
        r.issueDate = QDate(2026, 3, 11);
        r.validUntil = QDate(2026, 4, 10);
        r.discount = Money::fromWhole(discount);
        // The lines with a product give 3000 + 5001 + 1000 = 9001. The typed-only line would add 5
        // x 700 = 3500, so counting it would show at once in the total.
        r.lines = {aQuoteLine("p1", "Widget", 3, "1000"),
                   QuotationLineInput{.description = "typed only", .quantity = 5, .unitPrice = Money::fromWhole(700)},
                   aQuoteLine("p2", "Gadget", 2, "2500.5"), aQuoteLine("p1", "Widget", 1, "1000")};
        r.now = kQuoteTime;
        return r;
    }
    // This and the three helpers below build a service for each call, so one call can affect the
    // next only through the container and the database.
    SavedQuotation save(QuotationRequest r) { return runTask(QuotationService(container).save(std::move(r))); }
    QuotationDetail load(const QString& id) { return runTask(QuotationService(container).load(id)); }
    // Works at kLaterTime, which tests then look for in updated_at and in the payload.
    void setStatus(const QString& id, const QString& status) {
        runTask(QuotationService(container).updateStatus(id, status, kLaterTime));
    }
    void remove(const QString& id) { runTask(QuotationService(container).deleteQuotation(id, kLaterTime)); }

    // Writes the row past the service, so it needs no session or permission and queues nothing.
    // The day sets both the creation time and the total, so day 3 gives 300. The status is left to
    // its default, which the tests read back as "draft".
    void storeQuotation(const QString& id, int day, const QString& business = QStringLiteral("b1"),
                        bool deleted = false) {
        db::QuotationsCompanion o;
        o.customerId = std::optional<QString>(QStringLiteral("c1"));
        o.isDeleted = deleted;
        o.createdAt = QDateTime(QDate(2026, 2, day), QTime(8, 0), Qt::UTC);
        o.totalAmount = Money::fromWhole(day * 100);
        runTask(db->insert(db->quotations(), db::QuotationsCompanion::insert(id, business, QStringLiteral("QUO-") + id,
                                                                             QStringLiteral("2026-02-01"), o)));
    }
    // Finds the row by id alone, so tests can also inspect a deleted quotation or one of another
    // business, which load() refuses.
    db::Quotation quotation(const QString& id) {
        db::Query q;
        q.where = db->quotations().id().equals(id);
        return runTask(db->getSingle(db->quotations(), q));
    }
    // Gives the permission to user u1 directly. The row id is made from the key, so granting the
    // same key again needs the earlier row removed first.
    void grant(const QString& key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"), key)));
    }
    // Turns a call into text that can be compared: the message of the refusal, or a marker when
    // the call went through. Only the project's Exception is caught; another type leaves this
    // function and fails the test by itself.
    std::string messageOfCall(const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        // Tests compare with this exact text when they expect success, so it must change together
        // with them.
        return "(no refusal)";
    }
};

// --- The save ---------------------------------------------------------------------

TEST_F(QuotationServiceTest, StoresTheQuotationAndItsKeptLinesWithTheirQueueRows) {
    // Kept lines: 3000 + 5001 + 1000 = 9001; the line without a product counts
    // nowhere; less 1001 is 8000.
    const SavedQuotation saved = save(request(1001));
    EXPECT_EQ(saved.quotationNumber, "QUO-" + QString::number(kQuoteTime.toMSecsSinceEpoch()));
    EXPECT_EQ(saved.total, Money::fromWhole(8000));
    // Stops the test on another count, since the ids are used by index below.
    ASSERT_EQ(saved.itemIds.size(), 3u);

    const db::Quotation stored = quotation(saved.quotationId);
    EXPECT_EQ(stored.businessId, "b1");
    EXPECT_EQ(stored.customerId, QString("c1"));
    EXPECT_EQ(stored.quotationNumber, saved.quotationNumber);
    EXPECT_EQ(stored.issueDate, "2026-03-11");
    EXPECT_EQ(stored.validUntil, QString("2026-04-10"));
    // The row keeps the total after the discount, 9001 - 1001 = 8000. An invoice stores its sum,
    // discount and grand total separately; here neither the row checks nor the payload keys have a
    // separate discount.
    EXPECT_EQ(stored.totalAmount, Money::fromWhole(8000));
    EXPECT_EQ(stored.status, "draft");
    EXPECT_EQ(stored.createdAt, kQuoteStored);
    EXPECT_EQ(stored.updatedAt, kQuoteStored);
    EXPECT_FALSE(stored.isDeleted);
    EXPECT_FALSE(stored.notes.has_value());

    // Two lines of the same product stay two items.
    const auto items = runTask(db->select(db->quotationItems()));
    ASSERT_EQ(items.size(), 3u);
    // Totals are given in units of a ten-thousandth, so Gadget's 2 x 2500.5 = 5001 is written as
    // 50010000. The entries follow the order of the request with the product-less line left out.
    const struct {
        const char* product;
        qint64 quantity;
        qint64 totalUnits;
    } expectedItems[] = {{"p1", 3, 3000 * Money::kUnitsPerWhole},
                         {"p2", 2, 50010000},
                         {"p1", 1, 1000 * Money::kUnitsPerWhole}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        db::Query byId;
        // Read by the returned id, because the select above asks for no order. This also shows
        // that the ids were returned in the order of the lines.
        byId.where = db->quotationItems().id().equals(saved.itemIds[i]);
        const db::QuotationItem item = runTask(db->getSingle(db->quotationItems(), byId));
        EXPECT_EQ(item.quotationId, saved.quotationId);
        EXPECT_EQ(item.productId, QString(expectedItems[i].product));
        EXPECT_EQ(item.quantity, expectedItems[i].quantity);
        EXPECT_EQ(item.total, Money::fromUnits(expectedItems[i].totalUnits));
    }

    const auto queued = queueRows();
    // The quotation and its three items. Unlike an invoice, it queues nothing for products,
    // customers or transactions, so a quotation changes neither stock nor debt.
    ASSERT_EQ(queued.size(), 4u);
    const json head = json::parse(queued[0].payload.toStdString());
    EXPECT_EQ(queued[0].actionType, "create");
    EXPECT_EQ(queued[0].tableRef, "quotations");
    EXPECT_EQ(queued[0].recordId, saved.quotationId);
    // The keys are compared in the order they were written, so a new payload field has to be added
    // here in its place.
    EXPECT_EQ(test::payloadKeysOf(head), (std::vector<std::string>{"id", "business_id", "quotation_number", "customer_id",
                                                            "issue_date", "valid_until", "total_amount", "status"}));
    EXPECT_EQ(head["valid_until"], "2026-04-10");
    EXPECT_EQ(head["total_amount"], 8000.0);
    EXPECT_EQ(head["status"], "draft");
    // Row 0 is the quotation itself, so item i - 1 belongs to queue row i.
    for (std::size_t i = 1; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i].actionType, "create");
        EXPECT_EQ(queued[i].tableRef, "quotation_items");
        EXPECT_EQ(queued[i].recordId, saved.itemIds[i - 1]);
        EXPECT_EQ(queued[i].businessId, "b1");
        EXPECT_EQ(queued[i].userId, "u1");
        const json payload = json::parse(queued[i].payload.toStdString());
        EXPECT_EQ(test::payloadKeysOf(payload), (std::vector<std::string>{"id", "quotation_id", "product_id", "description",
                                                                   "quantity", "unit_price", "total"}));
        EXPECT_EQ(payload["id"], saved.itemIds[i - 1].toStdString());
        // The types are checked apart from the values because the JSON library treats 1000 and
        // 1000.0 as equal. The quantity must be written as an integer and the price as a
        // floating-point number, even when the price is whole.
        EXPECT_TRUE(payload["quantity"].is_number_integer());
        EXPECT_TRUE(payload["unit_price"].is_number_float());
    }
    EXPECT_EQ(json::parse(queued[1].payload.toStdString())["unit_price"], 1000.0);
}

TEST(QuotationTotal, IsTheKeptLinesLessTheDiscountNeverBelowZero) {
    // 2 x 150.25 + 99.5 = 400. A discount of exactly 400 gives 0, and one of 1000 gives 0 as well
    // instead of -600.
    const std::vector<QuotationLineInput> lines = {aQuoteLine("p1", "A", 2, "150.25"), aQuoteLine("p2", "B", 1, "99.5")};
    const struct {
        double discount;
        const char* total;
    } cases[] = {{0, "400"}, {0.5, "399.5"}, {400, "0"}, {1000, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discount);
        EXPECT_EQ(sales::quotationTotal(lines, Money::fromReal(c.discount)), Money::fromText(QString::fromUtf8(c.total)));
    }
}

TEST_F(QuotationServiceTest, WithoutAValidUntilDateTheRowAndPayloadCarryNull) {
    QuotationRequest r = request(0);
    // The payload still has to name the field, with null as its value.
    r.validUntil.reset();
    const SavedQuotation saved = save(std::move(r));
    EXPECT_FALSE(quotation(saved.quotationId).validUntil.has_value());
    const json head = json::parse(queueRows()[0].payload.toStdString());
    EXPECT_TRUE(head["valid_until"].is_null());
}

// One way of spoiling a save. A null entry leaves the database or the request as it is, and the
// change is a plain function pointer, so its lambdas cannot capture anything.
struct QuotationRefusal {
    const char* label;
    const char* before;  // SQL run before the save, or none
    void (*change)(QuotationRequest&);
    const char* message;
};

// Lets GoogleTest print the label of a failing case instead of the bytes of the struct. It is
// found through the struct's namespace and has to stay there.
void PrintTo(const QuotationRefusal& c, std::ostream* os) { *os << c.label; }

class QuotationRefusalTest : public QuotationServiceTest, public ::testing::WithParamInterface<QuotationRefusal> {
protected:
    // Used to set up a trigger before the save; it bypasses the service and its queue.
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }
};

TEST_P(QuotationRefusalTest, RefusesAndStoresNothing) {
    const QuotationRefusal& c = GetParam();
    if (c.before) execute(QString::fromUtf8(c.before));
    QuotationRequest r = request(0);
    if (c.change) c.change(r);
    // A save that goes through yields the "(no refusal)" marker, which matches none of the
    // expected messages, so a missing refusal fails here too. The lambda moves the request away,
    // so it can be called only once.
    EXPECT_EQ(messageOfCall([&] { save(std::move(r)); }), c.message);
    EXPECT_TRUE(runTask(db->select(db->quotations())).empty());
    EXPECT_TRUE(runTask(db->select(db->quotationItems())).empty());
    EXPECT_TRUE(queueRows().empty());
}

// One unit (a ten-thousandth) past the largest amount a person may type.
const Money kQuotePastTheLargestAmount = Money::fromUnits(kMaxEnteredAmount.units() + 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotationRefusalTest,
    ::testing::Values(
        // The customer is checked first, also when no line has a product.
        QuotationRefusal{"NoCustomerAndNoProduct", nullptr,
                         [](QuotationRequest& r) {
                             r.customerId.reset();
                             r.lines = {QuotationLineInput{}};
                         },
                         "Select a customer"},
        QuotationRefusal{"EmptyCustomer", nullptr, [](QuotationRequest& r) { r.customerId = QString(); },
                         "Select a customer"},
        QuotationRefusal{"OnlyTheEmptyLine", nullptr, [](QuotationRequest& r) { r.lines = {QuotationLineInput{}}; },
                         "Add at least one product"},
        QuotationRefusal{"EmptyProductId", nullptr,
                         [](QuotationRequest& r) { r.lines = {aQuoteLine("", "typed", 1, "5")}; },
                         "Add at least one product"},
        QuotationRefusal{"ZeroQuantity", nullptr, [](QuotationRequest& r) { r.lines[2].quantity = 0; },
                         "Quantity must be at least 1"},
        QuotationRefusal{"NegativeQuantity", nullptr, [](QuotationRequest& r) { r.lines[0].quantity = -1; },
                         "Quantity must be at least 1"},
        QuotationRefusal{"NegativePrice", nullptr,
                         [](QuotationRequest& r) { r.lines[2].unitPrice = Money::fromCents(-1); },
                         "The price of Gadget must be a finite amount of 0 or more"},
        QuotationRefusal{"PriceAboveTheLargestAmount", nullptr,
                         [](QuotationRequest& r) { r.lines[0].unitPrice = kQuotePastTheLargestAmount; },
                         "The price of Widget must be a finite amount of 0 or more"},
        QuotationRefusal{"NegativeDiscount", nullptr, [](QuotationRequest& r) { r.discount = Money::fromWhole(-1); },
                         "The discount must be a finite amount of 0 or more"},
        QuotationRefusal{"DiscountAboveTheLargestAmount", nullptr,
                         [](QuotationRequest& r) { r.discount = kQuotePastTheLargestAmount; },
                         "The discount must be a finite amount of 0 or more"},
        QuotationRefusal{"AnItemsQueueRowFails",
                         "CREATE TRIGGER refuse_quote_queue BEFORE INSERT ON sync_queue "
                         "WHEN NEW.table_name = 'quotation_items' BEGIN SELECT RAISE(ABORT, 'queue full'); END",
                         nullptr, "queue full"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(QuotationServiceTest, RefusesWithoutASession) {
    signOut();
    // The request is a valid one, so the message can come only from the session check.
    EXPECT_EQ(messageOfCall([&] { save(request(0)); }), "Not logged in. Please log in again.");
    EXPECT_TRUE(runTask(db->select(db->quotations())).empty());
    EXPECT_TRUE(queueRows().empty());
}

// --- The load -------------------------------------------------------------------

TEST_F(QuotationServiceTest, LoadsTheQuotationWithItsItemsAndCustomer) {
    const SavedQuotation saved = save(request(0));
    const QuotationDetail detail = load(saved.quotationId);
    EXPECT_EQ(detail.quotation.quotationNumber, saved.quotationNumber);
    ASSERT_EQ(detail.items.size(), 3u);
    // The second item is Gadget and not the typed-only line, which was second in the request and
    // was not stored.
    EXPECT_EQ(detail.items[1].description, "Gadget");
    ASSERT_TRUE(detail.customer.has_value());
    EXPECT_EQ(detail.customer->name, "Ann");
}

TEST_F(QuotationServiceTest, LoadsNoCustomerWhenTheRowIsMissing) {
    storeQuotation("q1", 3);
    // Removes the customer row itself, while the quotation still carries the id c1. The load must
    // then return the quotation without a customer instead of refusing it.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM customers")); }));
    const QuotationDetail detail = load(QStringLiteral("q1"));
    EXPECT_FALSE(detail.customer.has_value());
    EXPECT_TRUE(detail.items.empty());
}

TEST_F(QuotationServiceTest, TheLoadFindsOnlyTheBusinesssLiveQuotations) {
    storeQuotation("other", 3, QStringLiteral("b2"));
    storeQuotation("gone", 4, QStringLiteral("b1"), true);
    // The three ids fail for different reasons: another business, a deletion mark, no row at all.
    // The message is the same, so the caller does not learn that a foreign quotation exists.
    for (const char* id : {"other", "gone", "missing"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(messageOfCall([&] { load(QString::fromUtf8(id)); }), "Quotation not found");
    }
    signOut();
    // Can be stored while signed out because the helper bypasses the service. The row is live and
    // belongs to b1, so only the missing session keeps it from being found.
    storeQuotation("q1", 5);
    EXPECT_EQ(messageOfCall([&] { load(QStringLiteral("q1")); }), "Quotation not found");
}

// --- The status ------------------------------------------------------------------

TEST_F(QuotationServiceTest, AStatusChangeWritesTheRowAndQueuesItsUpdate) {
    storeQuotation("q1", 3);
    // Walks through the statuses in the order the service lists them, starting from a draft. Each
    // change is accepted, so a new status here does not depend on the previous one.
    for (const QString& status : QuotationService::statuses()) {
        SCOPED_TRACE(status.toStdString());
        setStatus(QStringLiteral("q1"), status);
        EXPECT_EQ(quotation(QStringLiteral("q1")).status, status);
    }
    // The same status again is still written and queued.
    setStatus(QStringLiteral("q1"), QStringLiteral("expired"));
    const db::Quotation row = quotation(QStringLiteral("q1"));
    EXPECT_EQ(row.updatedAt, kLaterTime);
    EXPECT_EQ(row.totalAmount, Money::fromWhole(300));  // nothing else changes

    const auto queued = queueRows();
    // Six rows: one for each of the five statuses and one for the repeated "expired".
    ASSERT_EQ(queued.size(), 6u);
    EXPECT_EQ(queued.back().actionType, "update");
    EXPECT_EQ(queued.back().tableRef, "quotations");
    EXPECT_EQ(queued.back().recordId, "q1");
    const json payload = json::parse(queued.back().payload.toStdString());
    // Only the changed fields travel, with the id and the business. The total and the dates are
    // left out, so the update cannot overwrite them with older values.
    EXPECT_EQ(test::payloadKeysOf(payload), (std::vector<std::string>{"id", "business_id", "status", "updated_at"}));
    EXPECT_EQ(payload["business_id"], "b1");
    EXPECT_EQ(payload["status"], "expired");
    EXPECT_EQ(payload["updated_at"], db::payloadTimeText(kLaterTime).toStdString());
}

TEST_F(QuotationServiceTest, AStatusChangeNeedsSalesEditAndALiveQuotationOfTheBusiness) {
    storeQuotation("q1", 3);
    storeQuotation("other", 4, QStringLiteral("b2"));
    storeQuotation("gone", 5, QStringLiteral("b1"), true);
    // The first two cases differ only in the grant, which shows that an employee needs it. The
    // remaining ones run as an administrator without a grant, so their refusals come from the
    // status or the quotation and not from the permission.
    const struct {
        const char* id;
        const char* status;
        bool employee;
        bool granted;
        const char* message;
    } cases[] = {
        {"q1", "sent", true, false, "You do not have permission to change a quotation's status."},
        {"q1", "sent", true, true, "(no refusal)"},
        {"q1", "approved", false, false, "Unknown quotation status: approved"},
        {"other", "sent", false, false, "Quotation not found"},
        {"gone", "sent", false, false, "Quotation not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + std::string(" ") + c.status);
        // Each case begins without grants. It also lets grant() insert its fixed row id again.
        runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM permission_grants")); }));
        if (c.granted) grant(QStringLiteral("sales.edit"));
        if (c.employee) {
            signIn(test::anEmployee());
        } else {
            signIn(test::anAdmin());
        }
        // Counted anew for each case, as the one accepted change leaves its row in the queue.
        const std::size_t queuedBefore = queueRows().size();
        EXPECT_EQ(messageOfCall([&] { setStatus(QString::fromUtf8(c.id), QString::fromUtf8(c.status)); }), c.message);
        const bool written = std::string(c.message) == "(no refusal)";
        EXPECT_EQ(queueRows().size(), queuedBefore + (written ? 1 : 0));
    }
    // "sent" comes from the second case; the refused "approved" after it did not replace it. The
    // other two rows keep the status they were stored with.
    EXPECT_EQ(quotation(QStringLiteral("q1")).status, "sent");
    EXPECT_EQ(quotation(QStringLiteral("other")).status, "draft");
    EXPECT_EQ(quotation(QStringLiteral("gone")).status, "draft");
}

// --- The deletion ------------------------------------------------------------------

TEST_F(QuotationServiceTest, AnAdministratorMarksTheQuotationDeletedAndItsItemsStay) {
    const SavedQuotation saved = save(request(0));
    remove(saved.quotationId);
    const db::Quotation row = quotation(saved.quotationId);
    EXPECT_TRUE(row.isDeleted);
    EXPECT_EQ(row.updatedAt, kLaterTime);
    // Only the quotation is marked. Its three item rows stay, so code that reads items has to look
    // at the quotation to know they are no longer in use.
    EXPECT_EQ(runTask(db->select(db->quotationItems())).size(), 3u);

    const auto queued = queueRows();
    // Four rows from the save and one for the deletion; the items get no queue rows of their own.
    ASSERT_EQ(queued.size(), 5u);
    const json payload = json::parse(queued.back().payload.toStdString());
    EXPECT_EQ(test::payloadKeysOf(payload), (std::vector<std::string>{"id", "business_id", "is_deleted", "updated_at"}));
    EXPECT_EQ(payload["is_deleted"], true);
    EXPECT_EQ(payload["updated_at"], db::payloadTimeText(kLaterTime).toStdString());

    // A second press leaves it as it is.
    remove(saved.quotationId);
    // Deleting a deleted quotation neither throws nor queues another update, whereas load()
    // answers such a quotation with "Quotation not found".
    EXPECT_EQ(queueRows().size(), 5u);
}

TEST_F(QuotationServiceTest, TheDeletionRefusesOthersAndWritesNothing) {
    storeQuotation("q1", 3);
    storeQuotation("other", 4, QStringLiteral("b2"));
    // The grant that is enough for changing a status is present here, to show that it does not
    // allow a deletion.
    grant(QStringLiteral("sales.edit"));
    // Starts from the administrator's session and changes the role, so the refusal comes from the
    // role.
    signIn(test::anAdmin().role(QStringLiteral("manager")));
    EXPECT_EQ(messageOfCall([&] { remove(QStringLiteral("q1")); }), "Only an administrator can delete a quotation.");
    signIn(test::anAdmin());
    // An administrator is still confined to the session's business.
    EXPECT_EQ(messageOfCall([&] { remove(QStringLiteral("other")); }), "Quotation not found");
    signOut();
    EXPECT_EQ(messageOfCall([&] { remove(QStringLiteral("q1")); }), "Not logged in. Please log in again.");
    EXPECT_FALSE(quotation(QStringLiteral("q1")).isDeleted);
    EXPECT_FALSE(quotation(QStringLiteral("other")).isDeleted);
    // The helpers that prepared this test do not queue anything, so any row here would come from a
    // refused deletion.
    EXPECT_TRUE(queueRows().empty());
}

// --- The list ------------------------------------------------------------------------

TEST_F(QuotationServiceTest, TheListFollowsTheTableNewestFirstWithinTheBusiness) {
    // Stored out of order on days 1, 9 and 5, so insertion order cannot pass for the right one.
    // The foreign row of day 7 and the deleted one of day 8 would both come before "mid" if they
    // were let in.
    storeQuotation("old", 1);
    storeQuotation("new", 9);
    storeQuotation("mid", 5);
    storeQuotation("other", 7, QStringLiteral("b2"));
    storeQuotation("gone", 8, QStringLiteral("b1"), true);

    // Declared before the watch, so it is destroyed after it; the callback holds a reference to
    // this vector.
    std::vector<QuotationListPage> pages;
    const AppSession session = test::anAdmin();
    db::QueryWatch watch = QuotationService::watchList(
        *db, session, 0, 2, [&](QuotationListPage page) { pages.push_back(std::move(page)); }, {});
    // The first page arrives through the callback, so the test waits for it before looking inside.
    ASSERT_TRUE(test::waitUntil([&] { return pages.size() == 1; }));
    ASSERT_EQ(pages[0].quotations.size(), 2u);
    EXPECT_EQ(pages[0].quotations[0].id, "new");
    EXPECT_EQ(pages[0].quotations[1].id, "mid");
    // Two of the three live quotations fit the page, and "old" is the one that remains.
    EXPECT_TRUE(pages[0].more);

    // A quotation saved elsewhere shows without asking again.
    const SavedQuotation saved = save(request(0));
    // Looks at the last page instead of counting them, since one save may lead to more than one
    // notification. The saved quotation dates from March and the stored ones from February, so it
    // comes first.
    ASSERT_TRUE(test::waitUntil([&] { return !pages.empty() && pages.back().quotations[0].id == saved.quotationId; }));
    remove(saved.quotationId);
    // Once deleted, the saved quotation leaves the list and "new" is first again, so the watch
    // follows updates as well as inserts.
    ASSERT_TRUE(test::waitUntil([&] { return pages.back().quotations[0].id == "new"; }));
}

}  // namespace
}  // namespace vx
