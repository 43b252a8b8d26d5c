#pragma once

#include "core/platform/printer_settings.h"
#include "core/utils/number_parsers.h"
#include "presentation/kit/print/installed_printers.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;

namespace vx {

class FieldError;

// How receipts are printed on this device: paper width, safe margin, a
// preferred installed printer and whether receipts go to it directly. The
// dialog edits a working copy of the settings; settings() gives what "Save
// settings" stores.
class ReceiptPrinterDialog : public QDialog {
    Q_OBJECT
public:
    ReceiptPrinterDialog(const PrinterSettings& current, std::vector<InstalledPrinter> printers,
                         QWidget* parent = nullptr);

    // The settings of the working copy: the chosen printer's name from the
    // list (its address when it is not listed), direct printing only with a
    // printer chosen.
    PrinterSettings settings() const;

    QComboBox* paperWidthBox() const { return paperWidth_; }
    QComboBox* marginBox() const { return margin_; }
    QComboBox* printerBox() const { return printer_; }
    QCheckBox* directPrintBox() const { return direct_; }

    void accept() override;

private:
    void refreshDirectPrint();
    FieldReading<qint64> paperWidthReading() const;
    FieldReading<qint64> marginReading() const;

    PrinterSettings current_;
    std::vector<InstalledPrinter> printers_;
    std::optional<QString> address_;
    bool directPrint_ = false;
    QComboBox* paperWidth_ = nullptr;
    QComboBox* margin_ = nullptr;
    FieldError* paperWidthError_ = nullptr;
    FieldError* marginError_ = nullptr;
    QComboBox* printer_ = nullptr;
    QCheckBox* direct_ = nullptr;
};

}  // namespace vx
