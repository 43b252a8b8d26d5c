#pragma once

// How GoogleTest prints the application's values in a failure: texts as
// text, times in ISO form, sessions as their JSON, instead of their bytes.
// GoogleTest finds these by the type's namespace; QString and the other Qt
// types live in the global one.

#include "core/providers/app_session.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <concepts>
#include <ostream>
#include <type_traits>

void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);
void PrintTo(const QStringList& texts, std::ostream* os);
void PrintTo(const QDateTime& time, std::ostream* os);
void PrintTo(const QDate& date, std::ostream* os);
void PrintTo(const QUrl& url, std::ostream* os);

namespace vx {

void PrintTo(const AppSession& session, std::ostream* os);

// An enumeration with a toString() of its own prints as that text
// ("SyncStatus.done", "error").
template <class E>
    requires std::is_enum_v<E> && requires(E e) {
        { toString(e) } -> std::convertible_to<QString>;
    }
void PrintTo(const E& value, std::ostream* os) {
    *os << QString(toString(value)).toStdString();
}

namespace db {
// Rows and companions print as their toString(): "BusinessesData(id: b1, ...)".
template <class Row>
    requires requires(const Row& row) {
        { row.toString() } -> std::convertible_to<QString>;
    }
void PrintTo(const Row& row, std::ostream* os) {
    *os << QString(row.toString()).toStdString();
}
}  // namespace db

}  // namespace vx
