/*
 * Compares payment methods and puts them in one form, in memory and as SQL text. Both sides strip
 * the same four blank characters and ignore the case of ASCII letters alone, so a change to one
 * needs the same change to the other. The list of known methods drives both paymentMethodForm()
 * and the CASE of paymentMethodFormSql().
 */
#include "services/kit/payment_methods.h"

namespace vx::kit {

namespace {

// The blanks around a method, as SQLite's trim() is given them.
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// The character codes of the blanks isBlank() accepts: space, tab, line feed and carriage return.
const QString kBlanksSql = QStringLiteral("char(32, 9, 10, 13)");

// The result is a view into the caller's text and is valid only as long as that text lives.
QStringView withoutBlanks(QStringView text) {
    while (!text.isEmpty() && isBlank(text.front())) text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back())) text.chop(1);
    return text;
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Equal but for the letter case of ASCII letters (SQLite's NOCASE).
bool equalInAnyCase(QStringView a, QStringView b) {
    // Equal lengths are needed before the loop, which indexes both texts by the length of the
    // first.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode())) return false;
    }
    return true;
}

QString trimmedSql(const QString& column) { return QStringLiteral("trim(%1, %2)").arg(column, kBlanksSql); }

}  // namespace

const QStringList& paymentMethods() {
    static const QStringList methods{QLatin1String(kCashMethod), QLatin1String(kMobileMoneyMethod),
                                     QLatin1String(kBankMethod), QLatin1String(kChequeMethod)};
    return methods;
}

// " cASH " becomes "Cash", while an unknown " Gift card " only loses its outer blanks and keeps
// its letter case.
QString paymentMethodForm(const QString& method) {
    const QStringView text = withoutBlanks(method);
    for (const QString& known : paymentMethods()) {
        if (equalInAnyCase(text, known)) return known;
    }
    return text.toString();
}

bool isPaymentMethod(const QString& stored, const QString& method) {
    // Only the stored text is stripped; `method` must come without blanks around it.
    return equalInAnyCase(withoutBlanks(stored), method);
}

QString paymentMethodIsSql(const QString& column, const QString& method) {
    return QStringLiteral("(%1 = %2 COLLATE NOCASE)").arg(trimmedSql(column), method);
}

QString paymentMethodSql(const char* method) { return QStringLiteral("'%1'").arg(QLatin1String(method)); }

QString paymentMethodFormSql(const QString& column) {
    QString sql = QStringLiteral("CASE");
    for (const QString& known : paymentMethods()) {
        const QString literal = QStringLiteral("'%1'").arg(known);
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(paymentMethodIsSql(column, literal), literal);
    }
    // A NULL column matches no WHEN and reaches the ELSE, where trim() of NULL gives NULL again.
    return sql + QStringLiteral(" ELSE %1 END").arg(trimmedSql(column));
}

}  // namespace vx::kit
