/*
 * Edits a working copy of the printer settings in a form and hands the result back as a
 * PrinterSettings value. The two millimetre boxes are their own state and are read through a range
 * check, while the chosen printer and the wish for direct printing live in address_ and
 * directPrint_, which the widgets' signals update. Accepting checks both boxes and closes the
 * dialog when both read. The caller then takes the result from settings(); storing it is the
 * caller's work.
 */
#include "presentation/admin/receipt_printer_dialog.h"

#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/field_error.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace vx {

namespace {

// The paper widths and margins the dialog offers, in whole millimetres.
constexpr qint64 kNarrowPaperMm = 58;
// The two widths are also the limits that paperWidthReading() checks against, so an entry outside
// 58 to 80 would be refused on saving until these constants change with it.
constexpr qint64 kWidePaperMm = 80;
constexpr qint64 kLeastMarginMm = 2;
constexpr qint64 kMostMarginMm = 5;

// The millimetres of the chosen entry, read as a typed quantity is.
FieldReading<qint64> chosenMillimetres(const QComboBox* box, qint64 minimum, qint64 maximum) {
    // The number travels as text in the item data, apart from the translated label. With no
    // current entry the data is invalid and turns into an empty string, which then meets the
    // required rule.
    return readQuantityField(box->currentData().toString(),
                             QuantityRules{.required = true, .minimum = minimum, .maximum = maximum});
}

QComboBox* printerDialogBox(const QString& objectName, const QString& accessibleName, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    return box;
}

QLabel* printerDialogCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

// The printer list is taken by value and kept, because settings() needs it later to find a name by
// address. The widgets are children of the dialog, so Qt deletes them with it.
ReceiptPrinterDialog::ReceiptPrinterDialog(const PrinterSettings& current, std::vector<InstalledPrinter> printers,
                                           QWidget* parent)
    : QDialog(parent), current_(current), printers_(std::move(printers)), address_(current.printerUrl), directPrint_(current.directPrint) {
    setObjectName(QStringLiteral("ReceiptPrinterDialog"));
    setWindowTitle(tr("Receipt printer settings"));
    setAccessibleName(tr("Receipt printer settings"));
    // The minimum gives way to a small window: a parent window 360 pixels wide makes it 360
    // instead of 480.
    setMinimumWidth(qMin(480, parent ? parent->window()->width() : 480));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);

    QLabel* heading = printerDialogCaption(tr("Receipt printer settings"), this);
    QFont big = heading->font();
    big.setPixelSize(18);
    heading->setFont(big);
    column->addWidget(heading);

    column->addWidget(printerDialogCaption(tr("Paper width"), this));
    paperWidth_ = printerDialogBox(QStringLiteral("paperWidth"), tr("Paper width"), this);
    paperWidth_->addItem(tr("%1 mm thermal paper").arg(kNarrowPaperMm), QString::number(kNarrowPaperMm));
    paperWidth_->addItem(tr("%1 mm thermal paper").arg(kWidePaperMm), QString::number(kWidePaperMm));
    // Rounding comes first because the stored width may have a fraction: 79.6 selects the 80 mm
    // entry. A width that does not round to 80, such as 72, selects 58 mm.
    paperWidth_->setCurrentIndex(std::lround(current.paperWidthMm) == kWidePaperMm ? 1 : 0);
    column->addWidget(paperWidth_);
    paperWidthError_ = new FieldError(paperWidth_, this);
    column->addWidget(paperWidthError_);

    column->addWidget(printerDialogCaption(tr("Safe print margin"), this));
    margin_ = printerDialogBox(QStringLiteral("printMargin"), tr("Safe print margin"), this);
    for (qint64 mm = kLeastMarginMm; mm <= kMostMarginMm; ++mm)
        margin_->addItem(tr("%1 mm").arg(mm), QString::number(mm));
    // A stored 4.0 is looked up as "4" and found at index 2. A margin outside 2 to 5 gives -1 and
    // falls back to index 1, the 3 mm entry.
    const int storedMargin = margin_->findData(QString::number(std::lround(current.marginMm)));
    margin_->setCurrentIndex(storedMargin >= 0 ? storedMargin : 1);
    column->addWidget(margin_);
    marginError_ = new FieldError(margin_, this);
    column->addWidget(marginError_);

    column->addWidget(printerDialogCaption(tr("Preferred printer"), this));
    printer_ = printerDialogBox(QStringLiteral("preferredPrinter"), tr("Preferred printer"), this);
    // The empty address of this entry is what the handler below turns into "no printer chosen".
    printer_->addItem(tr("Ask every time (system print dialog)"), QString());
    int chosen = 0;
    for (const InstalledPrinter& p : printers_) {
        printer_->addItem(p.name, p.address);
        // The test for 0 keeps the first match when two printers share an address. The entry just
        // added sits at count() - 1, since index 0 is taken by "Ask every time".
        if (address_ && *address_ == p.address && chosen == 0) chosen = printer_->count() - 1;
    }
    printer_->setCurrentIndex(chosen);
    column->addWidget(printer_);
    if (printers_.empty()) {
        auto* note = themedLabel(tr("Printer discovery is not available in this browser/device. The system print "
                                    "dialog will still work."),
                                 "muted", this);
        note->setObjectName(QStringLiteral("printerDiscoveryNote"));
        note->setWordWrap(true);
        column->addWidget(note);
    }

    direct_ = new QCheckBox(tr("Print directly"), this);
    direct_->setObjectName(QStringLiteral("printDirectly"));
    direct_->setAccessibleName(tr("Print directly"));
    column->addWidget(direct_);
    auto* hint = themedLabel(tr("Skip the print dialog when the selected platform supports it."), "muted", this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelPrinterSettings"));
    cancel->setAccessibleName(tr("Cancel"));
    QPushButton* save = buttons->addButton(tr("Save settings"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("savePrinterSettings"));
    save->setAccessibleName(tr("Save settings"));
    save->setDefault(true);
    // accept() is virtual, so the button reaches the checking override below although the base
    // class is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // The working address changes only when an entry is picked: a stored
    // printer that is not listed stays chosen until then.
    connect(printer_, &QComboBox::activated, this, [this](int index) {
        const QString address = printer_->itemData(index).toString();
        // "Ask every time" is held as no value, not as an empty string, because the rest of the
        // dialog tests has_value().
        address_ = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
        refreshDirectPrint();
    });
    connect(direct_, &QCheckBox::toggled, this, [this](bool on) {
        if (address_) directPrint_ = on;
    });
    // Setting the index from code does not emit activated, so the check box needs this call for
    // its first state.
    refreshDirectPrint();
}

// Makes the check box follow the working copy. directPrint_ is left alone, so going to "Ask every
// time" and back to a printer brings the earlier tick back.
void ReceiptPrinterDialog::refreshDirectPrint() {
    // Without this, setChecked() would emit toggled and the redraw would look like a choice by the
    // user.
    const QSignalBlocker quiet(direct_);
    direct_->setEnabled(address_.has_value());
    direct_->setChecked(address_.has_value() && directPrint_);
}

FieldReading<qint64> ReceiptPrinterDialog::paperWidthReading() const {
    return chosenMillimetres(paperWidth_, kNarrowPaperMm, kWidePaperMm);
}

FieldReading<qint64> ReceiptPrinterDialog::marginReading() const {
    return chosenMillimetres(margin_, kLeastMarginMm, kMostMarginMm);
}

void ReceiptPrinterDialog::accept() {
    const FieldReading<qint64> width = paperWidthReading();
    const FieldReading<qint64> margin = marginReading();
    // Both messages are set on each attempt, with no value for a field that reads, so an error
    // from an earlier attempt does not linger.
    paperWidthError_->setMessage(width.ok() ? std::nullopt : std::optional<QString>(width.message));
    marginError_->setMessage(margin.ok() ? std::nullopt : std::optional<QString>(margin.message));
    // The errors are passed in the order of the form, width before margin. Returning here keeps
    // the dialog open and accepted unsent.
    if (FieldError::focusFirst({paperWidthError_, marginError_})) return;
    QDialog::accept();
}

// An entry that does not read (accept() refuses it) keeps the stored figure.
PrinterSettings ReceiptPrinterDialog::settings() const {
    PrinterSettings s;
    const FieldReading<qint64> width = paperWidthReading();
    const FieldReading<qint64> margin = marginReading();
    s.paperWidthMm = width.ok() ? double(*width.value) : current_.paperWidthMm;
    s.marginMm = margin.ok() ? double(*margin.value) : current_.marginMm;
    s.printerUrl = address_;
    if (address_) {
        for (const InstalledPrinter& p : printers_) {
            // The first match wins, as in the constructor, so the name belongs to the entry that
            // was preselected when addresses repeat.
            if (p.address == *address_) {
                s.printerName = p.name;
                break;
            }
        }
    }
    s.directPrint = address_.has_value() && directPrint_;
    return s;
}

}  // namespace vx
