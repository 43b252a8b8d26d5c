#pragma once

#include "core/utils/exceptions.h"

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace vx {

// The settings of the receipt printer.
struct PrinterSettings {
    double paperWidthMm = 58;
    double marginMm = 3;
    std::optional<QString> printerUrl;   // the chosen printer's address; none: no printer chosen
    std::optional<QString> printerName;  // its display name
    bool directPrint = false;            // print straight to the printer instead of through the print dialog

    bool operator==(const PrinterSettings&) const = default;
};

// The preferences file could not be read or written.
class PreferencesError : public Exception {
public:
    using Exception::Exception;
};

// Loads and stores the receipt printer's settings in the preferences, under
// five keys of their own. A key that is absent takes the default of
// PrinterSettings; a stored value is returned as it is, without any bounds.
// A preferences file that cannot be read or written raises
// PreferencesError towards the caller.
class PrinterSettingsService {
public:
    static constexpr const char* kPaperWidthKey = "receipt_printer.paper_width_mm";
    static constexpr const char* kMarginKey = "receipt_printer.margin_mm";
    static constexpr const char* kUrlKey = "receipt_printer.url";
    static constexpr const char* kNameKey = "receipt_printer.name";
    static constexpr const char* kDirectPrintKey = "receipt_printer.direct_print";

    // Over the application's preferences (a default QSettings).
    PrinterSettingsService();
    // Over the given store, which must outlive the service.
    explicit PrinterSettingsService(QSettings& store);
    ~PrinterSettingsService();

    PrinterSettingsService(const PrinterSettingsService&) = delete;
    PrinterSettingsService& operator=(const PrinterSettingsService&) = delete;

    PrinterSettings load() const;

    // Stores the two sizes and the flag. Without a printer address, removes
    // the address and the name; with one, stores it and the name, or the
    // address again as the name when there is no name. Written through to the
    // file before returning.
    void save(const PrinterSettings& settings);

private:
    std::unique_ptr<QSettings> owned_;
    QSettings* store_;
};

}  // namespace vx
