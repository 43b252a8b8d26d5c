#pragma once

// The date picker of every screen: a calendar in a small dialog, limited to
// a first and a last date, starting at a given date. Cancelling picks nothing.
// Its month arrows are named "Previous month" and "Next month" and come
// before the days in the Tab order: Tab goes round the arrows, the days and
// the buttons, Shift+Tab the other way.

#include <QDate>
#include <QDialog>
#include <QList>

#include <optional>

class QCalendarWidget;

namespace vx {

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    // `initial` is moved into first .. last.
    DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);

    // The title of a picker for one date ("Sale date"): the window's and
    // the name of its calendar and days. "Select date" and "Calendar" by default.
    void setTitle(const QString& title);

    QCalendarWidget* calendar() const { return calendar_; }
    QDate selectedDate() const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void nameCalendar(const QString& name);
    void nameMonthArrows();

    QCalendarWidget* calendar_ = nullptr;
    QWidget* days_ = nullptr;
    // The stops of Tab, in order: the arrows, the days, the buttons.
    QList<QWidget*> tabRing_;
};

// Shows the picker modally; the picked date, or none when cancelled.
std::optional<QDate> pickDate(QWidget* parent, QDate initial, QDate first, QDate last);

}  // namespace vx
