#pragma once

// The payload of one change that the sync queue carries to the server: a JSON
// object keyed by the server's column names, which are the SQL column names.
// Only a table builds one, from a row or a companion and a list of its own
// columns (`payloadOf`, generated for every downloaded table), so that no
// caller spells a key by hand:
//
//     const auto& customers = tables.customers();
//     const auto payload = customers.payloadOf(row, {customers.id(), customers.businessId(), customers.name()});
//
// The keys follow the order of the list. Values are converted as the server
// takes them: texts and numbers as they are, amounts as JSON numbers, flags
// as true or false, date-times as ISO-8601 text in local time without a zone
// ("2024-05-01T10:30:12.000"), NULL as null.

#include "data/local/table.h"
#include "data/local/value.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>

namespace vx::db {

// A column named in a payload, whatever the type of its values.
class PayloadColumn {
public:
    template <class T>
    PayloadColumn(const Column<T>& column) : info_(&column.info()) {}  // NOLINT: implicit by design

    const ColumnInfo& info() const { return *info_; }

private:
    const ColumnInfo* info_;
};

// The columns of a payload, in the order of its keys.
using PayloadColumns = std::initializer_list<PayloadColumn>;

// The payload of one change of `Table`.
template <class Table>
class SyncPayload {
public:
    const nlohmann::ordered_json& json() const { return json_; }

    // The payload with one more key, last, for a time that the server keeps
    // and the local table has no column for (an order item's "updated_at").
    SyncPayload withTime(const char* key, const QDateTime& time) const;

private:
    friend Table;
    explicit SyncPayload(nlohmann::ordered_json json) : json_(std::move(json)) {}

    nlohmann::ordered_json json_;
};

// --- What the generated tables build payloads with -----------------------------------

// A time as payloads carry it: local time, "yyyy-MM-ddTHH:mm:ss.zzz".
QString payloadTimeText(const QDateTime& time);

template <class Table>
SyncPayload<Table> SyncPayload<Table>::withTime(const char* key, const QDateTime& time) const {
    nlohmann::ordered_json json = json_;
    json[key] = payloadTimeText(time).toStdString();
    return SyncPayload(std::move(json));
}

inline nlohmann::ordered_json payloadValue(const QString& v) { return v.toStdString(); }
inline nlohmann::ordered_json payloadValue(qint64 v) { return v; }
inline nlohmann::ordered_json payloadValue(double v) { return v; }
inline nlohmann::ordered_json payloadValue(bool v) { return v; }
// An amount as a JSON number, the real a REAL column holds (Money::toJson).
inline nlohmann::ordered_json payloadValue(const Money& v) { return v.toJson(); }
inline nlohmann::ordered_json payloadValue(const QDateTime& v) { return payloadTimeText(v).toStdString(); }
template <class T>
nlohmann::ordered_json payloadValue(const std::optional<T>& v) {
    return v ? payloadValue(*v) : nlohmann::ordered_json(nullptr);
}

// A value of a row: always added.
template <class T>
void addPayloadValue(nlohmann::ordered_json& payload, const char* key, const T& value) {
    payload[key] = payloadValue(value);
}

// A value of a companion: added when present.
template <class T>
void addPayloadValue(nlohmann::ordered_json& payload, const char* key, const Value<T>& value) {
    if (value.present()) payload[key] = payloadValue(value.value());
}

// The position of the column among the table's columns. Throws when it is a
// column of another table.
size_t payloadColumnIndex(const TableInfo& table, const PayloadColumn& column);

}  // namespace vx::db
