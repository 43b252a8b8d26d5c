// Writing downloaded answers into a real database file: the answer's shape,
// the per-table mappings, the failures that stop one table only, and the
// removal of users.
#include "services/sync/sync_download.h"

#include "data/sync/sent_changes.h"

#include "data/local/tables/categories_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/deposits_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_tables.h"
#include "data/local/tables/transactions_table.h"
#include "database_test.h"

#include <QDateTime>

#include <atomic>
#include <sstream>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using test::runTask;

json parse(const char* text) { return json::parse(text); }

// Collects the warnings written while it lives.
class WarningLog {
public:
    WarningLog() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type == QtWarningMsg) lines() << msg;
        });
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler previous_;
};

// How an answer reaches the tables: decoded whole, or read as a stream of its bytes.
enum class Path { decoded, streamed };

void PrintTo(Path path, std::ostream* os) { *os << (path == Path::decoded ? "decoded" : "streamed"); }

class SyncDownloadTest : public test::DatabaseTest, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    // Writes the tables object in one transaction, as the engine does; when
    // streamed, as the answer {"data": {"tables": ..., "active_user_ids": ...}}.
    // A full one replaces the business's rows, as a full resynchronisation.
    enum class Kind { incremental, full };
    DownloadOutcome download(const json& tablesObject, const QSet<QString>& activeUserIds = {},
                             const QString& businessId = QStringLiteral("b1"), Kind kind = Kind::incremental) {
        const db::SchemaTables* tables = db.get();
        const bool full = kind == Kind::full;
        if (GetParam() == Path::streamed) {
            json data = json::object();
            data["tables"] = tablesObject;
            if (!activeUserIds.isEmpty()) {
                data["active_user_ids"] = json::array();
                for (const QString& id : activeUserIds) data["active_user_ids"].push_back(id.toStdString());
            }
            const std::string bytes = json{{"success", true}, {"data", data}}.dump();
            return runTask(db->transaction([tables, bytes, businessId, full, now = now, sent = sent, recent = recent,
                                            fromTheFile = sentFromTheFile](db::Executor& ex) {
                std::istringstream answer(bytes);
                db::DownloadRun run(now);
                giveSent(ex, run, sent, recent, fromTheFile);
                if (full) run.startReplacing(ex, businessId);
                DownloadOutcome outcome = applyDownloadStream(ex, *tables, run, answer, businessId);
                if (full) run.finishReplacing(ex);
                return outcome;
            }));
        }
        return runTask(
            db->transaction([tables, tablesObject, activeUserIds, businessId, full, now = now, sent = sent,
                             recent = recent, fromTheFile = sentFromTheFile](db::Executor& ex) {
                db::DownloadRun run(now);
                giveSent(ex, run, sent, recent, fromTheFile);
                if (full) run.startReplacing(ex, businessId);
                DownloadOutcome outcome = applyDownload(ex, *tables, run, tablesObject, activeUserIds, businessId);
                if (full) run.finishReplacing(ex);
                return outcome;
            }));
    }
    DownloadOutcome download(const char* tablesObject) { return download(parse(tablesObject)); }

    // The changes sent, to the run: those that the file holds, as the engine
    // gives them, or the lists of the test.
    static void giveSent(db::Executor& ex, db::DownloadRun& run, const std::vector<db::DownloadRun::SentChange>& sent,
                         const std::vector<db::DownloadRun::SentChange>& recent, bool fromTheFile) {
        if (fromTheFile) {
            db::giveSentChanges(ex, run);
            return;
        }
        run.sentSinceLastDownload(sent);
        run.sentRecently(recent);
    }

    // The first column of the first row, in the text form of stored values
    // ("null", "1", "0.0", "abc").
    QString value(const QString& sql) {
        return runTask(db->run([sql](db::Executor& ex) {
            const auto rows = ex.query(sql);
            return rows.empty() ? QStringLiteral("<no row>") : db::sqlValueText(rows.front().at(0));
        }));
    }
    void exec(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }

    // The download's current time, as the application's clock gives it.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1767603600);  // 2026-01-05T09:00:00Z
    // The changes that the device sent since the download before this one was asked.
    std::vector<db::DownloadRun::SentChange> sent;
    // Those that it sent within the last hour.
    std::vector<db::DownloadRun::SentChange> recent;
    // The download takes the changes sent from the file instead.
    bool sentFromTheFile = false;
};

// --- The answer ---------------------------------------------------------------------

TEST(SyncDownloadAnswer, ContentTablesAndActiveUsers) {
    const QString invalidResponse =
        QStringLiteral("The sync server returned an invalid response. Check the API configuration.");
    const QString invalidData = QStringLiteral("The sync response does not contain a valid data object.");
    struct Case {
        const char* name;
        const char* answer;
        QString error;  // empty: no failure; "*": a failure of another message
        const char* tables;
        QSet<QString> ids;
    };
    const Case cases[] = {
        {"array answer", R"([1, 2])", invalidResponse, nullptr, {}},
        {"text answer", R"("ok")", invalidResponse, nullptr, {}},
        {"number as data", R"({"data": 5})", invalidData, nullptr, {}},
        {"array as data", R"({"data": []})", invalidData, nullptr, {}},
        {"content inside data", R"({"data": {"tables": {"users": []}, "active_user_ids": ["u1"]}})", {},
         R"({"users": []})", {QStringLiteral("u1")}},
        {"content at the top", R"({"tables": {"users": []}, "active_user_ids": ["u1"]})", {}, R"({"users": []})",
         {QStringLiteral("u1")}},
        {"null data is the answer itself", R"({"data": null, "tables": {"users": []}})", {}, R"({"users": []})", {}},
        {"content without tables is the tables", R"({"data": {"users": [], "active_user_ids": null}})", {},
         R"({"users": [], "active_user_ids": null})", {}},
        {"null tables is the content", R"({"tables": null, "users": []})", {}, R"({"tables": null, "users": []})",
         {}},
        {"ids in their text form", R"({"tables": {}, "active_user_ids": [7, "u2"]})", {}, R"({})",
         {QStringLiteral("7"), QStringLiteral("u2")}},
        {"tables not an object", R"({"tables": []})", QStringLiteral("*"), nullptr, {}},
        {"active users not an array", R"({"tables": {}, "active_user_ids": "u1"})", QStringLiteral("*"), nullptr,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error.isEmpty()) {
            const DownloadContent content = parseDownloadAnswer(parse(c.answer));
            EXPECT_EQ(content.tables, parse(c.tables));
            EXPECT_EQ(content.activeUserIds, c.ids);
            continue;
        }
        try {
            parseDownloadAnswer(parse(c.answer));
            ADD_FAILURE() << "no failure";
        } catch (const SyncAnswerError& e) {
            if (c.error != QStringLiteral("*")) {
                EXPECT_EQ(e.message(), c.error);
            }
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

// --- Whole answers --------------------------------------------------------------------

TEST_P(SyncDownloadTest, RealisticAnswerIsWrittenInOneGo) {
    const DownloadContent content = parseDownloadAnswer(parse(R"({"data": {
        "tables": {
            "businesses": [{"id": "b1", "name": "Duka Ltd", "currency": "KES", "language": "sw",
                            "updated_at": "2024-05-01T07:30:12Z"}],
            "branches": [{"id": "br1", "business_id": "b1", "name": "Main", "is_main": true}],
            "users": [{"id": "u1", "business_id": "b1", "branch_id": "br1", "name": "Ann",
                       "email": "ann@duka.test", "role": "admin"}],
            "categories": [{"id": "cat1", "business_id": "b1", "name": "Drinks"}],
            "products": [{"id": "p1", "business_id": "b1", "category_id": "cat1", "name": "Soda",
                          "base_price": "1500", "quantity": "24", "is_sellable": 1}],
            "price_tiers": [{"id": "t1", "business_id": "b1", "product_id": "p1", "name": "Crate",
                             "min_qty": 12, "price": 1300}],
            "customers": [{"id": "c1", "business_id": "b1", "name": "Bob", "credit_limit": 50000.0}],
            "orders": [{"id": "o1", "business_id": "b1", "order_number": "ORD-1", "customer_id": "c1",
                        "created_at": "2024-05-01T08:00:00Z"}],
            "order_items": [{"id": "oi1", "order_id": "o1", "product_id": "p1", "product_name": "Soda",
                             "quantity": 2, "unit_price": 1500}],
            "manufacturing_orders": [{"id": "m1", "business_id": "b1", "reference": "MO-1", "product_id": "p1"}],
            "finance_petty_cash": [{"id": "f1", "business_id": "b1", "primary_name": "Float", "amount": "20000",
                                    "record_date": "2024-05-01"}],
            "departments": [{"id": "d1", "business_id": "b1", "name": "Not downloaded"}],
            "sync_queue": [{"id": 1}]
        },
        "active_user_ids": ["u1"]
    }})"));

    QList<QSet<QString>> announced;
    QObject::connect(db.get(), &db::AppDatabase::tablesChanged,
                     [&](const QSet<QString>& tables) { announced << tables; });
    const DownloadOutcome outcome = download(content.tables, content.activeUserIds);

    EXPECT_TRUE(outcome.ok()) << outcome.messages.join(u'\n').toStdString();
    EXPECT_TRUE(outcome.businessesWritten);
    // One commit: the screens hear of all the tables at once.
    ASSERT_EQ(announced.size(), 1);
    for (const char* table : {"businesses", "branches", "users", "categories", "products", "price_tiers", "customers",
                              "orders", "order_items", "manufacturing_orders", "finance_petty_cash"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(announced.front().contains(QString::fromUtf8(table)));
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromUtf8(table))), QStringLiteral("1"));
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM departments")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT currency || '|' || language FROM businesses")), QStringLiteral("KES|sw"));
    EXPECT_EQ(value(QStringLiteral("SELECT base_price || '|' || quantity FROM products")), QStringLiteral("1500.0|24"));
    EXPECT_EQ(value(QStringLiteral("SELECT created_at FROM orders")),
              QString::number(QDateTime::fromString(QStringLiteral("2024-05-01T08:00:00Z"), Qt::ISODate).toSecsSinceEpoch()));
}

// --- Every mapping -----------------------------------------------------------------------

TEST_P(SyncDownloadTest, EveryColumnReadsTheServerKeyOfItsOwnName) {
    // The columns that take no value from the server row: left to the device,
    // or filled by a hook from the local row.
    const QHash<QString, QSet<QString>> notFromTheRow = {
        {"businesses", {"is_active", "created_at"}},
        {"branches", {"created_at"}},
        {"users", {"password_hash", "last_login_at", "created_at"}},
        {"categories", {"created_at"}},
        {"suppliers", {"is_synced", "created_at"}},
        {"products", {"image", "shelf_location", "created_at"}},
        {"price_tiers", {"created_at"}},
        {"customers", {"created_at"}},
        {"order_items", {"discount"}},
        {"supplier_invoices", {"created_at"}},
        {"expense_types", {"created_at"}},
        {"expenses", {"created_at"}},
        {"transactions", {"created_at"}},
        {"quotations", {"created_at"}},
        {"deposits", {"created_at"}},
    };
    const QDateTime sentTime = QDateTime::fromString(QStringLiteral("2024-05-01T07:30:12Z"), Qt::ISODate);
    const db::SchemaTables& tables = *db;
    for (const db::DownloadTable& entry : db::downloadTables()) {
        SCOPED_TRACE(entry.key);
        const QString table = QString::fromUtf8(entry.table);
        const db::TableInfo* info = nullptr;
        for (const db::TableInfo* t : tables.allSchemaEntities())
            if (t->actualTableName() == table) info = t;
        ASSERT_NE(info, nullptr);

        // Every column gets a value of its kind that no default or fallback gives.
        json row = json::object();
        QHash<QString, QString> stored;  // column -> the stored value's text
        for (const db::ColumnInfo& column : info->columns()) {
            const QString name = QString::fromUtf8(column.sqlName);
            switch (column.kind) {
            case db::ColumnKind::Text:
                row[column.sqlName] = "v-" + std::string(column.sqlName);
                stored[name] = QStringLiteral("v-") + name;
                break;
            case db::ColumnKind::Integer:
                row[column.sqlName] = 7;
                stored[name] = QStringLiteral("7");
                break;
            case db::ColumnKind::Real:
            case db::ColumnKind::Money:
                row[column.sqlName] = 2.5;
                stored[name] = QStringLiteral("2.5");
                break;
            case db::ColumnKind::Boolean:
                row[column.sqlName] = true;
                stored[name] = QStringLiteral("1");
                break;
            case db::ColumnKind::DateTime:
                row[column.sqlName] = "2024-05-01T07:30:12Z";
                stored[name] = QString::number(sentTime.toSecsSinceEpoch());
                break;
            }
        }
        json answer = json::object();
        answer[entry.key] = json::array({row});
        const DownloadOutcome outcome = download(answer);
        ASSERT_TRUE(outcome.ok()) << outcome.messages.join(u'\n').toStdString();

        const auto rows = runTask(db->run([table](db::Executor& ex) {
            return ex.query(QStringLiteral("SELECT * FROM \"%1\" WHERE id = 'v-id'").arg(table));
        }));
        ASSERT_EQ(rows.size(), 1u);
        const QSet<QString> skipped = notFromTheRow.value(table);
        for (const db::ColumnInfo& column : info->columns()) {
            const QString name = QString::fromUtf8(column.sqlName);
            if (skipped.contains(name)) continue;
            EXPECT_EQ(db::sqlValueText(rows.front().at(name)), stored[name]) << column.sqlName;
        }
    }
}

// --- Columns that the download leaves to the device -----------------------------------

TEST_P(SyncDownloadTest, UpdateKeepsTheColumnsTheMappingLeavesOut) {
    struct Case {
        const char* name;
        const char* local;  // the local row before the download
        const char* key;
        const char* row;
        const char* read;
        const char* expected;
    };
    const Case cases[] = {
        {"product image and shelf",
         "INSERT INTO products (id, business_id, name, image, shelf_location, created_at) "
         "VALUES ('p', 'b1', 'Old', 'img.png', 'A3', 1000)",
         "products",
         R"({"id": "p", "name": "New", "image": "srv.png", "shelf_location": "Z9", "created_at": 5})",
         "SELECT name || '|' || image || '|' || shelf_location || '|' || created_at FROM products",
         "New|img.png|A3|0"},
        {"order item discount",
         "INSERT INTO order_items (id, order_id, product_id, product_name, discount) "
         "VALUES ('i', 'o', 'p', 'Soda', 250.0)",
         "order_items", R"({"id": "i", "product_name": "Cola", "discount": 0})",
         "SELECT product_name || '|' || discount FROM order_items", "Cola|250.0"},
        {"supplier synced flag",
         "INSERT INTO suppliers (id, business_id, name, is_synced) VALUES ('s', 'b1', 'Old', 0)", "suppliers",
         R"({"id": "s", "name": "New", "is_synced": true})", "SELECT name || '|' || is_synced FROM suppliers",
         "New|0"},
        {"business active flag (its creation time the server's)",
         "INSERT INTO businesses (id, name, is_active, created_at) VALUES ('b', 'Old', 0, 1000)", "businesses",
         R"({"id": "b", "name": "New", "is_active": true, "created_at": "2024-01-01T00:00:00Z"})",
         "SELECT name || '|' || is_active || '|' || created_at FROM businesses", "New|0|1704067200"},
        {"user hash and last sign-in (its creation time the server's)",
         "INSERT INTO users (id, business_id, name, email, password_hash, last_login_at, created_at) "
         "VALUES ('u', 'b1', 'Old', 'u@x.test', 'local-hash', 2000, 1000)",
         "users",
         R"({"id": "u", "name": "New", "email": "u@x.test", "password_hash": "server-hash",
             "last_login_at": "2024-01-01T00:00:00Z", "created_at": "2024-01-01T00:00:00Z"})",
         "SELECT name || '|' || password_hash || '|' || last_login_at || '|' || created_at FROM users",
         "New|local-hash|2000|1704067200"},
        {"transaction creation time, the server's",
         "INSERT INTO transactions (id, business_id, transaction_number, type, transaction_date, created_at) "
         "VALUES ('t', 'b1', 'T-1', 'sale', '2024-01-01', 1000)",
         "transactions", R"({"id": "t", "type": "refund", "created_at": "2024-01-01T00:00:00Z"})",
         "SELECT type || '|' || created_at FROM transactions", "refund|1704067200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QString::fromUtf8(c.local));
        json tables = json::object();
        tables[c.key] = json::array({parse(c.row)});
        EXPECT_TRUE(download(tables).ok());
        EXPECT_EQ(value(QString::fromUtf8(c.read)), QString::fromUtf8(c.expected));
    }
}

TEST_P(SyncDownloadTest, InsertGivesDefaultsToTheColumnsTheMappingLeavesOut) {
    struct Case {
        const char* name;
        const char* key;
        const char* row;
        const char* read;
        const char* expected;
    };
    const Case cases[] = {
        {"product image and shelf", "products", R"({"id": "p", "image": "srv.png", "shelf_location": "Z9"})",
         "SELECT quote(image) || '|' || quote(shelf_location) FROM products", "NULL|NULL"},
        {"order item discount", "order_items", R"({"id": "i", "discount": 99})", "SELECT discount FROM order_items",
         "0.0"},
        {"supplier synced flag", "suppliers", R"({"id": "s", "is_synced": true})", "SELECT is_synced FROM suppliers",
         "0"},
        {"business active flag", "businesses", R"({"id": "b", "is_active": false})",
         "SELECT is_active FROM businesses", "1"},
        {"user hash and last sign-in", "users",
         R"({"id": "u", "email": "u@x.test", "password_hash": "server-hash", "last_login_at": 5000})",
         "SELECT quote(password_hash) || '|' || quote(last_login_at) FROM users", "''|NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json tables = json::object();
        tables[c.key] = json::array({parse(c.row)});
        EXPECT_TRUE(download(tables).ok());
        EXPECT_EQ(value(QString::fromUtf8(c.read)), QString::fromUtf8(c.expected));
    }
}

// Every table's creation time: the server's where it gives one (a payment
// made on another device counts on its own day); where it gives none, an
// existing row keeps its own and a new one takes the download's time, from
// the application's clock, never the database's.
TEST_P(SyncDownloadTest, CreationTimeIsKeptWhenTheServerNamesNone) {
    const qint64 old = 1000000000;  // 2001-09-09T01:46:40Z
    const qint64 later = 1577836800;  // 2020-01-01T00:00:00Z
    const std::pair<const char*, const char*> keys[] = {
        {"businesses", "businesses"},
        {"branches", "branches"},
        {"permission_grants", "permission_grants"},
        {"business_roles", "business_roles"},
        {"categories", "categories"},
        {"suppliers", "suppliers"},
        {"users", "users"},
        {"products", "products"},
        {"manufacturing_components", "manufacturing_components"},
        {"manufacturing_orders", "manufacturing_orders"},
        {"manufacturing_order_components", "manufacturing_order_components"},
        {"manufacturing_records", "manufacturing_records"},
        {"price_tiers", "price_tiers"},
        {"customers", "customers"},
        {"orders", "orders"},
        {"invoices", "invoices"},
        {"expense_types", "expense_types"},
        {"business_expenses", "expenses"},
        {"transactions", "transactions"},
        {"quotations", "quotations"},
        {"supplier_invoices", "supplier_invoices"},
        {"deposits", "deposits"},
        {"finance_petty_cash", "finance_petty_cash"},
        {"finance_general_ledger", "finance_general_ledger"},
    };
    for (const auto& [key, name] : keys) {
        SCOPED_TRACE(key);
        const QString table = QString::fromUtf8(name);
        const QString createdOf = QStringLiteral("SELECT created_at FROM %1 WHERE id = '%2'").arg(table);
        const auto write = [&, key = key](json row) {
            row["email"] = row["id"].get<std::string>() + "@x.test";  // (a user's address is its own)
            json tables = json::object();
            tables[key] = json::array({std::move(row)});
            ASSERT_TRUE(download(tables).ok());
        };

        write({{"id", "r"}, {"created_at", "2001-09-09T01:46:40Z"}});
        EXPECT_EQ(value(createdOf.arg(QStringLiteral("r"))), QString::number(old));
        write({{"id", "r"}});
        EXPECT_EQ(value(createdOf.arg(QStringLiteral("r"))), QString::number(old)) << "missing";
        write({{"id", "r"}, {"created_at", nullptr}});
        EXPECT_EQ(value(createdOf.arg(QStringLiteral("r"))), QString::number(old)) << "null";
        write({{"id", "r"}, {"created_at", "not a time"}});
        EXPECT_EQ(value(createdOf.arg(QStringLiteral("r"))), QString::number(old)) << "unreadable";
        write({{"id", "r"}, {"created_at", later * 1000}});
        EXPECT_EQ(value(createdOf.arg(QStringLiteral("r"))), QString::number(later)) << "given";

        const QString downloaded = QString::number(now.toSecsSinceEpoch());
        write({{"id", "n"}});
        EXPECT_EQ(value(createdOf.arg(QStringLiteral("n"))), downloaded) << "a new row takes the download's time";
        now = now.addDays(3);
        write({{"id", "n"}});
        now = now.addDays(-3);
        EXPECT_EQ(value(createdOf.arg(QStringLiteral("n"))), downloaded) << "and keeps it";
    }
}

// --- Values every downloaded row gets -------------------------------------------------

TEST_P(SyncDownloadTest, DownloadedRowsAreMarkedSynced) {
    const std::pair<const char*, const char*> keys[] = {
        {"permission_grants", "permission_grants"}, {"products", "products"},
        {"price_tiers", "price_tiers"},             {"customers", "customers"},
        {"orders", "orders"},                       {"invoices", "invoices"},
        {"transactions", "transactions"},           {"quotations", "quotations"},
        {"deposits", "deposits"},                   {"business_expenses", "expenses"},
        {"supplier_invoices", "supplier_invoices"}, {"finance_general_ledger", "finance_general_ledger"},
    };
    json tables = json::object();
    for (const auto& [key, table] : keys) tables[key] = parse(R"([{"id": "x", "is_synced": false}])");
    ASSERT_TRUE(download(tables).ok());
    for (const auto& [key, table] : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(value(QStringLiteral("SELECT is_synced FROM %1").arg(QString::fromUtf8(table))), QStringLiteral("1"));
    }
}

TEST_P(SyncDownloadTest, QuantitiesOfItemsStayAsGivenAndAMissingOneIsOne) {
    struct Sent {
        const char* json;  // nullptr: the key is missing
        qint64 asQuantity;
        qint64 asStock;
    };
    const Sent values[] = {
        {"0", 0, 0},       {R"("0")", 0, 0}, {nullptr, 1, 0}, {R"("abc")", 1, 0},
        {R"("2.5")", 1, 0}, {R"("3")", 3, 3}, {"2.9", 2, 2},   {"-2", -2, -2},
    };
    struct Target {
        const char* key;
        const char* column;
        bool isStock;
    };
    const Target targets[] = {
        {"order_items", "quantity", false},    {"invoice_items", "quantity", false},
        {"quotation_items", "quantity", false}, {"supplier_invoice_items", "quantity", false},
        {"price_tiers", "min_qty", false},      {"products", "quantity", true},
    };
    json tables = json::object();
    for (const auto& t : targets) {
        json rows = json::array();
        for (size_t i = 0; i < std::size(values); ++i) {
            json row = {{"id", "q" + std::to_string(i)}};
            if (values[i].json) row[t.column] = parse(values[i].json);
            rows.push_back(row);
        }
        tables[t.key] = rows;
    }
    ASSERT_TRUE(download(tables).ok());
    for (const auto& t : targets) {
        for (size_t i = 0; i < std::size(values); ++i) {
            SCOPED_TRACE(std::string(t.key) + " " + (values[i].json ? values[i].json : "missing"));
            const qint64 expected = t.isStock ? values[i].asStock : values[i].asQuantity;
            EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM %2 WHERE id = 'q%3'")
                                .arg(QString::fromUtf8(t.column), QString::fromUtf8(t.key))
                                .arg(i)),
                      QString::number(expected));
        }
    }
}

TEST_P(SyncDownloadTest, MissingAndEmptyValuesOfTheMappings) {
    struct Case {
        const char* name;
        const char* key;
        const char* row;
        const char* read;  // from the key's table
        const char* expected;
    };
    const Case cases[] = {
        {"business currency and language", "businesses", R"({"id": "d", "currency": ""})",
         "currency || '|' || language", "UGX|en"},
        {"business currency kept", "businesses", R"({"id": "d", "currency": "KES", "language": "sw"})",
         "currency || '|' || language", "KES|sw"},
        {"branch flags missing", "branches", R"({"id": "d"})", "is_main || '|' || is_active", "0|1"},
        {"branch inactive as text no", "branches", R"({"id": "d", "is_active": "no"})", "is_active", "0"},
        {"grant allowed when missing", "permission_grants", R"({"id": "d"})", "is_allowed", "1"},
        {"user role missing", "users", R"({"id": "d"})", "role", "employee"},
        {"user role empty", "users", R"({"id": "d", "role": ""})", "quote(role)", "''"},
        {"product purpose missing", "products", R"({"id": "d"})", "item_purpose || '|' || is_sellable",
         "resale|1"},
        {"product purpose empty, not sellable as text", "products",
         R"({"id": "d", "item_purpose": "", "is_sellable": "false"})", "quote(item_purpose) || '|' || is_sellable",
         "''|0"},
        {"tier without upper bound", "price_tiers", R"({"id": "d"})", "quote(max_qty)", "NULL"},
        {"tier upper bound empty text", "price_tiers", R"({"id": "d", "max_qty": ""})", "quote(max_qty)", "0"},
        {"order statuses", "orders", R"({"id": "d"})", "status || '|' || payment_status", "pending|unpaid"},
        {"order status empty", "orders", R"({"id": "d", "status": ""})", "quote(status)", "''"},
        {"supplier invoice status", "supplier_invoices", R"({"id": "d"})", "status", "unpaid"},
        {"expense without type", "expenses", R"({"id": "d", "amount": "12.5"})",
         "quote(expense_type_id) || '|' || amount", "''|12.5"},
        {"customer money as text", "customers", R"({"id": "d", "credit_limit": "500", "balance": "lots"})",
         "credit_limit || '|' || balance", "500.0|0.0"},
        {"business date stored as sent", "deposits", R"({"id": "d", "deposit_date": "01/05/2024"})",
         "deposit_date", "01/05/2024"},
        {"component quantity, not the column's 1.0", "manufacturing_components", R"({"id": "d"})",
         "quantity || '|' || unit", "0.0|Pieces"},
        {"manufacturing order missing values", "manufacturing_orders", R"({"id": "d", "duration_value": 3})",
         "quantity || '|' || status || '|' || duration_minutes || '|' || quote(completed_at)", "0.0|draft|0|NULL"},
        {"duration minutes cut", "manufacturing_orders", R"({"id": "d", "duration_minutes": 90.7})",
         "duration_minutes", "90"},
        {"duration minutes as decimal text", "manufacturing_orders", R"({"id": "d", "duration_minutes": "1.5"})",
         "duration_minutes", "0"},
        {"unit empty text", "manufacturing_records", R"({"id": "d", "unit": ""})", "quote(unit) || '|' || status",
         "''|draft"},
        {"order component", "manufacturing_order_components", R"({"id": "d", "bom_component_id": ""})",
         "quote(bom_component_id) || '|' || status || '|' || quote(approved_at)", "NULL|requested|NULL"},
        {"order component bom as number", "manufacturing_order_components", R"({"id": "d", "bom_component_id": 42})",
         "bom_component_id", "42"},
        {"stock move", "manufacturing_stock_moves", R"({"id": "d"})", "status", "done"},
        {"register", "finance_tax_management", R"({"id": "d"})", "status || '|' || quote(record_date)", "Draft|''"},
        {"row without id", "categories", R"({"name": "Anonymous"})", "quote(id) || '|' || name", "''|Anonymous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromUtf8(c.key);
        exec(QStringLiteral("DELETE FROM %1").arg(table));
        json tables = json::object();
        tables[c.key] = json::array({parse(c.row)});
        ASSERT_TRUE(download(tables).ok());
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM %2").arg(QString::fromUtf8(c.read), table)),
                  QString::fromUtf8(c.expected));
    }
}

// The server's awkward numbers become the amounts their digits say, and read
// back through the row classes unchanged; an amount beyond the range of Money
// fails its table alone.
TEST_P(SyncDownloadTest, AmountsArriveExactly) {
    const DownloadOutcome outcome = download(R"({
        "products": [{"id": "p", "base_price": 0.30000000000000004, "cost_price": "0.1"}],
        "transactions": [{"id": "t", "amount": 1e12, "balance": -250.75}],
        "invoices": [{"id": "i", "total_amount": 1000000000000.01, "grand_total": "12345678901.2345"}],
        "deposits": [{"id": "d1", "amount": 5}, {"id": "d2", "amount": 1e20}]
    })");

    EXPECT_EQ(outcome.failedTables, QStringList{QStringLiteral("deposits")});
    ASSERT_EQ(outcome.messages.size(), 1);
    EXPECT_EQ(outcome.messages.front(), QStringLiteral("Amount out of range in \"amount\": 1e+20"));

    const db::Product product = runTask(db->getSingle(db->products()));
    EXPECT_EQ(product.basePrice, Money::fromCents(30));
    EXPECT_EQ(product.costPrice, Money::fromCents(10));
    const db::Transaction transaction = runTask(db->getSingle(db->transactions()));
    EXPECT_EQ(transaction.amount, Money::fromWhole(1'000'000'000'000));
    EXPECT_EQ(transaction.balance, Money::fromCents(-25075));
    const db::Invoice invoice = runTask(db->getSingle(db->invoices()));
    EXPECT_EQ(invoice.totalAmount, Money::fromCents(100'000'000'000'001));
    EXPECT_EQ(invoice.grandTotal, Money::fromUnits(123'456'789'012'345));
    EXPECT_EQ(runTask(db->getSingle(db->deposits())).amount, Money::fromWhole(5));
}

TEST_P(SyncDownloadTest, InvoiceKeepsLocalBranchUserAndPaymentMethodUnlessTheServerSendsOne) {
    struct Case {
        const char* name;
        bool localExists;
        const char* row;
        const char* expected;  // branch|user|payment method
    };
    const Case cases[] = {
        {"missing keeps local", true, R"({"id": "inv"})", "'br1'|'u1'|'cash'"},
        {"null and empty keep local", true,
         R"({"id": "inv", "branch_id": null, "user_id": "", "payment_method": ""})", "'br1'|'u1'|'cash'"},
        {"values replace local", true,
         R"({"id": "inv", "branch_id": "br2", "user_id": "u2", "payment_method": "card"})", "'br2'|'u2'|'card'"},
        {"new invoice without them", false, R"({"id": "inv", "branch_id": ""})", "NULL|NULL|NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM invoices"));
        if (c.localExists) {
            ASSERT_TRUE(download(R"({"invoices": [{"id": "inv", "branch_id": "br1", "user_id": "u1",
                                                    "payment_method": "cash"}]})")
                            .ok());
        }
        json tables = {{"invoices", json::array({parse(c.row)})}};
        ASSERT_TRUE(download(tables).ok());
        EXPECT_EQ(value(QStringLiteral(
                      "SELECT quote(branch_id) || '|' || quote(user_id) || '|' || quote(payment_method) FROM invoices")),
                  QString::fromUtf8(c.expected));
    }

    // The same invoice twice in one answer: the second takes the first one's branch.
    exec(QStringLiteral("DELETE FROM invoices"));
    ASSERT_TRUE(download(R"({"invoices": [{"id": "twice", "branch_id": "brA"}, {"id": "twice", "status": "paid"}]})")
                    .ok());
    EXPECT_EQ(value(QStringLiteral("SELECT branch_id || '|' || status FROM invoices")), QStringLiteral("brA|paid"));
}

TEST_P(SyncDownloadTest, FinanceRegistersShareOneMappingAndStayApart) {
    const char* keys[] = {"finance_payment_requisitions", "finance_accounts_payable",    "finance_petty_cash",
                          "finance_accounts_receivable",  "finance_cash_management",     "finance_fixed_assets",
                          "finance_budgets_forecasts",    "finance_general_ledger",      "finance_tax_management",
                          "finance_financial_reporting",  "finance_compliance_audit"};
    json tables = json::object();
    for (const char* key : keys) {
        json row = parse(R"({"business_id": "b1", "branch_id": "", "department": "", "primary_name": "Rent",
                              "secondary_ref": "", "description": "", "amount": "1200.50", "status": "Approved",
                              "record_date": "2024-05-01", "is_deleted": true, "is_synced": false})");
        row["id"] = key;
        tables[key] = json::array({row});
    }
    ASSERT_TRUE(download(tables).ok());
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(value(QStringLiteral("SELECT group_concat(id) || '|' || business_id || '|' || quote(branch_id) || "
                                       "'|' || quote(department) || '|' || primary_name || '|' || "
                                       "quote(secondary_ref) || '|' || quote(description) || '|' || amount || '|' || "
                                       "status || '|' || record_date || '|' || is_deleted || '|' || is_synced FROM %1")
                            .arg(QString::fromUtf8(key))),
                  QString::fromUtf8(key) + QStringLiteral("|b1|NULL|NULL|Rent|NULL|NULL|1200.5|Approved|2024-05-01|1|1"));
    }
}

// --- The answer as a stream of bytes ------------------------------------------------------

class StreamedDownloadTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
    // Streams the answer's bytes into the tables in one transaction; gives the
    // failure's text, empty when it was written.
    QString stream(const std::string& bytes, std::function<void(qint64)> rowsWritten = {},
                   std::shared_ptr<const std::atomic<bool>> stop = {}) {
        const db::SchemaTables* tables = db.get();
        try {
            runTask(db->transaction([tables, bytes, rowsWritten, stop](db::Executor& ex) {
                std::istringstream answer(bytes);
                db::DownloadRun run(QDateTime::fromSecsSinceEpoch(1767603600));
                run.stopWhen(stop);
                return applyDownloadStream(ex, *tables, run, answer, QStringLiteral("b1"), rowsWritten);
            }));
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }
    QString customerIds() {
        return runTask(db->run([](db::Executor& ex) {
            const auto rows = ex.query(QStringLiteral("SELECT ifnull(group_concat(id), '') FROM (SELECT id FROM customers ORDER BY id)"));
            return db::sqlValueText(rows.front().at(0));
        }));
    }
};

// Every shape of answer that a decoded answer may have is written the same
// way from its bytes; an answer that is not whole JSON writes nothing, even
// when rows before the fault had been written.
TEST_F(StreamedDownloadTest, EveryShapeOfAnswerAndAnswersThatAreNotJson) {
    const QString invalid = QStringLiteral("The sync server returned an invalid response. Check the API configuration.");
    struct Case {
        const char* name;
        std::string bytes;
        QString error;
        const char* customers;
    };
    const Case cases[] = {
        {"data and tables", R"({"success": true, "data": {"tables": {"customers": [{"id": "c1"}, {"id": "c2"}]}}})", {}, "c1,c2"},
        {"tables at the top", R"({"tables": {"customers": [{"id": "c1"}]}})", {}, "c1"},
        {"null data: the answer is the content", R"({"data": null, "tables": {"customers": [{"id": "c1"}]}})", {}, "c1"},
        {"no tables: the content is the tables", R"({"data": {"customers": [{"id": "c2"}]}})", {}, "c2"},
        {"keys before data", R"({"customers": [{"id": "c9"}], "data": {"tables": {"customers": [{"id": "c1"}]}}})", {}, "c1"},
        {"cut short after rows", R"({"data": {"tables": {"customers": [{"id": "c1"}, {"id": "c2"}, {"id")", invalid, ""},
        {"empty", "", invalid, ""},
        {"a page of HTML", "<html><body>Bad gateway</body></html>", invalid, ""},
        {"an array", R"([{"id": "c1"}])", invalid, ""},
        {"something after the answer", R"({"data": {"tables": {"customers": [{"id": "c1"}]}}} trailing)", invalid, ""},
        {"data of the wrong kind", R"({"data": [{"customers": [{"id": "c1"}]}]})",
         QStringLiteral("The sync response does not contain a valid data object."), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stream(c.bytes), c.error);
        EXPECT_EQ(customerIds(), QString::fromLatin1(c.customers));
        runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM customers")); }));
    }
}

// Rows are written while the parse goes on, and the progress is told on the
// way, every thousandth row.
TEST_F(StreamedDownloadTest, RowsAreWrittenAsTheyAreReadAndTheProgressIsTold) {
    json customers = json::array();
    for (int i = 0; i < 2500; ++i) customers.push_back({{"id", "c" + std::to_string(i)}, {"name", "Customer"}});
    const std::string bytes = json{{"data", {{"tables", {{"customers", customers}}}}}}.dump();
    std::vector<qint64> told;
    EXPECT_EQ(stream(bytes, [&told](qint64 rows) { told.push_back(rows); }), QString());
    EXPECT_EQ(told, (std::vector<qint64>{1000, 2000}));
    EXPECT_EQ(runTask(db->count(db->customers())), 2500);
}

// A download asked to stop ends whole at its next row, whatever table it is
// in: nothing of it stays, where a failing row would only have stopped its table.
TEST_F(StreamedDownloadTest, ADownloadAskedToStopEndsAtItsNextRowAndKeepsNothing) {
    json customers = json::array();
    for (int i = 0; i < 2500; ++i) customers.push_back({{"id", "c" + std::to_string(i)}, {"name", "Customer"}});
    const std::string bytes =
        json{{"data", {{"tables", {{"customers", customers}, {"categories", {{{"id", "k1"}}}}}}}}}.dump();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::vector<qint64> told;
    const QString failure = stream(
        bytes,
        [&](qint64 rows) {
            told.push_back(rows);
            *stop = true;
        },
        stop);
    EXPECT_EQ(failure, db::DownloadStopped().message());
    EXPECT_EQ(told, (std::vector<qint64>{1000}));
    EXPECT_EQ(runTask(db->count(db->customers())), 0);
    EXPECT_EQ(runTask(db->count(db->categories())), 0);
}

// A time that the server does not name is the download's current time, as
// the application's clock gave it, not the machine's.
TEST_P(SyncDownloadTest, AMissingTimeIsTheDownloadsCurrentTime) {
    ASSERT_TRUE(download(R"({"products": [{"id": "p1", "name": "Soap"}],
                             "orders": [{"id": "o1", "updated_at": "not a time"}]})")
                    .ok());
    const QString expected = QString::number(now.toSecsSinceEpoch());
    EXPECT_EQ(value(QStringLiteral("SELECT updated_at FROM products WHERE id = 'p1'")), expected);
    EXPECT_EQ(value(QStringLiteral("SELECT updated_at FROM orders WHERE id = 'o1'")), expected);
}

// --- Local work that the server has not got yet ----------------------------------------

// The server's copy of a row may be older than the device's: its answer was
// put together before the device's latest change reached it. Such a copy
// leaves the local row as it is, while the change waits in the outbox, or
// when the local row's update time is later than the copy's (for a document
// whose rows follow it, such as a sale or a manufacturing order, also when it
// is the same); any other copy replaces the local row. A row without an
// update time of its own (a sale's line and its payment) follows its sale;
// beside a copy of the sale of the same time, it stays while the device's
// change of the sale is recent, and takes the server's copy otherwise.
TEST_P(SyncDownloadTest, AnOlderCopyOfARowLeavesLocalWorkAsItIs) {
    // The local rows were last changed at 08:00 UTC (1767600000).
    const char* localRows =
        "INSERT INTO products (id, business_id, name, quantity, updated_at) VALUES ('p', 'b1', 'Flour', 4, 1767600000);"
        "INSERT INTO manufacturing_orders (id, business_id, reference, product_id, status, component_status, "
        "updated_at) VALUES ('mo', 'b1', 'MO/00001', 'bread', 'confirmed', 'approved', 1767600000);"
        "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date, updated_at) "
        "VALUES ('e', 'b1', 't', 50.0, '2026-01-05', 1767600000);"
        "INSERT INTO orders (id, business_id, order_number, status, updated_at) "
        "VALUES ('o', 'b1', 'POS-1', 'completed', 1767600000);"
        "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) "
        "VALUES ('ol', 'o', 'p', 'Flour', 1, 50.0);"
        "INSERT INTO transactions (id, business_id, transaction_number, type, order_id, amount, transaction_date) "
        "VALUES ('t', 'b1', 'TXN-1', 'sale', 'o', 50.0, '2026-01-05');";
    const char* read =
        "SELECT (SELECT quantity FROM products) || '|' || (SELECT component_status FROM manufacturing_orders) || '|' "
        "|| (SELECT amount FROM expenses) || '|' || (SELECT quantity FROM order_items) || '|' || "
        "(SELECT amount FROM transactions)";
    const char* asOnTheDevice = "4|approved|50.0|1|50.0";
    const char* asOnTheServer = "9|pending|70.0|2|70.0";
    // A copy of the same time as the device's is no newer: a document whose
    // rows follow it stays, and so do its rows while the device's change of
    // it is recent; any other row is written.
    const char* ofTheSameTime = "9|approved|70.0|2|70.0";
    const char* ofTheSameTimeChangedRecently = "9|approved|70.0|1|50.0";
    // The server's copies, each updated at `updated` (none: no update time);
    // the sale's line and payment have no update time.
    const auto copies = [](const char* updated) {
        json stamp = updated ? json(updated) : json(nullptr);
        return json{{"products", {{{"id", "p"}, {"business_id", "b1"}, {"name", "Flour"}, {"quantity", 9},
                                   {"updated_at", stamp}}}},
                    {"manufacturing_orders", {{{"id", "mo"}, {"business_id", "b1"}, {"reference", "MO/00001"},
                                               {"product_id", "bread"}, {"status", "confirmed"},
                                               {"component_status", "pending"}, {"updated_at", stamp}}}},
                    {"orders", {{{"id", "o"}, {"business_id", "b1"}, {"order_number", "POS-1"},
                                 {"status", "completed"}, {"updated_at", stamp}}}},
                    {"order_items", {{{"id", "ol"}, {"order_id", "o"}, {"product_id", "p"},
                                      {"product_name", "Flour"}, {"quantity", 2}, {"unit_price", 35}}}},
                    {"business_expenses", {{{"id", "e"}, {"business_id", "b1"}, {"expense_type_id", "t"},
                                            {"amount", 70}, {"expense_date", "2026-01-05"}, {"updated_at", stamp}}}},
                    {"transactions", {{{"id", "t"}, {"business_id", "b1"}, {"transaction_number", "TXN-1"},
                                       {"type", "sale"}, {"order_id", "o"}, {"amount", 70},
                                       {"transaction_date", "2026-01-05"}}}}};
    };
    // One change of each row with a time of its own, as the device queues
    // them (expenses under the server's name of their table); the sale's line
    // and payment wait behind their sale.
    const char* queued =
        "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload, synced) VALUES "
        "('b1', 'u1', 'products', 'p', 'update', '{}', %1), "
        "('b1', 'u1', 'manufacturing_orders', 'mo', 'update', '{}', %1), "
        "('b1', 'u1', 'business_expenses', 'e', 'update', '{}', %1), "
        "('b1', 'u1', 'orders', 'o', 'update', '{}', %1);";
    struct Case {
        const char* name;
        const char* outbox;   // the changes of the local rows: unsent, sent, or none
        const char* updated;  // the copies' update time
        Kind kind;
        const char* expected;
        bool saleSentRecently = false;
    };
    const Case cases[] = {
        {"changes waiting in the outbox, newer copies", "0", "2026-01-05T09:00:00Z", Kind::incremental, asOnTheDevice},
        {"changes waiting, a full resynchronisation", "0", "2026-01-05T09:00:00Z", Kind::full, asOnTheDevice},
        {"changes sent, newer copies", "1", "2026-01-05T09:00:00Z", Kind::incremental, asOnTheServer},
        {"changes sent, older copies: the line and the payment follow their sale", "1", "2026-01-05T07:59:59Z",
         Kind::incremental, asOnTheDevice},
        {"no changes, copies of the same second", nullptr, "2026-01-05T08:00:00Z", Kind::incremental, ofTheSameTime},
        {"no changes, copies of the same time in another zone", nullptr, "2026-01-05T11:00:00+03:00", Kind::incremental,
         ofTheSameTime},
        {"changes sent within the hour, copies of the same second: the line and the payment stay", "1",
         "2026-01-05T08:00:00Z", Kind::incremental, ofTheSameTimeChangedRecently, true},
        {"no changes, copies of the same second, a full resynchronisation", nullptr, "2026-01-05T08:00:00Z", Kind::full,
         asOnTheServer},
        {"no changes, copies without update times", nullptr, nullptr, Kind::incremental, asOnTheServer},
        {"no changes, older copies, a full resynchronisation", nullptr, "2026-01-05T07:00:00Z", Kind::full,
         asOnTheServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fresh = QStringLiteral("DELETE FROM products; DELETE FROM manufacturing_orders; DELETE FROM "
                                             "expenses; DELETE FROM orders; DELETE FROM order_items; DELETE FROM "
                                             "transactions; DELETE FROM sync_queue;") +
                              QString::fromUtf8(localRows);
        for (const QString& statement : fresh.split(u';', Qt::SkipEmptyParts)) exec(statement);
        if (c.outbox) exec(QString::fromUtf8(queued).arg(QString::fromUtf8(c.outbox)));
        recent.clear();
        if (c.saleSentRecently) recent = {{QStringLiteral("orders"), QStringLiteral("o")}};
        const DownloadOutcome outcome = download(copies(c.updated), {}, QStringLiteral("b1"), c.kind);
        EXPECT_TRUE(outcome.ok()) << outcome.messages.join(u'\n').toStdString();
        EXPECT_EQ(value(QString::fromUtf8(read)), QString::fromUtf8(c.expected));
    }
    recent.clear();
}

// The changes that the device sent, as the file keeps them across a restart.
// Beside a copy of a sale of the same update time, the device's line and
// payment stand while its change of the sale (or of one of its rows) is
// within the hour, and a line that the device does not have stays away
// while no download has been written since the change was sent, however
// long ago; otherwise the server's rows are written. Noting a change forgets
// those sent more than an hour before it, once a download has answered them.
TEST_P(SyncDownloadTest, TheChangesSentThatTheFileKeepsStandForAnHourAndUntilTheirAnswer) {
    // The sale and its rows were last changed at 08:00 UTC (1767600000).
    const char* localRows =
        "DELETE FROM orders; DELETE FROM order_items; DELETE FROM transactions; DELETE FROM sync_sent_changes;"
        "INSERT INTO orders (id, business_id, order_number, updated_at) VALUES ('o', 'b1', 'POS-1', 1767600000);"
        "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) "
        "VALUES ('l1', 'o', 'p', 'Soap', 1);"
        "INSERT INTO transactions (id, business_id, transaction_number, type, order_id, amount, transaction_date) "
        "VALUES ('t', 'b1', 'TXN-1', 'sale', 'o', 50.0, '2026-01-05');";
    // The sale of the same second, its line and payment of other amounts, and
    // a second line that the device does not have.
    const json answer = parse(R"({
        "orders": [{"id": "o", "business_id": "b1", "order_number": "POS-1", "updated_at": "2026-01-05T08:00:00Z"}],
        "order_items": [{"id": "l1", "order_id": "o", "product_id": "p", "product_name": "Soap", "quantity": 2},
                        {"id": "l2", "order_id": "o", "product_id": "p", "product_name": "Soap", "quantity": 1}],
        "transactions": [{"id": "t", "business_id": "b1", "transaction_number": "TXN-1", "type": "sale",
                          "order_id": "o", "amount": 70, "transaction_date": "2026-01-05"}]})");
    // The line's quantity, the payment's amount and the sale's number of lines.
    const QString read = QStringLiteral(
        "SELECT (SELECT quantity FROM order_items WHERE id = 'l1') || '|' || (SELECT amount FROM transactions) || '|' "
        "|| (SELECT COUNT(*) FROM order_items)");
    const QString asOnTheServer = QStringLiteral("2|70.0|2");
    const QString devicesRows = QStringLiteral("1|50.0|2");
    const QString devicesRowsAlone = QStringLiteral("1|50.0|1");
    struct Case {
        const char* name;
        const char* table;  // the change noted: of the sale, of its line, or none
        const char* id;
        qint64 secondsBefore;  // the download
        bool answered;         // a download was written since
        QString expected;
    };
    const Case cases[] = {
        {"nothing sent", nullptr, nullptr, 0, true, asOnTheServer},
        {"the sale sent a minute before, answered", "orders", "o", 60, true, devicesRows},
        {"the sale sent 59 minutes before, answered", "orders", "o", 59 * 60, true, devicesRows},
        {"the sale sent an hour before to the second, answered", "orders", "o", 3600, true, devicesRows},
        {"the sale sent an hour and a second before, answered", "orders", "o", 3601, true, asOnTheServer},
        {"the sale sent 61 minutes before, answered", "orders", "o", 61 * 60, true, asOnTheServer},
        {"its line sent a minute before, answered", "order_items", "l1", 60, true, devicesRows},
        {"the sale sent a minute before, no download since", "orders", "o", 60, false, devicesRowsAlone},
        {"the sale sent two hours before, no download since", "orders", "o", 2 * 3600, false, devicesRowsAlone},
    };
    sentFromTheFile = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& statement : QString::fromUtf8(localRows).split(u';', Qt::SkipEmptyParts)) exec(statement);
        if (c.table) {
            const db::DownloadRun::SentChange change{QString::fromUtf8(c.table), QString::fromUtf8(c.id)};
            runTask(db->transaction([change, at = now.addSecs(-c.secondsBefore), answered = c.answered](db::Executor& ex) {
                db::noteSentChanges(ex, {change}, at);
                if (answered) db::noteSentChangesAnswered(ex);
            }));
        }
        const DownloadOutcome outcome = download(answer);
        EXPECT_TRUE(outcome.ok()) << outcome.messages.join(u'\n').toStdString();
        EXPECT_EQ(value(read), c.expected);
    }
    sentFromTheFile = false;

    // Noted an hour and a second after two others: the answered one is forgotten.
    exec(QStringLiteral("DELETE FROM sync_sent_changes"));
    runTask(db->transaction([at = now](db::Executor& ex) {
        db::noteSentChanges(ex, {{QStringLiteral("orders"), QStringLiteral("answered")}}, at);
        db::noteSentChangesAnswered(ex);
        db::noteSentChanges(ex, {{QStringLiteral("orders"), QStringLiteral("unanswered")}}, at);
        db::noteSentChanges(ex, {{QStringLiteral("orders"), QStringLiteral("later")}}, at.addSecs(3601));
    }));
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(record_id, ' ') FROM (SELECT record_id FROM sync_sent_changes "
                                   "ORDER BY id)")),
              QStringLiteral("unanswered later"));
}

// A row without an update time of its own cannot tell an earlier copy from
// a later one: it follows its document. Where the answer's copy of an order,
// an invoice, a supplier's invoice, a quotation or a manufacturing order
// leaves the device's copy as it is for an older copy, the document's lines,
// payments and stock moves in the same answer leave theirs too (and a line
// that the device no longer has stays away); so does a copy of the same time
// while the device's change of the document is recent. Where the copy
// replaces the document, is of the same time and the device has not changed
// the document recently, or the answer has none, they are written, whatever
// order the answer's tables come in.
TEST_P(SyncDownloadTest, ARowWithoutATimeOfItsOwnFollowsItsDocument) {
    // Every document was last changed at 08:00 UTC (1767600000); each holds
    // one row of 1 (or 50.0), which the server's copies hold at 2 (or 70.0).
    const char* localRows =
        "INSERT INTO orders (id, business_id, order_number, updated_at) VALUES "
        "('o1', 'b1', 'POS-1', 1767600000), ('o2', 'b1', 'POS-2', 1767600000);"
        "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES "
        "('l1', 'o1', 'p', 'Soap', 1), ('l2', 'o2', 'p', 'Soap', 1);"
        "INSERT INTO invoices (id, business_id, invoice_number, issue_date, updated_at) "
        "VALUES ('i1', 'b1', 'INV-1', '2026-01-05', 1767600000);"
        "INSERT INTO invoice_items (id, invoice_id, description, quantity) VALUES ('ii1', 'i1', 'Soap', 1);"
        "INSERT INTO transactions (id, business_id, transaction_number, type, order_id, invoice_id, amount, "
        "transaction_date) VALUES ('p1', 'b1', 'TXN-1', 'sale', 'o1', NULL, 50.0, '2026-01-05'), "
        "('p2', 'b1', 'TXN-2', 'income', NULL, 'i1', 50.0, '2026-01-05');"
        "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, updated_at) "
        "VALUES ('s1', 'b1', 'sup', 'SUP-1', '2026-01-05', 1767600000);"
        "INSERT INTO supplier_invoice_items (id, supplier_invoice_id, description, quantity) "
        "VALUES ('si1', 's1', 'Soap', 1);"
        "INSERT INTO quotations (id, business_id, quotation_number, issue_date, updated_at) "
        "VALUES ('q1', 'b1', 'QUO-1', '2026-01-05', 1767600000);"
        "INSERT INTO quotation_items (id, quotation_id, description, quantity) VALUES ('qi1', 'q1', 'Soap', 1);"
        "INSERT INTO manufacturing_orders (id, business_id, reference, product_id, updated_at) "
        "VALUES ('m1', 'b1', 'MO/00001', 'bread', 1767600000);"
        "INSERT INTO manufacturing_stock_moves (id, business_id, order_id, product_id, movement_type, quantity) "
        "VALUES ('mv1', 'b1', 'm1', 'flour', 'consume', 1.0);";
    // o1's line and payment, o2's line, the invoice's line and payment, the
    // supplier's invoice's line, the quotation's line, the stock move, and
    // the number of o1's lines ("-": no such row).
    const char* read =
        "SELECT IFNULL((SELECT quantity FROM order_items WHERE id = 'l1'), '-') || '|' || "
        "IFNULL((SELECT amount FROM transactions WHERE id = 'p1'), '-') || '|' || "
        "(SELECT quantity FROM order_items WHERE id = 'l2') || '|' || "
        "(SELECT quantity FROM invoice_items) || '|' || (SELECT amount FROM transactions WHERE id = 'p2') || '|' || "
        "(SELECT quantity FROM supplier_invoice_items) || '|' || (SELECT quantity FROM quotation_items) || '|' || "
        "(SELECT quantity FROM manufacturing_stock_moves) || '|' || "
        "(SELECT COUNT(*) FROM order_items WHERE order_id = 'o1')";
    const char* asOnTheDevice = "1|50.0|2|1|50.0|1|1|1.0|1";
    const char* asOnTheServer = "2|70.0|2|2|70.0|2|2|2.0|2";

    // The answer: the documents' copies updated at `updated` (none: the
    // answer holds no document) and o2's newer copy, their rows, and a second
    // line of o1 that the device does not have; the rows' tables first when
    // `rowsFirst`.
    const auto answer = [](const char* updated, bool rowsFirst) {
        json documents = json::object();
        if (updated) {
            const json stamp = updated;
            documents = json{
                {"manufacturing_orders", {{{"id", "m1"}, {"business_id", "b1"}, {"reference", "MO/00001"},
                                           {"product_id", "bread"}, {"updated_at", stamp}}}},
                {"orders", {{{"id", "o1"}, {"business_id", "b1"}, {"order_number", "POS-1"}, {"updated_at", stamp}},
                            {{"id", "o2"}, {"business_id", "b1"}, {"order_number", "POS-2"},
                             {"updated_at", "2026-01-05T09:00:00Z"}}}},
                {"invoices", {{{"id", "i1"}, {"business_id", "b1"}, {"invoice_number", "INV-1"},
                               {"issue_date", "2026-01-05"}, {"updated_at", stamp}}}},
                {"quotations", {{{"id", "q1"}, {"business_id", "b1"}, {"quotation_number", "QUO-1"},
                                 {"issue_date", "2026-01-05"}, {"updated_at", stamp}}}},
                {"supplier_invoices", {{{"id", "s1"}, {"business_id", "b1"}, {"supplier_id", "sup"},
                                        {"invoice_number", "SUP-1"}, {"invoice_date", "2026-01-05"},
                                        {"updated_at", stamp}}}}};
        }
        const json rows{
            {"invoice_items", {{{"id", "ii1"}, {"invoice_id", "i1"}, {"description", "Soap"}, {"quantity", 2}}}},
            {"manufacturing_stock_moves", {{{"id", "mv1"}, {"business_id", "b1"}, {"order_id", "m1"},
                                            {"product_id", "flour"}, {"movement_type", "consume"}, {"quantity", 2}}}},
            {"order_items", {{{"id", "l1"}, {"order_id", "o1"}, {"product_id", "p"}, {"product_name", "Soap"},
                              {"quantity", 2}},
                             {{"id", "l2"}, {"order_id", "o2"}, {"product_id", "p"}, {"product_name", "Soap"},
                              {"quantity", 2}},
                             {{"id", "l3"}, {"order_id", "o1"}, {"product_id", "p"}, {"product_name", "Soap"},
                              {"quantity", 1}}}},
            {"quotation_items", {{{"id", "qi1"}, {"quotation_id", "q1"}, {"description", "Soap"}, {"quantity", 2}}}},
            {"supplier_invoice_items", {{{"id", "si1"}, {"supplier_invoice_id", "s1"}, {"description", "Soap"},
                                         {"quantity", 2}}}},
            {"transactions", {{{"id", "p1"}, {"business_id", "b1"}, {"transaction_number", "TXN-1"}, {"type", "sale"},
                               {"order_id", "o1"}, {"amount", 70}, {"transaction_date", "2026-01-05"}},
                              {{"id", "p2"}, {"business_id", "b1"}, {"transaction_number", "TXN-2"},
                               {"type", "income"}, {"invoice_id", "i1"}, {"amount", 70},
                               {"transaction_date", "2026-01-05"}}}}};
        json out = rowsFirst ? rows : documents;
        for (const auto& [key, value] : (rowsFirst ? documents : rows).items()) out[key] = value;
        return out;
    };
    struct Case {
        const char* name;
        const char* updated;     // the documents' copies: their update time; none: not in the answer
        bool rowsFirst;          // the rows' tables come before the documents' in the answer
        const char* onTheDevice; // what the device did besides
        const char* expected;
        Kind kind = Kind::incremental;
        bool documentsSentRecently = false;
    };
    const Case cases[] = {
        {"older copies of the documents: their rows stay", "2026-01-05T07:00:00Z", false, "", asOnTheDevice},
        {"older copies after their rows: the rows stay", "2026-01-05T07:00:00Z", true, "", asOnTheDevice},
        {"newer copies: their rows are written", "2026-01-05T09:00:00Z", false, "", asOnTheServer},
        {"newer copies after their rows: the rows are written", "2026-01-05T09:00:00Z", true, "", asOnTheServer},
        {"copies of the same second after their rows, nothing sent recently: the rows are written",
         "2026-01-05T08:00:00Z", true, "", asOnTheServer},
        {"copies of the same second after their rows, the documents' changes sent within the hour: the rows stay, "
         "the new line is written",
         "2026-01-05T08:00:00Z", true, "", "1|50.0|2|1|50.0|1|1|1.0|2", Kind::incremental, true},
        {"no copy of the documents: their rows are written", nullptr, false, "", asOnTheServer},
        {"the sale deleted on the device, an older copy: its payment stays away", "2026-01-05T07:00:00Z", true,
         "UPDATE orders SET is_deleted = 1 WHERE id = 'o1'; DELETE FROM transactions WHERE id = 'p1';",
         "1|-|2|1|50.0|1|1|1.0|1"},
        {"the sale removed on the device, its removal waiting: its rows stay away", "2026-01-05T09:00:00Z", true,
         "DELETE FROM orders WHERE id = 'o1'; DELETE FROM order_items WHERE order_id = 'o1'; "
         "DELETE FROM transactions WHERE id = 'p1'; INSERT INTO sync_queue (business_id, user_id, table_name, "
         "record_id, action_type, payload, synced) VALUES ('b1', 'u1', 'orders', 'o1', 'delete', '{}', 0);",
         "-|-|2|2|70.0|2|2|2.0|0"},
        {"a full resynchronisation, the sale's change waiting, its rows before it: they stay", "2026-01-05T07:00:00Z",
         true,
         "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload, synced) "
         "VALUES ('b1', 'u1', 'orders', 'o1', 'update', '{}', 0);",
         "1|50.0|2|2|70.0|2|2|2.0|1", Kind::full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fresh =
            QStringLiteral("DELETE FROM orders; DELETE FROM order_items; DELETE FROM invoices; DELETE FROM "
                           "invoice_items; DELETE FROM transactions; DELETE FROM supplier_invoices; DELETE FROM "
                           "supplier_invoice_items; DELETE FROM quotations; DELETE FROM quotation_items; DELETE FROM "
                           "manufacturing_orders; DELETE FROM manufacturing_stock_moves; DELETE FROM sync_queue;") +
            QString::fromUtf8(localRows) + QString::fromUtf8(c.onTheDevice);
        for (const QString& statement : fresh.split(u';', Qt::SkipEmptyParts)) {
            if (!statement.trimmed().isEmpty()) exec(statement);
        }
        recent.clear();
        if (c.documentsSentRecently) {
            recent = {{QStringLiteral("orders"), QStringLiteral("o1")},
                      {QStringLiteral("invoices"), QStringLiteral("i1")},
                      {QStringLiteral("supplier_invoices"), QStringLiteral("s1")},
                      {QStringLiteral("quotations"), QStringLiteral("q1")},
                      {QStringLiteral("manufacturing_orders"), QStringLiteral("m1")}};
        }
        const DownloadOutcome outcome = download(answer(c.updated, c.rowsFirst), {}, QStringLiteral("b1"), c.kind);
        EXPECT_TRUE(outcome.ok()) << outcome.messages.join(u'\n').toStdString();
        EXPECT_EQ(value(QString::fromUtf8(read)), QString::fromUtf8(c.expected));
    }
    recent.clear();
}

// A sale corrected on the device (two bars to one, paid by Mobile Money
// instead of 3,500 in cash) meets an answer that holds its earlier line and
// payment, and a line that the device does not have: beside a copy of the
// sale no newer than the device's, or without the sale. An older copy leaves
// the sale and its rows as they are. Beside a copy of the same update time,
// or without the sale, the device's line and payment (and its removal of a
// line) stand when the device sent a change of the sale, or of one of its
// rows, within the last hour: the server may answer from a copy that lags
// behind that change, answer after answer. The new line is written unless
// the device sent such a change since the download before this one was asked
// (it may be a line that the change removed). Otherwise, and against a newer
// copy of the sale, the server's rows are written, so that a device that
// holds other rows than the server's beside a sale that it has not changed
// recently comes to hold the server's; a full resynchronisation writes them
// whatever was sent.
TEST_P(SyncDownloadTest, ACorrectedSaleKeepsItsRowsAgainstAnAnswerNoNewerThanIt) {
    // The sale as corrected on the device at 08:00 UTC (1767600000), and a
    // second sale that the device did not change.
    const char* localRows =
        "INSERT INTO orders (id, business_id, order_number, payment_method, updated_at) VALUES "
        "('o', 'b1', 'POS-1', 'Mobile Money', 1767600000), ('o2', 'b1', 'POS-2', 'Cash', 1767600000);"
        "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) VALUES "
        "('l', 'o', 'p', 'Soap', 1, 25.0), ('l2', 'o2', 'p', 'Soap', 1, 25.0);"
        "INSERT INTO transactions (id, business_id, transaction_number, type, order_id, amount, payment_method, "
        "transaction_date) VALUES ('t', 'b1', 'TXN-1', 'sale', 'o', 25.0, 'Mobile Money', '2026-01-05');";
    // The sale's method, its line's quantity, its payment and its method, the
    // other sale's line ("-": no such row), and the number of the sale's lines.
    const char* read =
        "SELECT (SELECT payment_method FROM orders WHERE id = 'o') || '|' || "
        "IFNULL((SELECT quantity FROM order_items WHERE id = 'l'), '-') || '|' || "
        "(SELECT amount || ' ' || payment_method FROM transactions WHERE id = 't') || '|' || "
        "(SELECT quantity FROM order_items WHERE id = 'l2') || '|' || "
        "(SELECT COUNT(*) FROM order_items WHERE order_id = 'o')";
    const char* asCorrected = "Mobile Money|1|25.0 Mobile Money|2|1";
    const char* withTheNewLine = "Mobile Money|1|25.0 Mobile Money|2|2";
    const char* earlierRows = "Mobile Money|2|35.0 Cash|2|2";
    const char* asOnTheServer = "Cash|2|35.0 Cash|2|2";
    // The answer: the sale's copy at `updated` (none: the answer does not
    // hold the sale), the sale's earlier line and payment and a line that the
    // device does not have, and the other sale's line; the rows' tables first
    // when `rowsFirst`.
    const auto answer = [](const char* updated, bool rowsFirst) {
        json out = json::object();
        const json rows{
            {"order_items", {{{"id", "l"}, {"order_id", "o"}, {"product_id", "p"}, {"product_name", "Soap"},
                              {"quantity", 2}, {"unit_price", 17.5}},
                             {{"id", "l2"}, {"order_id", "o2"}, {"product_id", "p"}, {"product_name", "Soap"},
                              {"quantity", 2}, {"unit_price", 25}},
                             {{"id", "l9"}, {"order_id", "o"}, {"product_id", "p"}, {"product_name", "Soap"},
                              {"quantity", 1}, {"unit_price", 25}}}},
            {"transactions", {{{"id", "t"}, {"business_id", "b1"}, {"transaction_number", "TXN-1"}, {"type", "sale"},
                               {"order_id", "o"}, {"amount", 35}, {"payment_method", "Cash"},
                               {"transaction_date", "2026-01-05"}}}}};
        if (rowsFirst) out = rows;
        if (updated) {
            out["orders"] = {{{"id", "o"}, {"business_id", "b1"}, {"order_number", "POS-1"},
                              {"payment_method", "Cash"}, {"updated_at", updated}}};
        }
        if (!rowsFirst) {
            for (const auto& [key, value] : rows.items()) out[key] = value;
        }
        return out;
    };
    using Sent = std::vector<db::DownloadRun::SentChange>;
    const Sent theSale{{QStringLiteral("orders"), QStringLiteral("o")}};
    const Sent itsLine{{QStringLiteral("order_items"), QStringLiteral("l")}};
    const Sent itsPayment{{QStringLiteral("customers"), QStringLiteral("c")},
                          {QStringLiteral("transactions"), QStringLiteral("t")}};
    const Sent theOtherSale{{QStringLiteral("orders"), QStringLiteral("o2")},
                            {QStringLiteral("products"), QStringLiteral("o")}};
    const Sent theSaleAndItsLine{{QStringLiteral("orders"), QStringLiteral("o")},
                                 {QStringLiteral("order_items"), QStringLiteral("l")}};
    struct Case {
        const char* name;
        const char* updated;  // the sale's copy: its update time; none: not in the answer
        bool rowsFirst;
        Sent sent;
        const char* expected;
        const char* onTheDevice = "";
        Kind kind = Kind::incremental;
        Sent recently = {};  // sent within the hour, but before the last download was asked
    };
    const Case cases[] = {
        {"a copy of the same time, nothing sent recently: the sale stays, the server's rows are written",
         "2026-01-05T08:00:00Z", false, {}, earlierRows},
        {"a copy of the same time after its rows, nothing sent recently", "2026-01-05T08:00:00Z", true, {},
         earlierRows},
        {"a copy of the same time, its change sent", "2026-01-05T11:00:00+03:00", true, theSale, asCorrected},
        {"a copy of the same time, its change sent within the hour: its rows stay, the new line is written",
         "2026-01-05T08:00:00Z", false, {}, withTheNewLine, "", Kind::incremental, theSale},
        {"a copy of the same time after its rows, a change of its payment sent within the hour",
         "2026-01-05T08:00:00Z", true, {}, withTheNewLine, "", Kind::incremental, itsPayment},
        {"a copy of the same time, the line removed with a change of it sent within the hour: it stays away",
         "2026-01-05T08:00:00Z", false, {}, "Mobile Money|-|25.0 Mobile Money|2|1",
         "DELETE FROM order_items WHERE id = 'l';", Kind::incremental, theSaleAndItsLine},
        {"a copy of the same time, changes of the other sale and of a product sent within the hour: this sale's "
         "rows written, the other's stay",
         "2026-01-05T08:00:00Z", true, {}, "Mobile Money|2|35.0 Cash|1|2", "", Kind::incremental, theOtherSale},
        {"an older copy: the sale and its rows stay, the new line stays away", "2026-01-05T07:59:59Z", false, {},
         asCorrected},
        {"a newer copy: the sale and its rows are written", "2026-01-05T08:00:01Z", false, {}, asOnTheServer},
        {"a newer copy after its rows, the sale's change sent: written", "2026-01-05T08:00:01Z", true, theSale,
         asOnTheServer},
        {"a newer copy, the sale's change sent within the hour: written", "2026-01-05T08:00:01Z", false, {},
         asOnTheServer, "", Kind::incremental, theSale},
        {"no copy, the sale's change sent: its rows stay", nullptr, false, theSale, asCorrected},
        {"no copy, the sale's change sent within the hour: its rows stay, the new line is written", nullptr, false,
         {}, withTheNewLine, "", Kind::incremental, theSale},
        {"no copy, the sale's change sent within the hour, its rows first", nullptr, true, {}, withTheNewLine, "",
         Kind::incremental, theSale},
        {"no copy, a change of its line sent within the hour", nullptr, true, {}, withTheNewLine, "",
         Kind::incremental, itsLine},
        {"no copy, the line removed with a change of it sent within the hour: it stays away", nullptr, true, {},
         "Mobile Money|-|25.0 Mobile Money|2|1", "DELETE FROM order_items WHERE id = 'l';", Kind::incremental,
         theSaleAndItsLine},
        {"no copy, the sale's change sent, its rows first", nullptr, true, theSale, asCorrected},
        {"no copy, a change of its line sent", nullptr, true, itsLine, asCorrected},
        {"no copy, a change of its payment sent", nullptr, false, itsPayment, asCorrected},
        {"no copy, the line removed with a sent change of the sale: it stays away", nullptr, true, theSale,
         "Mobile Money|-|25.0 Mobile Money|2|0", "DELETE FROM order_items WHERE id = 'l';"},
        {"a copy of the same time, the line removed with a sent change of the sale: it stays away",
         "2026-01-05T08:00:00Z", false, theSale, "Mobile Money|-|25.0 Mobile Money|2|0",
         "DELETE FROM order_items WHERE id = 'l';"},
        {"a copy of the same time, the line removed, nothing sent: the server's rows are written",
         "2026-01-05T08:00:00Z", true, {}, earlierRows, "DELETE FROM order_items WHERE id = 'l';"},
        {"no copy, nothing sent: its rows are written", nullptr, false, {}, earlierRows},
        {"no copy, nothing sent, its rows first", nullptr, true, {}, earlierRows},
        {"no copy, changes of the other sale and of a product sent: this sale's rows written, the other's stay",
         nullptr, true, theOtherSale, "Mobile Money|2|35.0 Cash|1|2"},
        {"a full resynchronisation, a copy of the same time, its change sent: the server's rows",
         "2026-01-05T08:00:00Z", true, theSale, asOnTheServer, "", Kind::full},
        {"a full resynchronisation, a copy of the same time, its change sent within the hour: the server's rows",
         "2026-01-05T08:00:00Z", false, {}, asOnTheServer, "", Kind::full, theSale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fresh = QStringLiteral("DELETE FROM orders; DELETE FROM order_items; DELETE FROM transactions; "
                                             "DELETE FROM sync_queue;") +
                              QString::fromUtf8(localRows) + QString::fromUtf8(c.onTheDevice);
        for (const QString& statement : fresh.split(u';', Qt::SkipEmptyParts)) {
            if (!statement.trimmed().isEmpty()) exec(statement);
        }
        sent = c.sent;
        recent = c.recently;
        const DownloadOutcome outcome = download(answer(c.updated, c.rowsFirst), {}, QStringLiteral("b1"), c.kind);
        EXPECT_TRUE(outcome.ok()) << outcome.messages.join(u'\n').toStdString();
        EXPECT_EQ(value(QString::fromUtf8(read)), QString::fromUtf8(c.expected));
    }
    sent.clear();
    recent.clear();
}

// A change waiting in the outbox protects its own row only, and a row that
// the device deleted, its deletion unsent, is not brought back.
TEST_P(SyncDownloadTest, TheOutboxProtectsTheRowsOfItsChangesOnly) {
    exec(QStringLiteral("INSERT INTO customers (id, business_id, name) VALUES ('c1', 'b1', 'Mine'), ('c2', 'b1', 'Other')"));
    exec(QStringLiteral(
        "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload, synced) VALUES "
        "('b1', 'u1', 'customers', 'c1', 'update', '{}', 0), "
        "('b1', 'u1', 'suppliers', 'c2', 'update', '{}', 0), "      // another table's row of that id
        "('b1', 'u1', 'customers', 'c3', 'delete', '{}', 0), "      // deleted on the device
        "('b1', 'u1', 'registrations', 'c2', 'register', '{}', 0)"));
    EXPECT_TRUE(download(R"({"customers": [{"id": "c1", "business_id": "b1", "name": "Server"},
                                           {"id": "c2", "business_id": "b1", "name": "Server"},
                                           {"id": "c3", "business_id": "b1", "name": "Server"}]})")
                    .ok());
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(id || '=' || name, ' ') FROM (SELECT * FROM customers ORDER BY id)")),
              QStringLiteral("c1=Mine c2=Server"));
}

// A row left as it is costs nothing of what the table's hook does for the
// rows it writes: a user whose change waits takes no other user's address.
TEST_P(SyncDownloadTest, AHookDoesNothingForARowLeftAsItIs) {
    exec(QStringLiteral("INSERT INTO users (id, business_id, name, email, password_hash) VALUES "
                        "('u1', 'b1', 'Ann', 'ann@duka.test', 'h1'), ('u2', 'b1', 'Bob', 'bob@duka.test', 'h2')"));
    exec(QStringLiteral("INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload) "
                        "VALUES ('b1', 'u1', 'users', 'u1', 'update', '{}')"));
    EXPECT_TRUE(download(R"({"users": [{"id": "u1", "business_id": "b1", "name": "Ann", "email": "bob@duka.test"}]})")
                    .ok());
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(id || '=' || email, ' ') FROM (SELECT * FROM users ORDER BY id)")),
              QStringLiteral("u1=ann@duka.test u2=bob@duka.test"));
}

// --- Expenses under two keys -----------------------------------------------------------

TEST_P(SyncDownloadTest, ExpensesFromBothKeysLandInOneTableTheLaterKeyWinning) {
    const DownloadOutcome outcome = download(R"({
        "expenses": [{"id": "e1", "amount": 11, "description": "under expenses"}, {"id": "e3", "amount": 30}],
        "business_expenses": [{"id": "e1", "amount": 10, "description": "under business_expenses"},
                              {"id": "e2", "amount": 20}]
    })");
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(id || '=' || amount, ' ') FROM (SELECT * FROM expenses ORDER BY id)")),
              QStringLiteral("e1=11.0 e2=20.0 e3=30.0"));
    EXPECT_EQ(value(QStringLiteral("SELECT description FROM expenses WHERE id = 'e1'")), QStringLiteral("under expenses"));

    exec(QStringLiteral("DELETE FROM expenses"));
    const DownloadOutcome oneFails =
        download(R"({"business_expenses": {"id": "e1"}, "expenses": [{"id": "e4", "amount": 40}]})");
    EXPECT_EQ(oneFails.failedTables, QStringList{QStringLiteral("business_expenses")});
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(id) FROM expenses")), QStringLiteral("e4"));
}

// --- Failures ---------------------------------------------------------------------------

TEST_P(SyncDownloadTest, TableOfTheWrongShapeFailsAloneAndIsReported) {
    WarningLog log;
    const DownloadOutcome outcome = download(R"({
        "categories": {"id": "cat"},
        "products": [{"id": "p1"}],
        "customers": [{"id": "c1"}, "c2", {"id": "c3"}],
        "orders": [{"id": "o1"}, {"id": "o2", "updated_at": 9000000000000000}, {"id": "o3"}],
        "deposits": [{"id": "d1"}]
    })");

    EXPECT_EQ(outcome.failedTables, (QStringList{QStringLiteral("categories"), QStringLiteral("customers"),
                                                 QStringLiteral("orders")}));
    ASSERT_EQ(outcome.messages.size(), 3);
    EXPECT_TRUE(outcome.messages[2].contains(QStringLiteral("9000000000000000"))) << outcome.messages[2].toStdString();
    EXPECT_FALSE(outcome.businessesWritten);
    ASSERT_EQ(WarningLog::lines().size(), 3);
    EXPECT_EQ(WarningLog::lines()[0], QStringLiteral("Sync error in table [categories]: ") + outcome.messages[0]);

    // The rows before each failure stay and commit with the tables that succeeded.
    const auto ids = [&](const char* table) {
        return value(QStringLiteral("SELECT ifnull(group_concat(id), '') FROM (SELECT id FROM %1 ORDER BY id)")
                         .arg(QString::fromUtf8(table)));
    };
    EXPECT_EQ(ids("categories"), QString());
    EXPECT_EQ(ids("products"), QStringLiteral("p1"));
    EXPECT_EQ(ids("customers"), QStringLiteral("c1"));
    EXPECT_EQ(ids("orders"), QStringLiteral("o1"));
    EXPECT_EQ(ids("deposits"), QStringLiteral("d1"));
}

// --- Users ------------------------------------------------------------------------------

TEST_P(SyncDownloadTest, RemovalOfUsersIsLimitedToTheBusiness) {
    struct Case {
        const char* name;
        const char* answer;
        const char* remaining;
    };
    const Case cases[] = {
        {"unlisted users of the business go", R"({"tables": {}, "active_user_ids": ["u1"]})", "u1,x1"},
        {"a number keeps the user of that id", R"({"tables": {}, "active_user_ids": [7]})", "7,x1"},
        {"an empty list deletes nobody", R"({"tables": {}, "active_user_ids": []})", "7,u1,u2,x1"},
        {"no list deletes nobody", R"({"tables": {}})", "7,u1,u2,x1"},
        {"users downloaded in the same answer count", R"({"tables": {"users": [{"id": "u3", "business_id": "b1",
            "email": "u3@x.test"}]}, "active_user_ids": ["u3"]})", "u3,x1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM users"));
        exec(QStringLiteral("INSERT INTO users (id, business_id, name, email, password_hash) VALUES "
                            "('u1', 'b1', 'Ann', 'u1@x.test', 'h'), ('u2', 'b1', 'Bob', 'u2@x.test', 'h'), "
                            "('7', 'b1', 'Seven', '7@x.test', 'h'), ('x1', 'b2', 'Other', 'x1@x.test', 'h')"));
        const DownloadContent content = parseDownloadAnswer(parse(c.answer));
        EXPECT_TRUE(download(content.tables, content.activeUserIds, QStringLiteral("b1")).ok());
        EXPECT_EQ(value(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM users ORDER BY id)")),
                  QString::fromUtf8(c.remaining));
    }
}

TEST_P(SyncDownloadTest, UsersKeepLocalHashesAndTakeOverAnEmailAddress) {
    exec(QStringLiteral("INSERT INTO users (id, business_id, name, email, password_hash) VALUES "
                        "('old', 'b1', 'Ann', 'ann@duka.test', 'hash-old'), "
                        "('bob', 'b1', 'Bob', 'bob@duka.test', 'hash-bob'), "
                        "('carl', 'b1', 'Carl', 'Carl@Duka.test', 'hash-carl')"));
    const DownloadOutcome outcome = download(R"({"users": [
        {"id": "new", "business_id": "b1", "name": "Ann", "email": "ann@duka.test", "password_hash": "s1"},
        {"id": "bob", "business_id": "b1", "name": "Bob B", "email": "bob@duka.test", "password_hash": "s2"},
        {"id": "carl2", "business_id": "b1", "name": "Carl", "email": "carl@duka.test"}
    ]})");

    EXPECT_TRUE(outcome.ok()) << outcome.messages.join(u'\n').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(row, ' ') FROM (SELECT id || ':' || password_hash AS row "
                                   "FROM users ORDER BY id)")),
              QStringLiteral("bob:hash-bob carl:hash-carl carl2: new:"));
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM users WHERE id = 'bob'")), QStringLiteral("Bob B"));
}

// --- Businesses and the session ---------------------------------------------------------

TEST_P(SyncDownloadTest, SessionTakesTheNameAndLanguageOfARenamedBusiness) {
    const DownloadOutcome outcome =
        download(R"({"businesses": [{"id": "b1", "name": "Shop Ltd", "currency": "KES", "language": "fr"}]})");
    ASSERT_TRUE(outcome.businessesWritten);

    AppSession session;
    session.userId = QStringLiteral("u1");
    session.businessId = QStringLiteral("b1");
    session.businessName = QStringLiteral("Shop");
    session.currency = QStringLiteral("USD");
    session.language = QStringLiteral("en");
    const auto repairedFor = [&](const AppSession& s) {
        const db::SchemaTables* tables = db.get();
        return runTask(db->run([tables, s](db::Executor& ex) { return sessionAfterBusinessDownload(ex, *tables, s); }));
    };

    const auto renamed = repairedFor(session);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->businessName, QStringLiteral("Shop Ltd"));
    EXPECT_EQ(renamed->language, QStringLiteral("fr"));
    EXPECT_EQ(renamed->currency, QStringLiteral("USD"));
    EXPECT_EQ(renamed->userId, QStringLiteral("u1"));

    AppSession sameName = session;
    sameName.businessName = QStringLiteral("Shop Ltd");
    EXPECT_FALSE(repairedFor(sameName).has_value()) << "a differing language alone changes nothing";
    AppSession otherBusiness = session;
    otherBusiness.businessId = QStringLiteral("b9");
    EXPECT_FALSE(repairedFor(otherBusiness).has_value());
}

TEST_P(SyncDownloadTest, BusinessesCountAsWrittenOnlyWhenTheirListWasWrittenWhole) {
    struct Case {
        const char* name;
        const char* tables;
        bool written;
    };
    const Case cases[] = {
        {"empty list", R"({"businesses": []})", true},
        {"missing", R"({"branches": []})", false},
        {"null", R"({"businesses": null})", false},
        {"wrong shape", R"({"businesses": {"id": "b1"}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(download(c.tables).businessesWritten, c.written);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SyncDownloadTest, ::testing::Values(Path::decoded, Path::streamed),
                         [](const auto& info) {
                             return std::string(info.param == Path::decoded ? "Decoded" : "Streamed");
                         });

}  // namespace
}  // namespace vx
