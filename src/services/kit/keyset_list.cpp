/*
 * Builds and runs the SQL that reads a long list piece by piece, each piece bounded by row keys.
 * beyond() turns one key into a comparison, range() joins up to two of them and appends their
 * values, and scan() and keysAfter() add the result to the list's own condition. Placeholders are
 * numbered from the size of `values`, so text and values must grow in step. The resume key scan()
 * returns is meant as the `after` of the next call.
 */
#include "services/kit/keyset_list.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>

namespace vx::kit {

// Compares whole rows of terms at once. For order {name, rowid}, key terms {%1, %2}, an ascending
// list, first = 3 and through = false, it gives "name >= ?3 AND (name, rowid) > (?3, ?4)".
QString KeysetList::beyond(const RowKey& key, int first, bool through) const {
    QStringList ofRow;
    QStringList ofKey;
    for (qsizetype i = 0; i < order.size(); ++i) {
        ofRow << order[i];
        QString term = orderOfKey.value(i);
        // Counts down so that replacing "%1" cannot eat the start of "%10" in a key of ten or more
        // values.
        for (int v = int(key.size()); v >= 1; --v) {
            term.replace(QStringLiteral("%") + QString::number(v), QStringLiteral("?") + QString::number(first + v - 1));
        }
        ofKey << term;
    }
    // The first term alone too: it is what the index can seek to.
    const bool up = descending == through;
    const QString strict = through ? QStringLiteral("=") : QString();
    // Later rows have greater values in an ascending list and smaller ones in a descending list; a
    // `through` bound looks the other way and includes the key itself. A descending list read up
    // to a key thus gets ">=".
    const QString sign = up ? QStringLiteral(">") : QStringLiteral("<");
    const QString notStrict = up ? QStringLiteral(">=") : QStringLiteral("<=");
    // All seven texts go into one arg() call, which fills the places in a single pass: a "%"
    // followed by a digit inside a term is not taken for a place.
    return QStringLiteral("%1 %2 %3 AND (%4) %5%6 (%7)")
        .arg(ofRow.front(), notStrict, ofKey.front(), ofRow.join(QStringLiteral(", ")), sign, strict,
             ofKey.join(QStringLiteral(", ")));
}

QString KeysetList::range(const RowKey& after, const RowKey& through, std::vector<db::SqlValue>& values) const {
    QStringList terms;
    if (!after.empty()) {
        // The first number is taken before the key's values are appended. With two list parameters
        // and keys of two values, `after` gets ?3 and ?4, and `through` gets ?5 and ?6.
        terms << beyond(after, int(values.size()) + 1, false);
        values.insert(values.end(), after.begin(), after.end());
    }
    if (!through.empty()) {
        terms << beyond(through, int(values.size()) + 1, true);
        values.insert(values.end(), through.begin(), through.end());
    }
    return terms.isEmpty() ? QStringLiteral("1") : terms.join(QStringLiteral(" AND "));
}

QString KeysetList::orderBy() const {
    QStringList terms;
    for (const QString& term : order) terms << term + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return terms.join(QStringLiteral(", "));
}

// INDEXED BY makes SQLite fail the statement when it cannot use that index, rather than quietly
// choose a slower plan.
QString KeysetList::from() const {
    return index.isEmpty() ? table : table + QStringLiteral(" INDEXED BY ") + index;
}

KeyScanEnd KeysetList::scan(db::Executor& ex, const RowKey& after, qint64 budget,
                            const std::function<void(RowKey&&)>& each) const {
    // Rows of equal sort values (a tie) come together in the index but not
    // by rowid: they are read in the order of the index without the rowid and
    // put in order here, so that SQLite sorts nothing. A slice ends after a
    // whole tie.
    const int ties = int(keyColumns.size()) - 1;
    // Everything but the rowid. A list needs at least one sort value before the rowid, or this
    // text and the ORDER BY built below would be empty.
    const QString tieColumns = keyColumns.mid(0, ties).join(QStringLiteral(", "));
    QStringList tieOrder;
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        tieOrder << order[i] + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    const QString orderedByTies = QStringLiteral(" ORDER BY ") + tieOrder.join(QStringLiteral(", "));

    // Where the slice ends: the sort values of the row `budget` rows on,
    // looked at by SQLite alone (no row that passes nothing reaches here).
    KeyScanEnd end;
    RowKey through;
    {
        std::vector<db::SqlValue> values = args;
        QString sql = QStringLiteral("SELECT ") + tieColumns + QStringLiteral(" FROM ") + from() +
                      QStringLiteral(" WHERE ") + where;
        if (!after.empty()) sql += QStringLiteral(" AND ") + range(after, {}, values);
        // The offset counts from 0: a budget of 100 binds 99 and finds the hundredth row after
        // `after`.
        values.emplace_back(budget - 1);
        sql += orderedByTies + QStringLiteral(" LIMIT 1 OFFSET ?") + QString::number(values.size());
        ex.forEachRow(sql, values, [&](db::ResultRow&& r) {
            for (int c = 0; c < ties; ++c) through.push_back(r.at(c));
        });
        // No row at that offset means fewer than `budget` rows are left. When exactly that many
        // are left, `end` stays false, and the next call finds nothing and reports the end.
        end.end = through.empty();
        if (!end.end) {
            // After every row of that tie.
            through.emplace_back(descending ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
            end.resume = through;
        } else {
            end.resume = after;
        }
    }

    // The rows of the slice that pass the filter, ties put in order.
    std::vector<db::SqlValue> values = args;
    // The rowid comes first, so the sort values start at column 1 of the result.
    QString sql = QStringLiteral("SELECT rowid, ") + tieColumns + QStringLiteral(" FROM ") + from() +
                  QStringLiteral(" WHERE ") + where;
    if (!after.empty() || !through.empty()) sql += QStringLiteral(" AND ") + range(after, through, values);
    if (!filter.isEmpty()) sql += QStringLiteral(" AND (") + filter + QStringLiteral(")");
    sql += orderedByTies;
    RowKey tie;
    std::vector<qint64> rowids;
    // Gives out the rows of one tie in rowid order, then empties the list for the next tie. With
    // no rowids collected it does nothing.
    auto handOn = [&] {
        std::sort(rowids.begin(), rowids.end(), [this](qint64 a, qint64 b) { return descending ? a > b : a < b; });
        for (const qint64 rowid : rowids) {
            RowKey key = tie;
            key.emplace_back(rowid);
            each(std::move(key));
        }
        rowids.clear();
    };
    RowKey sortValues;
    ex.forEachRow(sql, values, [&](db::ResultRow&& r) {
        sortValues.clear();
        for (int c = 0; c < ties; ++c) sortValues.push_back(r.at(1 + c));
        // The finished tie goes out before `tie` takes the new values, because handOn() builds its
        // keys from `tie`.
        if (!rowids.empty() && sortValues != tie) handOn();
        if (rowids.empty()) tie = sortValues;
        rowids.push_back(db::readInteger(r.at(0)));
    });
    // The last tie has no following row to set it off, so it is handed on here.
    handOn();
    // At the end of the list, the walk resumes after the last tie that passed the filter; if none
    // passed, it stays at `after`. Rows behind that point which failed the filter are looked at
    // again by a later walk.
    if (end.end && !tie.empty()) {
        end.resume = tie;
        end.resume.emplace_back(descending ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
    }
    return end;
}

std::vector<RowKey> KeysetList::keysAfter(db::Executor& ex, const RowKey& after, const RowKey& through,
                                          qint64 limit) const {
    std::vector<db::SqlValue> values = args;
    QString sql = QStringLiteral("SELECT ") + keyColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  from() + QStringLiteral(" WHERE ") + where;
    if (!after.empty() || !through.empty()) sql += QStringLiteral(" AND ") + range(after, through, values);
    if (!filter.isEmpty()) sql += QStringLiteral(" AND (") + filter + QStringLiteral(")");
    // Appended after range() has added its values, so that the size is the limit's own placeholder
    // number: one list parameter and an `after` of two values make it ?4.
    values.emplace_back(limit);
    sql += QStringLiteral(" ORDER BY ") + orderBy() + QStringLiteral(" LIMIT ?") + QString::number(values.size());

    const int columns = int(keyColumns.size());
    std::vector<RowKey> keys;
    ex.forEachRow(sql, values, [&](db::ResultRow&& r) {
        RowKey key;
        key.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c) key.push_back(r.at(c));
        keys.push_back(std::move(key));
    });
    return keys;
}

// Empty keys are passed over. No keys at all give "[]", which json_each() expands to no rows.
QString rowidsJson(const std::vector<RowKey>& keys) {
    QJsonArray ids;
    for (const RowKey& key : keys) {
        if (!key.empty()) ids.append(db::readInteger(key.back()));
    }
    return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
}

}  // namespace vx::kit
