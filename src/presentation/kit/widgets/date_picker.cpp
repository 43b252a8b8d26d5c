#include "presentation/kit/widgets/date_picker.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Select date"));
    setAccessibleName(tr("Select date"));
    if (last < first) last = first;
    calendar_ = new QCalendarWidget(this);
    calendar_->setAccessibleName(tr("Calendar"));
    calendar_->setDateRange(first, last);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setSelectedDate(initial.isValid() ? std::clamp(initial, first, last) : first);
    nameMonthArrows();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click or Enter on a day picks it.
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    layout->addWidget(buttons);
}

void DatePickerDialog::nameMonthArrows() {
    // The calendar's own arrows have neither a name nor a place in the Tab
    // order: a keyboard reaches them before the days, a screen reader says
    // what they do. Tab focus alone, so that a click leaves the focus on the days.
    auto* previous = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    auto* next = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    auto* days = calendar_->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!previous || !next) return;
    previous->setAccessibleName(tr("Previous month"));
    previous->setToolTip(tr("Previous month"));
    next->setAccessibleName(tr("Next month"));
    next->setToolTip(tr("Next month"));
    previous->setFocusPolicy(Qt::TabFocus);
    next->setFocusPolicy(Qt::TabFocus);
    setTabOrder(previous, next);
    if (days) setTabOrder(next, days);
}

QDate DatePickerDialog::selectedDate() const { return calendar_->selectedDate(); }

std::optional<QDate> pickDate(QWidget* parent, QDate initial, QDate first, QDate last) {
    DatePickerDialog dialog(initial, first, last, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedDate();
}

}  // namespace vx
