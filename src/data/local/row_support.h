#pragma once

// Helpers shared by the generated row classes: JSON values and hashing.

#include "core/utils/money.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vx::db {

inline nlohmann::ordered_json jsonOf(const QString& v) { return v.toStdString(); }
inline nlohmann::ordered_json jsonOf(qint64 v) { return v; }
inline nlohmann::ordered_json jsonOf(double v) { return v; }
inline nlohmann::ordered_json jsonOf(bool v) { return v; }
inline nlohmann::ordered_json jsonOf(const Money& v) { return v.toJson(); }
// Date-times as whole milliseconds since the epoch.
inline nlohmann::ordered_json jsonOf(const QDateTime& v) { return v.toMSecsSinceEpoch(); }
template <class T>
nlohmann::ordered_json jsonOf(const std::optional<T>& v) {
    return v ? jsonOf(*v) : nlohmann::ordered_json(nullptr);
}

inline size_t hashOf(const QString& v, size_t seed) { return ::qHash(v, seed); }
inline size_t hashOf(qint64 v, size_t seed) { return ::qHash(v, seed); }
inline size_t hashOf(double v, size_t seed) { return ::qHash(v, seed); }
inline size_t hashOf(bool v, size_t seed) { return ::qHash(v, seed); }
inline size_t hashOf(const Money& v, size_t seed) { return ::qHash(v.units(), seed); }
// By instant, as equality compares date-times.
inline size_t hashOf(const QDateTime& v, size_t seed) { return ::qHash(v.toMSecsSinceEpoch(), seed); }
template <class T>
size_t hashOf(const std::optional<T>& v, size_t seed) {
    return v ? hashOf(*v, seed) : ::qHash(0, seed);
}

// Combines the hashes of the values in order.
template <class... Ts>
size_t hashAll(size_t seed, const Ts&... values) {
    QtPrivate::QHashCombine combine;
    ((seed = combine(seed, hashOf(values, 0))), ...);
    return seed;
}

}  // namespace vx::db
