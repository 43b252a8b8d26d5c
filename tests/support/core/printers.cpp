/*
 * Turns values into text on the stream GoogleTest passes in, marking a null string or an invalid
 * date or time in words.
 */
#include "printers.h"

#include <ostream>

namespace {

void quoted(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

}  // namespace

void PrintTo(const QString& text, std::ostream* os) {
    // An empty QString compares equal to a null one, so the output has to tell them apart.
    if (text.isNull()) {
        *os << "(null QString)";
        return;
    }
    quoted(text, os);
}

// The size is always the full one: 250 bytes print as "250 bytes", then the first 200 and "...".
void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << "QByteArray(" << bytes.size() << " bytes: \"" << bytes.left(200).toStdString()
        << (bytes.size() > 200 ? "...\")" : "\")");
}

void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i) *os << ", ";
        // Skips the null check above, so a null element prints as "".
        quoted(texts[i], os);
    }
    *os << '}';
}

void PrintTo(const QDateTime& time, std::ostream* os) {
    *os << (time.isValid() ? time.toString(Qt::ISODateWithMs).toStdString() : std::string("(invalid QDateTime)"));
}

void PrintTo(const QDate& date, std::ostream* os) {
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(invalid QDate)"));
}

void PrintTo(const QUrl& url, std::ostream* os) { *os << "QUrl(\"" << url.toString().toStdString() << "\")"; }

namespace vx {

void PrintTo(const AppSession& session, std::ostream* os) { *os << "AppSession" << session.toJson().dump(); }

}  // namespace vx
