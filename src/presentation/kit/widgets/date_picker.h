#pragma once

// The date picker of every screen: a calendar in a small dialog, limited to
// a first and a last date, starting at a given date. Cancelling picks nothing.
// Its month arrows are named "Previous month" and "Next month" and come
// before the days in the Tab order.

#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;

namespace vx {

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    // `initial` is moved into first .. last.
    DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return calendar_; }
    QDate selectedDate() const;

private:
    void nameMonthArrows();

    QCalendarWidget* calendar_ = nullptr;
};

// Shows the picker modally; the picked date, or none when cancelled.
std::optional<QDate> pickDate(QWidget* parent, QDate initial, QDate first, QDate last);

}  // namespace vx
