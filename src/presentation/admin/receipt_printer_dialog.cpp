#include "presentation/admin/receipt_printer_dialog.h"

#include "presentation/kit/theme/app_theme.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace vx {

namespace {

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

ReceiptPrinterDialog::ReceiptPrinterDialog(const PrinterSettings& current, std::vector<InstalledPrinter> printers,
                                           QWidget* parent)
    : QDialog(parent), printers_(std::move(printers)), address_(current.printerUrl), directPrint_(current.directPrint) {
    setObjectName(QStringLiteral("ReceiptPrinterDialog"));
    setWindowTitle(tr("Receipt printer settings"));
    setAccessibleName(tr("Receipt printer settings"));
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
    paperWidth_->addItem(tr("58 mm thermal paper"), 58.0);
    paperWidth_->addItem(tr("80 mm thermal paper"), 80.0);
    paperWidth_->setCurrentIndex(std::lround(current.paperWidthMm) == 80 ? 1 : 0);
    column->addWidget(paperWidth_);

    column->addWidget(printerDialogCaption(tr("Safe print margin"), this));
    margin_ = printerDialogBox(QStringLiteral("printMargin"), tr("Safe print margin"), this);
    for (int mm = 2; mm <= 5; ++mm) margin_->addItem(tr("%1 mm").arg(mm), double(mm));
    const int storedMargin = margin_->findData(double(std::lround(current.marginMm)));
    margin_->setCurrentIndex(storedMargin >= 0 ? storedMargin : 1);
    column->addWidget(margin_);

    column->addWidget(printerDialogCaption(tr("Preferred printer"), this));
    printer_ = printerDialogBox(QStringLiteral("preferredPrinter"), tr("Preferred printer"), this);
    printer_->addItem(tr("Ask every time (system print dialog)"), QString());
    int chosen = 0;
    for (const InstalledPrinter& p : printers_) {
        printer_->addItem(p.name, p.address);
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // The working address changes only when an entry is picked: a stored
    // printer that is not listed stays chosen until then.
    connect(printer_, &QComboBox::activated, this, [this](int index) {
        const QString address = printer_->itemData(index).toString();
        address_ = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
        refreshDirectPrint();
    });
    connect(direct_, &QCheckBox::toggled, this, [this](bool on) {
        if (address_) directPrint_ = on;
    });
    refreshDirectPrint();
}

void ReceiptPrinterDialog::refreshDirectPrint() {
    const QSignalBlocker quiet(direct_);
    direct_->setEnabled(address_.has_value());
    direct_->setChecked(address_.has_value() && directPrint_);
}

PrinterSettings ReceiptPrinterDialog::settings() const {
    PrinterSettings s;
    s.paperWidthMm = paperWidth_->currentData().toDouble();
    s.marginMm = margin_->currentData().toDouble();
    s.printerUrl = address_;
    if (address_) {
        for (const InstalledPrinter& p : printers_) {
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
