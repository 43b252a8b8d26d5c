#include "core/utils/exceptions.h"

#include <QCoreApplication>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <typeinfo>

namespace vx {

namespace {

struct FailureText {
    Q_DECLARE_TR_FUNCTIONS(Failures)
};

// The plain words for a message of the local database or of its reads of
// stored rows, which are written for the developer; none for any other
// message. (The database layer lies above this one, so its failures are
// known here by their wording: SQLite's own texts and the reads' texts.)
std::optional<QString> dataLayerWords(const QString& message) {
    auto startsWith = [&message](const char* start) { return message.startsWith(QLatin1String(start)); };
    // SQLite's words for a file or a table another connection holds (SQLITE_BUSY, SQLITE_LOCKED).
    if (startsWith("database is locked") || startsWith("database table is locked") ||
        startsWith("database schema is locked")) {
        return FailureText::tr("The database is busy with another task. Please try again in a moment.");
    }
    // A single-row read that found nothing: the record went meanwhile.
    if (message == QLatin1String("Expected exactly one result, but found 0"))
        return FailureText::tr("This record is no longer there. It may have been deleted meanwhile.");
    // Two records where one was expected, a column the code names wrongly: slips of the program.
    if (startsWith("Expected exactly one result, but found ") || startsWith("Expected at most one result, but found ") ||
        startsWith("No column named ")) {
        return QString::fromLatin1(kGenericFailureText);
    }
    // A stored amount beyond what Money holds, or no amount at all.
    if (startsWith("Invalid amount: "))
        return FailureText::tr("An amount in the stored data cannot be read: it is not a number this system can hold.");
    // Another stored value that is not of its column's kind.
    if (startsWith("Invalid radix-10 number: ") || startsWith("Invalid double: ") ||
        startsWith("Unexpected null value") || startsWith("Null value read for the non-nullable column ")) {
        return FailureText::tr("A value in the stored data cannot be read.");
    }
    // The rest of SQLite's own words: a damaged or full file, a failed disk.
    if (startsWith("database disk image is malformed") || startsWith("file is not a database"))
        return FailureText::tr("The database file is damaged. Please contact support.");
    if (startsWith("database or disk is full"))
        return FailureText::tr("The disk is full: the database cannot be written. Free some space and try again.");
    if (startsWith("disk I/O error") || startsWith("unable to open database file"))
        return FailureText::tr("The database file cannot be read or written. Please try again.");
    if (startsWith("attempt to write a readonly database"))
        return FailureText::tr("The database file cannot be written. Please check its permissions.");
    return std::nullopt;
}

}  // namespace

QString userMessageOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        if (std::optional<QString> words = dataLayerWords(e.message())) return *words;
        if (!e.message().trimmed().isEmpty()) return e.message();
    } catch (const std::bad_alloc&) {
        return QString::fromLatin1(kOutOfMemoryText);
    } catch (const std::system_error& e) {
        // The operating system's description of its own error ("No space
        // left on device"), without the library's wording around it.
        const QString text = QString::fromLocal8Bit(e.code().message());
        if (!text.trimmed().isEmpty()) return text + QLatin1Char('.');
    } catch (...) {
    }
    return QString::fromLatin1(kGenericFailureText);
}

namespace {

// The readable name of a type ("std::out_of_range"), as the compiler's ABI spells it.
QString typeNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

}  // namespace

QString logTextOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()) + QStringLiteral(" (") + typeNameOf(typeid(e)) +
               QLatin1Char(')');
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace vx
