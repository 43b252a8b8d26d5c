#pragma once

// The payment methods, once for the whole application: the form its own
// writers give a method, and how a stored method is compared with one.
//
// The application writes a method in one form: one of paymentMethods()
// ("Cash", "Mobile Money", "Bank", "Cheque") when it is one of them in any
// letter case, else the text as chosen, each without the blanks around it.
// So a sale, an invoice, a receipt and every correction write "Cash", also
// for a method that arrived from the server as "cash" and was carried over.
// Rows downloaded keep the text the server sent.
//
// A stored method is a method whatever its letter case and the blanks around
// it ("cash", " CASH" are "Cash"): every figure that takes one method's rows
// (the transactions ledger's totals by method, a branch's sales by method,
// the deposit ledgers' payments, the sales report's methods) compares through
// paymentMethodIsSql(), or isPaymentMethod() in memory, which agree. (The
// letter case is that of ASCII, the methods' own letters; the blanks are
// spaces, tabs and line ends.) The cash, bank and mobile money ledgers take
// every method whose text holds their channel's word, in any letter case
// (reports/payment_ledger.h), so a method of one of these forms is in its
// channel's ledger there too.

#include <QString>
#include <QStringList>

namespace vx::kit {

inline constexpr const char* kCashMethod = "Cash";
inline constexpr const char* kMobileMoneyMethod = "Mobile Money";
inline constexpr const char* kBankMethod = "Bank";
inline constexpr const char* kChequeMethod = "Cheque";

// The methods, in the order the forms offer them.
const QStringList& paymentMethods();

// The form the application writes a method in.
QString paymentMethodForm(const QString& method);

// Whether the stored method is `method`, one of paymentMethods().
bool isPaymentMethod(const QString& stored, const QString& method);

// The condition that the stored method `column` (an SQL expression) is
// `method` (an SQL expression of one of paymentMethods(): a placeholder bound
// to it, or paymentMethodSql()); never true for NULL.
QString paymentMethodIsSql(const QString& column, const QString& method);

// One of paymentMethods() as an SQL literal.
QString paymentMethodSql(const char* method);

// paymentMethodForm() of the stored method `column` in SQL; NULL for NULL.
QString paymentMethodFormSql(const QString& column);

}  // namespace vx::kit
