/*
 * Builds comma-separated text line by line. The CsvCell factories turn each value into a string
 * and mark it as text or figure; encoded() uses that mark to decide on the formula guard, then
 * quotes the cell. CsvWriter keeps finished lines, the header first, and joins them only when
 * text() is called.
 */
#include "services/kit/csv_writer.h"

#include <utility>

namespace vx {

namespace {

// The first characters by which a spreadsheet takes a cell for a formula. A
// lone "-" (the lists' "nothing here") is no formula and stays as it is.
bool startsLikeFormula(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("-")) return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

QString quotedCell(const QString& content) {
    QString out;
    out.reserve(content.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : content) {
        if (c == QLatin1Char('"')) out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

}  // namespace

CsvCell CsvCell::text(QString value) { return CsvCell(Kind::Text, std::move(value)); }

CsvCell CsvCell::amount(Money value) { return CsvCell(Kind::Figure, CsvWriter::amountText(value)); }

CsvCell CsvCell::amount(const kit::MoneyFigure& value) {
    return value.inRange() ? amount(*value.amount()) : text(kit::beyondRangeText());
}

CsvCell CsvCell::number(qint64 value) { return CsvCell(Kind::Figure, QString::number(value)); }

QString CsvCell::encoded() const {
    // The text "=A1" comes out as "'=A1" within its quotes, while the figure -3 keeps its minus
    // sign unguarded.
    if (kind_ == Kind::Text && startsLikeFormula(value_)) return quotedCell(QLatin1Char('\'') + value_);
    return quotedCell(value_);
}

CsvWriter::CsvWriter(QStringList header) { lines_.append(header.join(QLatin1Char(','))); }

void CsvWriter::addRow(std::vector<CsvCell> cells) {
    QStringList encoded;
    encoded.reserve(qsizetype(cells.size()));
    for (const CsvCell& cell : cells) encoded.append(cell.encoded());
    lines_.append(encoded.join(QLatin1Char(',')));
}

QString CsvWriter::text() const { return lines_.join(QLatin1Char('\n')); }

QString CsvWriter::amountText(Money value) {
    // After rounding the units are a whole number of cents, so this division drops nothing.
    const qint64 cents = value.roundedToCents().units() / (Money::kUnitsPerWhole / 100);
    // The magnitude as unsigned, so that the most negative count stays exact.
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    // The sign is written apart because the whole part can be 0: -25 cents gives "-", "0" and
    // "25", so "-0.25".
    QString out = cents < 0 ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / 100);
    out += QLatin1Char('.');
    // Padded to two digits: 5 cents must read ".05", not ".5".
    out += QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return out;
}

}  // namespace vx
