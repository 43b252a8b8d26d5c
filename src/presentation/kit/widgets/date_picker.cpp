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
    if (last < first) last = first;
    calendar_ = new QCalendarWidget(this);
    days_ = calendar_->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    setWindowTitle(tr("Select date"));
    setAccessibleName(tr("Select date"));
    nameCalendar(tr("Calendar"));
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
    tabRing_ << buttons->button(QDialogButtonBox::Ok) << buttons->button(QDialogButtonBox::Cancel);
}

void DatePickerDialog::setTitle(const QString& title) {
    setWindowTitle(title);
    setAccessibleName(title);
    nameCalendar(title);
}

void DatePickerDialog::nameCalendar(const QString& name) {
    // The days take the focus in the calendar's place: a screen reader names them as it.
    calendar_->setAccessibleName(name);
    if (days_) days_->setAccessibleName(name);
}

void DatePickerDialog::nameMonthArrows() {
    // The calendar's own arrows have neither a name nor a place in the Tab
    // order: a keyboard reaches them before the days, a screen reader says
    // what they do. Tab focus alone, so that a click leaves the focus on the days.
    auto* previous = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    auto* next = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    if (!previous || !next) return;
    previous->setAccessibleName(tr("Previous month"));
    previous->setToolTip(tr("Previous month"));
    next->setAccessibleName(tr("Next month"));
    next->setToolTip(tr("Next month"));
    previous->setFocusPolicy(Qt::TabFocus);
    next->setFocusPolicy(Qt::TabFocus);
    setTabOrder(previous, next);
    if (days_) setTabOrder(next, days_);
    tabRing_ << previous << next;
    if (days_) tabRing_ << days_;
}

bool DatePickerDialog::focusNextPrevChild(bool next) {
    // The calendar passes its focus to the days: in Qt's own order a Tab
    // from the last button comes round to the calendar, so to the days,
    // past the arrows inside it. The ring keeps the order of its stops.
    QList<QWidget*> stops;
    for (QWidget* stop : tabRing_)
        if (stop->isVisibleTo(this) && stop->isEnabled() && (stop->focusPolicy() & Qt::TabFocus)) stops << stop;
    const qsizetype at = stops.indexOf(focusWidget());
    if (at < 0) return QDialog::focusNextPrevChild(next);
    const qsizetype count = stops.size();
    stops.at((at + (next ? 1 : count - 1)) % count)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QDate DatePickerDialog::selectedDate() const { return calendar_->selectedDate(); }

std::optional<QDate> pickDate(QWidget* parent, QDate initial, QDate first, QDate last) {
    DatePickerDialog dialog(initial, first, last, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedDate();
}

}  // namespace vx
