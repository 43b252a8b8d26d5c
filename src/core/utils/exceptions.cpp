#include "core/utils/exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <typeinfo>

namespace vx {

QString userMessageOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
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
