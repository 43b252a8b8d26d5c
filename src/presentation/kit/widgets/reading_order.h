#pragma once

// Figures, signs and dates inside right-to-left pages. In a page laid out
// right to left a text's run of neutral characters takes the page's
// direction: "-96" reads "96-", "+2" "2+", "09 Dec 2026" "Dec 2026 09" and
// "Remove (-)" "(-) Remove". The texts below are the formatters' texts as a
// widget shows them there, wrapped in Unicode's directional isolates, which
// draw nothing. Only widgets take them: what is printed, exported, parsed or
// compared takes the formatter's own text.

#include "core/utils/formatters.h"

#include <QString>
#include <Qt>

namespace vx {

class ProviderContainer;

// U+2066 LEFT-TO-RIGHT ISOLATE, U+2068 FIRST STRONG ISOLATE and U+2069 POP
// DIRECTIONAL ISOLATE; U+200F RIGHT-TO-LEFT MARK.
inline constexpr QChar kLeftToRightIsolate = QChar(0x2066);
inline constexpr QChar kFirstStrongIsolate = QChar(0x2068);
inline constexpr QChar kPopDirectionalIsolate = QChar(0x2069);
inline constexpr QChar kRightToLeftMark = QChar(0x200F);

// A figure, a signed number, an amount or a date as a widget shows it: laid
// out right to left (`direction`, by default the application's), the text
// between U+2066 and U+2069, so that it reads in its English order whatever
// surrounds it. A text of digits and their separators alone reads the same
// in both directions and is left as it is, as is the empty text and every
// text laid out left to right.
QString shownFigure(const QString& figure);
QString shownFigure(const QString& figure, Qt::LayoutDirection direction);

// A label holding a sign or a figure beside its words ("Remove (-)",
// "Add (+)"): laid out right to left, the text between U+2068 and U+2069, so
// that it runs in the direction of its own first letter: an English label as
// in English, an Arabic one as in Arabic. Left to right, the text itself.
QString shownLabel(const QString& label);
QString shownLabel(const QString& label, Qt::LayoutDirection direction);

// A caption that ends in a colon before its figure or field ("Total:",
// "Discount (UGX):"), as its label shows it: laid out right to left, the
// text after a right-to-left mark, which draws nothing. A plain label runs
// in the direction of its text's first letter, so an English caption would
// keep its colon at its right end, away from the figure on its left; after
// the mark the caption runs right to left as the page does, its words in
// their English order and its colon at its left end, beside the figure, as
// an Arabic caption reads (":Total"); it also keeps to the page's leading
// side. Left to right, the text itself.
QString shownCaption(const QString& caption);
QString shownCaption(const QString& caption, Qt::LayoutDirection direction);

// A text that may hold figures, as a table cell shows it: one with a digit
// and no right-to-left letter ("-96", "UGX -1,500", "05 Mar 2024",
// "INV-0001") through shownFigure(), so that it reads as in English; any
// other (an Arabic name, a text without digits, one already shown) as it is.
// For tables whose columns mix names and figures.
QString shownCell(const QString& text);
QString shownCell(const QString& text, Qt::LayoutDirection direction);

// The text without the isolates that shownFigure() and shownLabel() add and
// the mark that shownCaption() adds.
QString withoutIsolates(const QString& shown);

// A figure as an item model gives it for `role`: shown (shownFigure()) for
// Qt::DisplayRole, which is drawn, and plain for every other role (what a
// screen reader reads, a tooltip, an editor's text).
QString figureForRole(const QString& figure, int role);

// Fmt's texts as widgets show them, each through shownFigure().
class ShownFmt {
public:
    explicit ShownFmt(Fmt fmt = Fmt()) : fmt_(std::move(fmt)) {}
    // The shown texts of the current currency of the container.
    static ShownFmt of(ProviderContainer& container);

    // The formatter itself, for texts that are printed, exported or compared.
    const Fmt& plain() const { return fmt_; }

    QString money(double amount) const { return shownFigure(fmt_.money(amount)); }
    QString money(Money amount) const { return shownFigure(fmt_.money(amount)); }
    QString compact(double value) const { return shownFigure(fmt_.compact(value)); }
    static QString num(double value) { return shownFigure(Fmt::num(value)); }
    static QString date(const QDateTime& time) { return shownFigure(Fmt::date(time)); }
    static QString dateTime(const QDateTime& time) { return shownFigure(Fmt::dateTime(time)); }

private:
    Fmt fmt_;
};

}  // namespace vx
