// The stored invoices: the list page by page, deletion with the customer's
// balance, the detail's load and the status change, on a real database file.
#include "services/sales/invoice_records.h"

#include "core/utils/exceptions.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/sync/sync_payload.h"
#include "services/auth/permissions.h"
#include "services/sync/sync_notifier.h"

#include "sales_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using sales::InvoiceDetail;
using sales::InvoiceListPage;
using sales::InvoiceRecords;
using test::runTask;
using test::waitUntil;

// Handed in as the time of each change, so the stored updatedAt and the queued text can be
// compared exactly instead of against a running clock.
const QDateTime kChangedAt(QDate(2026, 3, 5), QTime(9, 30), Qt::UTC);

// Returns the keys in the order they stand in the payload text. That works because `json` here is
// ordered_json; plain nlohmann::json would sort them by name, and the expected lists, which begin
// with "id" and then "business_id", would no longer match.
std::vector<std::string> invoicePayloadKeys(const json& payload) {
    std::vector<std::string> keys;
    for (auto it = payload.begin(); it != payload.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Helpers that write rows, read them back and capture refusals for these tests. Each write goes
// through runTask, so it has finished by the time the helper returns and the next line can rely on
// it.
class InvoiceRecordsTest : public test::SalesFixture {
protected:
    // Stores the invoice first and then overwrites createdAt in a separate update, so a test
    // decides the list order through `secs` and not through the order of its calls.
    void storeAt(const QString& id, qint64 secs, std::optional<QString> branch = std::nullopt,
                 const QString& business = QStringLiteral("b1")) {
        storeInvoice({.id = id, .branch = branch, .business = business});
        db::InvoicesCompanion at;
        at.createdAt = QDateTime::fromSecsSinceEpoch(secs);
        runTask(db->update(db->invoices(), db->invoices().id().equals(id), at));
    }
    void storeBranch(const QString& id, const QString& name, const QString& business = QStringLiteral("b1")) {
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, business, name)));
    }
    // Turns the watched list into a single read: subscribes, waits for the first page delivered
    // and returns it, ending the subscription on the way out. It dereferences the current session,
    // so it must be called while signed in.
    InvoiceListPage listOf(qint64 limit, qint64 offset = 0) {
        std::optional<InvoiceListPage> got;
        // The callback writes into `got` by reference, so `got` has to be declared before `watch`:
        // locals are destroyed in reverse, and the watch then ends while its target still exists.
        // An error is swallowed here and shows up as the wait below failing.
        const db::QueryWatch watch = InvoiceRecords::watchList(
            *db, *container.read(sessionProvider).value(), offset, limit, [&](InvoiceListPage p) { got = std::move(p); },
            [](std::exception_ptr) {});
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // After a timeout the test is marked failed and goes on with an empty page.
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(InvoiceListPage{});
    }
    static QStringList idsOf(const InvoiceListPage& page) {
        QStringList ids;
        for (const db::Invoice& i : page.invoices) ids << i.id;
        return ids;
    }
    // Looks the row up by id alone, without filtering on business or deletion, so tests can also
    // inspect deleted invoices and those of another business.
    db::Invoice invoice(const QString& id) {
        db::Query q;
        q.where = db->invoices().id().equals(id);
        return runTask(db->getSingle(db->invoices(), q));
    }
    // Runs the task and gives back the message of the exception it threw. A task that succeeds
    // yields "(done)", which equals none of the expected messages, so an operation that should
    // have been refused fails the comparison. It is a template because loading and changing
    // invoices return different task types.
    template <class T>
    QString refusal(QCoro::Task<T> task) {
        try {
            runTask(std::move(task));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(done)");
    }
    void grant(const QString& key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"), key)));
    }
    // Signs in and waits until the permission keys have a value. They arrive after the sign-in
    // itself, so a check made straight away could run before they are known.
    void signInWithKeys(const AppSession& session) {
        signIn(session);
        ASSERT_TRUE(waitUntil([&] { return container.read(currentPermissionKeysProvider).state().hasValue(); }));
    }
};

// The deleted and the foreign invoice get the latest times, 4000 and 5000, so either would head
// the list if it were not filtered out. Of the branches, "br-x" belongs to another business and
// "br-2" has no row at all, so only "br-1" may appear among the names.
TEST_F(InvoiceRecordsTest, TheListHoldsTheBusinessesLiveInvoicesNewestFirstPageByPageWithItsBranchNames) {
    storeBranch("br-1", "Kampala");
    storeBranch("br-x", "Elsewhere", "b2");
    storeAt("old", 1000, QString("br-1"));
    storeAt("mid", 2000);
    storeAt("new", 3000, QString("br-2"));
    storeAt("gone", 4000);
    storeAt("theirs", 5000, std::nullopt, "b2");
    db::InvoicesCompanion deleted;
    deleted.isDeleted = true;
    runTask(db->update(db->invoices(), db->invoices().id().equals(QStringLiteral("gone")), deleted));

    const InvoiceListPage all = listOf(10);
    EXPECT_EQ(idsOf(all), (QStringList{"new", "mid", "old"}));
    EXPECT_FALSE(all.more);
    EXPECT_EQ(all.branchNames, (std::map<QString, QString>{{"br-1", "Kampala"}}));

    // Three live invoices with a limit of 2: one row remains past this page, so `more` is true.
    // Offset 2 then yields the single last row and `more` turns false.
    const InvoiceListPage first = listOf(2);
    EXPECT_EQ(idsOf(first), (QStringList{"new", "mid"}));
    EXPECT_TRUE(first.more);
    // The next page is its own read, after the rows of the first.
    const InvoiceListPage second = listOf(2, 2);
    EXPECT_EQ(idsOf(second), (QStringList{"old"}));
    EXPECT_FALSE(second.more);
    InvoiceListPage both = first;
    // Appending adds the rows and also takes over the later page's `more`: the first page had
    // true, the joined one ends with false. The explicit copy is needed because `second` is const
    // and append is given a temporary.
    both.append(InvoiceListPage(second));
    EXPECT_EQ(idsOf(both), (QStringList{"new", "mid", "old"}));
    EXPECT_FALSE(both.more);

    // Three outcomes: no branch id reads as the main branch, an id found in the map gives its
    // name, and an id without an entry is called unknown. Only branchId varies; the rest of the
    // row is reused.
    struct Case {
        std::optional<QString> branch;
        QString text;
    } cases[] = {{std::nullopt, "Main Branch"}, {QString("br-1"), "Kampala"}, {QString("br-2"), "Unknown branch"}};
    for (const Case& c : cases) {
        db::Invoice row = all.invoices.front();
        row.branchId = c.branch;
        EXPECT_EQ(sales::invoiceBranchText(row, all.branchNames), c.text);
    }
}

// The server may send an invoice whose totals Money cannot hold: it lists,
// its total beyond range ("—"), on whichever page it falls; the others list
// with theirs.
TEST_F(InvoiceRecordsTest, AnInvoiceWhoseTotalMoneyCannotHoldListsBeyondRange) {
    storeAt("small", 1000);
    storeAt("big", 2000);
    storeAt("mid", 3000);
    // Written as raw SQL because these figures do not fit the Money type that the usual helpers
    // take.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 1e16, total_amount = 1e20 WHERE id = 'big'"));
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 25.5 WHERE id = 'mid'"));
    }));
    const InvoiceListPage all = listOf(10);
    ASSERT_EQ(idsOf(all), (QStringList{"mid", "big", "small"}));
    EXPECT_EQ(all.totals.of(all.invoices[0]), Money::fromText(u"25.5"));
    EXPECT_EQ(all.totals.of(all.invoices[1]), kit::MoneyFigure::beyondRange());
    // "small" was stored without a total, so it shows a plain zero, which must stay distinct from
    // the beyond-range figure.
    EXPECT_EQ(all.totals.of(all.invoices[2]), Money());

    // Page by page, joined as the list joins them.
    InvoiceListPage joined = listOf(1);
    // With a limit of 1 the loop reads offsets 1 and 2 and stops when the third page reports no
    // more. "big" thus lands on a page of its own, and its out-of-range mark has to survive the
    // joining. The loop ends only because append updates `more`.
    for (qint64 offset = 1; joined.more; ++offset) joined.append(listOf(1, offset));
    ASSERT_EQ(idsOf(joined), idsOf(all));
    for (const db::Invoice& invoice : joined.invoices)
        EXPECT_EQ(joined.totals.of(invoice), all.totals.of(invoice)) << invoice.id.toStdString();
}

TEST_F(InvoiceRecordsTest, StatusColoursOfTheListAndTheDetail) {
    // Values are ARGB and rgba() compares the alpha too. Draft, cancelled and unrecognised
    // statuses share a fallback that differs by place: white at 0xCC alpha (204 of 255, 80%) in
    // the list, an opaque grey-blue in the detail.
    struct Case {
        QString status;
        QRgb list;
        QRgb detail;
    } cases[] = {{"paid", 0xFF22C55E, 0xFF22C55E},    {"sent", 0xFF3B82F6, 0xFF3B82F6},
                 {"overdue", 0xFFEF4444, 0xFFEF4444}, {"draft", 0xCCFFFFFF, 0xFF94A3B8},
                 {"cancelled", 0xCCFFFFFF, 0xFF94A3B8}, {"odd", 0xCCFFFFFF, 0xFF94A3B8}};
    for (const Case& c : cases) {
        EXPECT_EQ(sales::invoiceListStatusColor(c.status).rgba(), c.list) << c.status.toStdString();
        EXPECT_EQ(sales::invoiceDetailStatusColor(c.status).rgba(), c.detail) << c.status.toStdString();
    }
}

// The opening balance agrees with the rows: 10000 + 5000 asked less 3000 received is 12000. The
// session's branch is set because "i1" has none of its own and the queued payload must still name
// one.
TEST_F(InvoiceRecordsTest, DeletingMarksTheInvoiceQueuesItAndRecomputesTheCustomersBalanceInOneGo) {
    signIn(test::anAdmin().branch(QStringLiteral("br-9")));
    storeCustomer({.id = "c1", .balance = 12000});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 10000});
    storeInvoice({.id = "i2", .customer = QString("c1"), .grandTotal = 5000});
    storeMoney({.id = "t1", .customer = QString("c1"), .amount = 3000, .invoice = QString("i1")});

    runTask(InvoiceRecords(container).deleteInvoice(QStringLiteral("i1"), kChangedAt));

    const db::Invoice row = invoice("i1");
    EXPECT_TRUE(row.isDeleted);
    EXPECT_EQ(row.updatedAt, kChangedAt);
    // 5000 still asked, 3000 received: the payment stays and counts.
    EXPECT_EQ(customer("c1").balance, Money::fromWhole(2000));
    EXPECT_EQ(runTask(db->select(db->transactions())).size(), 1u);

    const auto queued = queueRows();
    // One deletion queues two records, the invoice first and then the customer whose balance
    // changed with it.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].tableRef, "invoices");
    EXPECT_EQ(queued[0].actionType, "update");
    EXPECT_EQ(queued[0].recordId, "i1");
    const json payload = json::parse(queued[0].payload.toStdString());
    // Besides the identifying ids, the payload carries only the columns the deletion changed, not
    // the whole invoice.
    EXPECT_EQ(invoicePayloadKeys(payload), (std::vector<std::string>{"id", "business_id", "branch_id", "is_deleted", "updated_at"}));
    EXPECT_EQ(payload["branch_id"], "br-9");  // raised without a branch: the session's
    EXPECT_EQ(payload["is_deleted"], true);
    EXPECT_EQ(payload["updated_at"], db::payloadTimeText(kChangedAt).toStdString());
    EXPECT_EQ(queued[1].tableRef, "customers");

    // A second delete finds it deleted already and writes nothing more.
    runTask(InvoiceRecords(container).deleteInvoice(QStringLiteral("i1"), kChangedAt.addSecs(60)));
    EXPECT_EQ(queueRows().size(), 2u);
    // The second call passed a time 60 seconds later, so a repeated write would be visible here.
    EXPECT_EQ(invoice("i1").updatedAt, kChangedAt);
}

// An invoice of another business gets the same answer as one that does not exist. The session is
// then weakened step by step, first to a manager and then to none, and "mine" can be reused
// because each refusal leaves it untouched.
TEST_F(InvoiceRecordsTest, DeletionRefusalsStoreNothing) {
    storeInvoice({.id = "theirs", .business = "b2"});
    storeInvoice({.id = "mine"});
    EXPECT_EQ(refusal(InvoiceRecords(container).deleteInvoice("missing", kChangedAt)), "Invoice not found");
    EXPECT_EQ(refusal(InvoiceRecords(container).deleteInvoice("theirs", kChangedAt)), "Invoice not found");
    signIn(test::anAdmin().role("manager"));
    EXPECT_EQ(refusal(InvoiceRecords(container).deleteInvoice("mine", kChangedAt)),
              "Only an administrator can delete an invoice.");
    signOut();
    EXPECT_EQ(refusal(InvoiceRecords(container).deleteInvoice("mine", kChangedAt)),
              "Not logged in. Please log in again.");
    EXPECT_FALSE(invoice("mine").isDeleted);
    EXPECT_FALSE(invoice("theirs").isDeleted);
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(InvoiceRecordsTest, TheDetailLoadsItsLinesCustomerBranchAndCashierWithinTheBusiness) {
    storeBranch("br-1", "Kampala");
    storeCustomer({.id = "c1", .name = "Ann", .deleted = true});
    // A user is linked to the invoice below through a separate update of userId, which is what
    // makes the detail's cashier appear.
    runTask(db->insert(db->users(), db::UsersCompanion::insert("u7", "b1", "Joe", "joe@acme.test", "hash")));
    storeInvoice({.id = "i1", .customer = QString("c1"), .branch = QString("br-1")});
    db::InvoicesCompanion cashier;
    cashier.userId = QStringLiteral("u7");
    runTask(db->update(db->invoices(), db->invoices().id().equals(QStringLiteral("i1")), cashier));
    // Stored with "l2" before "l1", so an order by id would be told apart from the order of
    // storing.
    for (const char* line : {"l2", "l1"})
        runTask(db->insert(db->invoiceItems(), db::InvoiceItemsCompanion::insert(line, "i1", QString(line) + " goods")));
    storeInvoice({.id = "bare"});

    const InvoiceDetail d = runTask(InvoiceRecords(container).load("i1"));
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].id, "l2");  // as stored
    ASSERT_TRUE(d.customer);
    EXPECT_EQ(d.customer->name, "Ann");  // a deleted customer still shows
    ASSERT_TRUE(d.branch);
    EXPECT_EQ(d.branch->name, "Kampala");
    ASSERT_TRUE(d.user);
    EXPECT_EQ(d.user->name, "Joe");

    const InvoiceDetail bare = runTask(InvoiceRecords(container).load("bare"));
    EXPECT_TRUE(bare.items.empty());
    // Missing links are left empty instead of making the load fail; the check fails if even one of
    // the three is set.
    EXPECT_FALSE(bare.customer || bare.branch || bare.user);
}

// Signed out, loading even an own, live invoice answers "Invoice not found", unlike deletion,
// which says that nobody is logged in.
TEST_F(InvoiceRecordsTest, TheDetailOfAMissingDeletedOrForeignInvoiceIsNotFound) {
    storeInvoice({.id = "gone", .deleted = true});
    storeInvoice({.id = "theirs", .business = "b2"});
    storeInvoice({.id = "mine"});
    for (const char* id : {"missing", "gone", "theirs"})
        EXPECT_EQ(refusal(InvoiceRecords(container).load(QString::fromLatin1(id))), "Invoice not found") << id;
    signOut();
    EXPECT_EQ(refusal(InvoiceRecords(container).load(QStringLiteral("mine"))), "Invoice not found");
}

TEST_F(InvoiceRecordsTest, ChangingTheStatusWritesItWithTheTimeAndQueuesItAndNothingElse) {
    storeCustomer({.id = "c1", .balance = 700});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 700, .status = "sent",
                  .branch = QString("br-1")});
    // "paid" comes twice to cover saving an unchanged status, and "draft" shows that a paid
    // invoice may go back.
    for (const char* status : {"paid", "paid", "draft"}) {
        runTask(InvoiceRecords(container).changeStatus("i1", status, kChangedAt));
        EXPECT_EQ(invoice("i1").status, status);
    }
    EXPECT_EQ(invoice("i1").updatedAt, kChangedAt);
    // Marking an invoice paid records no payment: there is still no transaction, and the customer
    // owes the same 700.
    EXPECT_TRUE(runTask(db->select(db->transactions())).empty());
    EXPECT_EQ(customer("c1").balance, Money::fromWhole(700));

    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 3u);  // saving the same status again still queues
    // Index 1 is the repeated "paid", so the save that changed nothing is shown to queue a full
    // payload too. Its branch is the invoice's own.
    const json payload = json::parse(queued[1].payload.toStdString());
    EXPECT_EQ(invoicePayloadKeys(payload), (std::vector<std::string>{"id", "business_id", "branch_id", "status", "updated_at"}));
    EXPECT_EQ(payload["branch_id"], "br-1");
    EXPECT_EQ(payload["status"], "paid");
}

// Covers the refusals by invoice, by status and by permission. "mine" is live and in the business,
// so in the last case only the unknown status "closed" can be the cause, and the message repeats
// it.
TEST_F(InvoiceRecordsTest, StatusChangeRefusalsStoreNothing) {
    storeInvoice({.id = "gone", .deleted = true});
    storeInvoice({.id = "theirs", .business = "b2"});
    storeInvoice({.id = "mine"});
    struct Case {
        QString id;
        QString status;
        QString message;
    } cases[] = {{"missing", "paid", "Invoice not found"},
                 {"gone", "paid", "Invoice not found"},
                 {"theirs", "paid", "Invoice not found"},
                 {"mine", "closed", "Unknown invoice status: closed"}};
    for (const Case& c : cases)
        EXPECT_EQ(refusal(InvoiceRecords(container).changeStatus(c.id, c.status, kChangedAt)), c.message)
            << c.id.toStdString();

    // A manager holding every key but "sales.edit" is refused; the key lets one through.
    signInWithKeys(test::anAdmin().role("manager"));
    EXPECT_FALSE(InvoiceRecords(container).canChangeStatus());
    EXPECT_EQ(refusal(InvoiceRecords(container).changeStatus("mine", "paid", kChangedAt)),
              "You do not have permission to change an invoice's status.");
    EXPECT_EQ(invoice("mine").status, "sent");
    // Has to be checked before the permitted change below, which is expected to write.
    EXPECT_TRUE(queueRows().empty());
    // The key is granted between two sessions' loads of the permissions: signing out and in again
    // makes the manager start with the new grant.
    grant(QStringLiteral("sales.edit"));
    signOut();
    signInWithKeys(test::anAdmin().role("manager"));
    // Waits for the answer itself, since signInWithKeys only proves that some set of keys has
    // loaded, not that it already includes the new one.
    ASSERT_TRUE(waitUntil([&] { return InvoiceRecords(container).canChangeStatus(); }));
    runTask(InvoiceRecords(container).changeStatus("mine", "paid", kChangedAt));
    EXPECT_EQ(invoice("mine").status, "paid");
}

}  // namespace
}  // namespace vx
