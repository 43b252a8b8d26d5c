/*
 * Saves printer settings through PrinterSettingsService into an ini file and loads them again
 * through a new QSettings on the same path. The fixture owns the folder that holds the file; a
 * test either saves and reloads, or writes the ini text by hand and only loads. Results are
 * compared as whole PrinterSettings values, and the last test makes the write itself fail.
 */
#include "core/platform/printer_settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace vx {

// GoogleTest finds this function through the namespace of its argument, so it has to stay outside
// the unnamed namespace below. An absent address or name prints as "none", which tells it apart
// from an empty one in a failure message.
void PrintTo(const PrinterSettings& s, std::ostream* os) {
    *os << "{" << s.paperWidthMm << " mm, margin " << s.marginMm << " mm, url "
        << (s.printerUrl ? s.printerUrl->toStdString() : "none") << ", name "
        << (s.printerName ? s.printerName->toStdString() : "none") << (s.directPrint ? ", direct}" : ", dialog}");
}

namespace {

// What load gives when no key is stored. The braces here and below rely on the field order: width,
// margin, address, name, direct printing.
const PrinterSettings kDefaults{58, 3, std::nullopt, std::nullopt, false};

// Preferences in an ini file of the test's own.
class PrinterSettingsTest : public ::testing::Test {
protected:
    QString iniPath() const { return dir_.filePath(QStringLiteral("preferences.ini")); }

    // A store on the file, as a fresh start of the application would open it.
    std::unique_ptr<QSettings> reopen() const { return std::make_unique<QSettings>(iniPath(), QSettings::IniFormat); }

    // The inner scope destroys the first QSettings before the second is opened. QSettings writes
    // its pending changes in its destructor at the latest, so the reload does not depend on save
    // flushing them.
    PrinterSettings saveAndReload(const PrinterSettings& settings) {
        {
            auto store = reopen();
            PrinterSettingsService(*store).save(settings);
        }
        auto store = reopen();
        return PrinterSettingsService(*store).load();
    }

    // Opening with WriteOnly empties the file first, so a second call leaves just its own text. A
    // failed ASSERT_TRUE returns from this helper, not from the test that called it.
    void writeIni(const QByteArray& text) {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Deleted with its contents when the fixture goes. GoogleTest builds a new fixture for each
    // test, so no preferences carry over.
    QTemporaryDir dir_;
};

TEST_F(PrinterSettingsTest, NothingStoredGivesDefaults) {
    auto store = reopen();
    EXPECT_EQ(PrinterSettingsService(*store).load(), kDefaults);
}

TEST_F(PrinterSettingsTest, EveryFieldSurvivesARestart) {
    const PrinterSettings chosen{80, 4.5, QStringLiteral("ipp://10.0.0.7/printers/front"), QStringLiteral("Front desk"),
                                 true};
    EXPECT_EQ(saveAndReload(chosen), chosen);
}

TEST_F(PrinterSettingsTest, StoresUnderTheFiveKeysOnly) {
    saveAndReload({80, 4.5, QStringLiteral("ipp://printer"), QStringLiteral("Front desk"), true});

    auto store = reopen();
    // The count catches a key added beside the five. The dots belong to the key names; QSettings
    // separates groups with a slash.
    EXPECT_EQ(store->allKeys().size(), 5);
    EXPECT_EQ(store->value(QStringLiteral("receipt_printer.paper_width_mm")).toDouble(), 80);
    EXPECT_EQ(store->value(QStringLiteral("receipt_printer.margin_mm")).toDouble(), 4.5);
    EXPECT_EQ(store->value(QStringLiteral("receipt_printer.url")).toString(), QStringLiteral("ipp://printer"));
    EXPECT_EQ(store->value(QStringLiteral("receipt_printer.name")).toString(), QStringLiteral("Front desk"));
    EXPECT_TRUE(store->value(QStringLiteral("receipt_printer.direct_print")).toBool());
}

TEST_F(PrinterSettingsTest, AddressWithoutNameIsStoredAsTheName) {
    const PrinterSettings loaded =
        saveAndReload({58, 3, QStringLiteral("ipp://printer"), std::nullopt, false});

    EXPECT_EQ(loaded.printerUrl, QStringLiteral("ipp://printer"));
    EXPECT_EQ(loaded.printerName, QStringLiteral("ipp://printer"));
}

TEST_F(PrinterSettingsTest, SavingWithoutAddressRemovesThePrinterAndItsName) {
    saveAndReload({58, 3, QStringLiteral("ipp://printer"), QStringLiteral("Front desk"), true});
    // The first save puts an address and a name in the file, so this one has something to remove.
    // The name passed here must not be stored either, as it comes without an address.
    const PrinterSettings loaded = saveAndReload({72, 2, std::nullopt, QStringLiteral("ignored without address"), false});

    EXPECT_EQ(loaded, (PrinterSettings{72, 2, std::nullopt, std::nullopt, false}));
    EXPECT_FALSE(reopen()->contains(QStringLiteral("receipt_printer.name")));
}

// Sizes are kept as given: the settings screen decides what it accepts.
TEST_F(PrinterSettingsTest, SizesAreNotBounded) {
    const PrinterSettings odd{0, -1.25, std::nullopt, std::nullopt, false};
    EXPECT_EQ(saveAndReload(odd), odd);
}

TEST_F(PrinterSettingsTest, FileWrittenByHandIsReadKeyByKey) {
    struct Case {
        const char* name;
        const char* ini;
        PrinterSettings expected;
    };
    // Each key falls back by itself: with only the margin stored as 5, the width is still 58. An
    // empty address is present and loads as an empty string, not as nullopt. A name without an
    // address is kept on loading, though save does not write one. QSettings keeps keys without a
    // group under [General].
    const Case cases[] = {
        {"OnlyMarginStored", "[General]\nreceipt_printer.margin_mm=5\n",
         {58, 5, std::nullopt, std::nullopt, false}},
        {"NameWithoutAddress", "[General]\nreceipt_printer.name=Kitchen\n",
         {58, 3, std::nullopt, QStringLiteral("Kitchen"), false}},
        {"EmptyAddressIsAnAddress", "[General]\nreceipt_printer.url=\n",
         {58, 3, QString(), std::nullopt, false}},
        {"NumbersThatAreNotNumbersTakeDefaults",
         "[General]\nreceipt_printer.paper_width_mm=wide\nreceipt_printer.margin_mm=\n",
         {58, 3, std::nullopt, std::nullopt, false}},
        {"UnknownFlagTakesDefault", "[General]\nreceipt_printer.direct_print=yes\n",
         {58, 3, std::nullopt, std::nullopt, false}},
        {"FlagAsDigit", "[General]\nreceipt_printer.direct_print=1\n", {58, 3, std::nullopt, std::nullopt, true}},
        {"OtherKeysIgnored", "[General]\nreceipt_printer.copies=2\nprinter.paper_width_mm=80\n", kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini);
        auto store = reopen();
        EXPECT_EQ(PrinterSettingsService(*store).load(), c.expected);
    }
}

TEST_F(PrinterSettingsTest, UnwritableFileReachesTheCaller) {
    writeIni("not a folder");
    // The parent of this path is the plain file written above, not a folder, so the ini file
    // cannot be created.
    QSettings store(iniPath() + QStringLiteral("/preferences.ini"), QSettings::IniFormat);

    EXPECT_THROW(PrinterSettingsService(store).save(kDefaults), PreferencesError);
}

}  // namespace
}  // namespace vx
