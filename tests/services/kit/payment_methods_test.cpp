// The payment methods: the one form the application writes a method in, and
// the comparison of a stored method in any letter case, in memory and in SQL
// alike.
#include "services/kit/payment_methods.h"

#include "data/local/sql_value.h"
#include "database_test.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::runTask;

class PaymentMethodsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
    db::SqlValue value(const QString& query, const QString& text) {
        return runTask(db->run([query, text](db::Executor& ex) { return ex.query(query, {text}).front().at(0); }));
    }
};

TEST_F(PaymentMethodsTest, AStoredMethodIsItsMethodInAnyLetterCaseAndIsWrittenInOneForm) {
    const struct {
        const char* stored;
        const char* form;
        const char* method;  // the one it is, "" for none
    } cases[] = {
        {"Cash", "Cash", "Cash"},
        {"cash", "Cash", "Cash"},
        {" CASH\t", "Cash", "Cash"},
        {"\r\ncAsH ", "Cash", "Cash"},
        {"mobile money", "Mobile Money", "Mobile Money"},
        {"MOBILE MONEY", "Mobile Money", "Mobile Money"},
        {"bank", "Bank", "Bank"},
        {"cheque ", "Cheque", "Cheque"},
        {"Mobile  Money", "Mobile  Money", ""},  // another text
        {"Bank, Cash", "Bank, Cash", ""},
        {"Cash on delivery", "Cash on delivery", ""},
        {" MTN MoMo ", "MTN MoMo", ""},
        {"KREDİ KARTI", "KREDİ KARTI", ""},
        {"ca\u017Fh", "ca\u017Fh", ""},  // a long s is no ASCII "s"
        {"\u00A0Cash", "\u00A0Cash", ""},  // a blank of another kind stays
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        SCOPED_TRACE(stored.toStdString());
        EXPECT_EQ(kit::paymentMethodForm(stored), QString::fromUtf8(c.form));
        EXPECT_EQ(db::readText(value(QStringLiteral("SELECT %1").arg(kit::paymentMethodFormSql(QStringLiteral("?1"))),
                                     stored)),
                  QString::fromUtf8(c.form));
        for (const QString& method : kit::paymentMethods()) {
            SCOPED_TRACE(method.toStdString());
            const bool is = method == QLatin1String(c.method);
            EXPECT_EQ(kit::isPaymentMethod(stored, method), is);
            // In SQL, against a literal and against a bound method.
            const QByteArray literal = method.toLatin1();
            EXPECT_EQ(db::readInteger(value(QStringLiteral("SELECT %1").arg(kit::paymentMethodIsSql(
                                                QStringLiteral("?1"), kit::paymentMethodSql(literal.constData()))),
                                            stored)),
                      is ? 1 : 0);
            const db::SqlValue bound = runTask(db->run([stored, method](db::Executor& ex) {
                return ex.query(QStringLiteral("SELECT %1").arg(kit::paymentMethodIsSql(QStringLiteral("?1"), QStringLiteral("?2"))),
                                {stored, method})
                    .front()
                    .at(0);
            }));
            EXPECT_EQ(db::readInteger(bound), is ? 1 : 0);
        }
    }
    // No method is NULL.
    const db::SqlValue none = runTask(db->run([](db::Executor& ex) {
        return ex.query(QStringLiteral("SELECT %1, %2")
                            .arg(kit::paymentMethodIsSql(QStringLiteral("NULL"), kit::paymentMethodSql(kit::kCashMethod)),
                                 kit::paymentMethodFormSql(QStringLiteral("NULL"))))
            .front()
            .at(1);
    }));
    EXPECT_TRUE(db::isNull(none));
    EXPECT_EQ(kit::paymentMethods(), QStringList({"Cash", "Mobile Money", "Bank", "Cheque"}));
}

}  // namespace
}  // namespace vx
