// The words a person reads for a failure, and the text the log keeps of it.
#include "core/utils/exceptions.h"

#include "test_support.h"

#include <new>
#include <system_error>

namespace vx {
namespace {

// One failure and the two texts expected of it. The error is held as an exception_ptr so that a
// thrown value of any type, even a plain int, fits the same table.
struct FailureCase {
    const char* name;
    std::exception_ptr error;
    QString shown;   // what userMessageOf gives
    QString logged;  // what logTextOf begins with
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase; without it a failing case is printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureWords : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureWords, APersonReadsPlainWordsAndTheLogKeepsTheDetail) {
    const FailureCase& c = GetParam();
    EXPECT_EQ(userMessageOf(c.error), c.shown);
    EXPECT_FALSE(userMessageOf(c.error).startsWith(QStringLiteral("Exception")));
    // Only the beginning is compared, because the log text may go on: the what() of a
    // system_error, for one, adds the system's message after the given words.
    EXPECT_TRUE(logTextOf(c.error).startsWith(c.logged)) << logTextOf(c.error).toStdString();
}

const QString kGeneric = QString::fromLatin1(kGenericFailureText);

// The names become part of the test names, so they must be unique and hold only letters and
// digits. A message of blanks counts as no words for the person, while the log keeps its two
// spaces. For the system error the person reads the error code's message with a full stop added,
// and the context "write spool" stays in the log; that expected message is the C library's
// wording.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FailureWords,
    ::testing::Values(
        FailureCase{"OursAsItStands", std::make_exception_ptr(Exception(QStringLiteral("Select a customer"))),
                    QStringLiteral("Select a customer"), QStringLiteral("Select a customer")},
        FailureCase{"OursWithoutWords", std::make_exception_ptr(Exception(QStringLiteral("  "))), kGeneric,
                    QStringLiteral("  ")},
        FailureCase{"LibraryWordingIsNotShown", std::make_exception_ptr(std::out_of_range("vector::_M_range_check")),
                    kGeneric, QStringLiteral("vector::_M_range_check (std::out_of_range)")},
        FailureCase{"OutOfMemory", std::make_exception_ptr(std::bad_alloc()), QString::fromLatin1(kOutOfMemoryText),
                    QStringLiteral("std::bad_alloc")},
        FailureCase{"FullDiskInTheSystemsWords",
                    std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::no_space_on_device),
                                                              "write spool")),
                    QStringLiteral("No space left on device."), QStringLiteral("write spool")},
        FailureCase{"NotAnExceptionAtAll", std::make_exception_ptr(42), kGeneric, QStringLiteral("Unknown error")}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The local database's words and those of its reads are the developer's: a
// person reads what they mean, the log keeps them as they stand.
TEST(FailureWords, TheDatabasesWordsAreToldPlainly) {
    // The count decides how a failed single read is told: with 0 found the record is said to be
    // gone, while with 2 found the person gets the general text.
    const struct {
        const char* raised;
        const char* shown;
    } cases[] = {
        {"database is locked", "The database is busy with another task. Please try again in a moment."},
        {"database table is locked", "The database is busy with another task. Please try again in a moment."},
        {"Expected exactly one result, but found 0",
         "This record is no longer there. It may have been deleted meanwhile."},
        {"Invalid amount: 1e+20 is beyond the range of Money",
         "An amount in the stored data cannot be read: it is not a number this system can hold."},
        {"Unexpected null value", "A value in the stored data cannot be read."},
        {"Invalid radix-10 number: 12a", "A value in the stored data cannot be read."},
        {"database disk image is malformed", "The database file is damaged. Please contact support."},
        {"database or disk is full",
         "The disk is full: the database cannot be written. Free some space and try again."},
        // The system's own words stand, also when they speak of a database.
        {"Expected exactly one result, but found 2", "Something went wrong. Please try again."},
        {"The database of products is empty.", "The database of products is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raised);
        // Each text is raised as the application's own Exception, whose words are otherwise shown
        // as they stand, so the wording alone selects the translation.
        const std::exception_ptr error = std::make_exception_ptr(Exception(QString::fromLatin1(c.raised)));
        EXPECT_EQ(userMessageOf(error), QString::fromLatin1(c.shown));
        // Compared whole, unlike the table above: nothing is added to the log text of an
        // Exception.
        EXPECT_EQ(logTextOf(error), QString::fromLatin1(c.raised));
    }
}

TEST(FailureWords, NoFailureHasNoWords) {
    // A null pointer means no failure and gives empty texts, not the general one that an unknown
    // thrown value gets. It has to be told apart before any rethrow, since rethrowing a null
    // exception_ptr is undefined.
    EXPECT_TRUE(userMessageOf(nullptr).isEmpty());
    EXPECT_TRUE(logTextOf(nullptr).isEmpty());
}

}  // namespace
}  // namespace vx
