#pragma once

// The one writer of comma-separated text in the application (the exports put
// it on the clipboard): a header line without quotes, then one line per row,
// lines joined by single line feeds with none after the last line. Every data
// cell is wrapped in double quotes with each inner double quote doubled.
//
// A text cell that a spreadsheet would take for a formula (one starting with
// "=", "+", "-", "@", a tab or a carriage return) is written with a leading
// apostrophe inside its quotes, so the spreadsheet shows the text instead of
// running it. Amounts and whole numbers are no text: a negative amount is
// written as the number it is.

#include "core/utils/money.h"
#include "services/kit/money_figure.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

// One data cell: a text, an amount or a whole number.
class CsvCell {
public:
    // A text, written as given (a null text as an empty cell).
    static CsvCell text(QString value);
    // An amount rounded half away from zero to cents, with exactly two
    // decimals, a "." and no grouping or currency symbol: "1234.50", "-0.25".
    static CsvCell amount(Money value);
    // The same for a figure; one beyond range is the text "—".
    static CsvCell amount(const kit::MoneyFigure& value);
    // A whole number in plain digits: "12", "-3".
    static CsvCell number(qint64 value);

    // The cell as the CSV text holds it, quotes included.
    QString encoded() const;

private:
    enum class Kind { Text, Figure };
    CsvCell(Kind kind, QString value) : kind_(kind), value_(std::move(value)) {}

    Kind kind_;
    QString value_;
};

class CsvWriter {
public:
    // The header line's names, joined by commas as they stand.
    explicit CsvWriter(QStringList header);

    // Adds one line of cells; a row may hold another number of cells than the
    // header names (the writer does not pad nor cut).
    void addRow(std::vector<CsvCell> cells);

    // The header line and the rows, joined by line feeds.
    QString text() const;

    // An amount as its cell writes it, without the quotes: "1234.50".
    static QString amountText(Money value);

private:
    QStringList lines_;
};

}  // namespace vx
