/*
 * Turns a row count, a page size and a stored page into the page shown and its texts, and status
 * words into texts and tones. The two paging texts expect a page already limited by clampedPage.
 */
#include "presentation/manufacturing/manufacturing_paging.h"

#include <QStringList>

#include <algorithm>

namespace vx::mfg {

qint64 pageCountOf(qint64 total, qint64 size) {
    const qint64 s = std::max<qint64>(1, size);
    // Rounds up: 25 rows at 10 a page give (25 + 9) / 10 = 3. A size below 1 counts as 1, so the
    // division never meets zero.
    return (std::max<qint64>(0, total) + s - 1) / s;
}

qint64 clampedPage(qint64 page, qint64 total, qint64 size) {
    const qint64 pages = pageCountOf(total, size);
    // Without pages the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    return pages == 0 ? 0 : std::clamp<qint64>(page, 0, pages - 1);
}

QString pageRangeText(qint64 total, qint64 size, qint64 shownPage) {
    const qint64 first = total == 0 ? 0 : shownPage * size + 1;
    // Page 2 of 25 rows at 10 would end at 30; the limit makes it 25.
    const qint64 last = total == 0 ? 0 : std::clamp<qint64>((shownPage + 1) * size, 0, total);
    return QStringLiteral("%1–%2 of %3").arg(first).arg(last).arg(total);
}

QString pagePositionText(qint64 total, qint64 size, qint64 shownPage) {
    const qint64 pages = pageCountOf(total, size);
    if (pages == 0) return QStringLiteral("0 / 0");
    return QStringLiteral("%1 / %2").arg(shownPage + 1).arg(pages);
}

StatusTone statusTone(const QString& word) {
    static const QStringList green{QStringLiteral("done"), QStringLiteral("available"), QStringLiteral("confirmed")};
    static const QStringList red{QStringLiteral("cancelled"), QStringLiteral("out"), QStringLiteral("shortage")};
    if (green.contains(word)) return StatusTone::Green;
    if (red.contains(word)) return StatusTone::Red;
    return StatusTone::Amber;
}

StatusTone componentStatusTone(const QString& word) {
    if (word == QLatin1String("ready")) return StatusTone::Green;
    if (word == QLatin1String("missing")) return StatusTone::Red;
    return StatusTone::Amber;
}

QString statusText(const QString& word) {
    if (word.isEmpty()) return QStringLiteral("—");
    return word.left(1).toUpper() + word.mid(1);
}

QString componentStatusText(const QString& word) {
    if (word.isEmpty()) return QStringLiteral("—");
    return word.left(1).toUpper() + QString(word.mid(1)).replace(QLatin1Char('_'), QLatin1Char(' '));
}

}  // namespace vx::mfg
