#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace vx {

// One figure of a summary row: the value in bold in its colour above a small
// grey label, on a lightly tinted box. Chips side by side share their row's
// width equally (stretch 1 each). Its accessible name is "<label>: <value>".
class StatChip : public QFrame {
    Q_OBJECT
public:
    StatChip(const QString& label, const QColor& color, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const;
    QString label() const;

private:
    QLabel* value_ = nullptr;
    QLabel* label_ = nullptr;
};

}  // namespace vx
