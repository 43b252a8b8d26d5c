#pragma once

// What every manufacturing list shares without a widget: its paging (sizes
// 10, 50 and 100; pages counted from 0; a stored page shown clamped into
// range), the texts of its pagination bar, and the status words' texts and
// tones.

#include <QString>

#include <array>

namespace vx::mfg {

inline constexpr std::array<int, 3> kPageSizes{10, 50, 100};

struct Paging {
    qint64 size = 10;
    qint64 page = 0;  // as stored; shown clamped
};

qint64 pageCountOf(qint64 total, qint64 size);
// The stored page limited to 0 .. pages - 1; 0 without rows.
qint64 clampedPage(qint64 page, qint64 total, qint64 size);
// "21–25 of 25"; "0–0 of 0" without rows.
QString pageRangeText(qint64 total, qint64 size, qint64 shownPage);
// "3 / 3"; "0 / 0" without pages.
QString pagePositionText(qint64 total, qint64 size, qint64 shownPage);

enum class StatusTone { Green, Red, Amber };
// "done", "available", "confirmed" green; "cancelled", "out", "shortage" red; others amber.
StatusTone statusTone(const QString& word);
// "ready" green; "missing" red; others amber.
StatusTone componentStatusTone(const QString& word);
// The word with its first character in upper case ("in_progress" reads "In_progress").
QString statusText(const QString& word);
// The same with every "_" a blank ("partially_restored" reads "Partially restored").
QString componentStatusText(const QString& word);

}  // namespace vx::mfg
