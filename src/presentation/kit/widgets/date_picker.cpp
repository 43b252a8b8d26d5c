#include "presentation/kit/widgets/date_picker.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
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

QDate DatePickerDialog::selectedDate() const { return calendar_->selectedDate(); }

std::optional<QDate> pickDate(QWidget* parent, QDate initial, QDate first, QDate last) {
    DatePickerDialog dialog(initial, first, last, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedDate();
}

}  // namespace vx
