#pragma once

#include "core/utils/exceptions.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vx {

class ProviderContainer;

// A provider overridden after its first read.
class ProviderOverrideError : public Exception {
public:
    using Exception::Exception;
};

// A named recipe for one long-lived object of the application. Providers are
// constants; the objects they make live in a ProviderContainer, created on
// first read and destroyed with the container in the reverse order of creation.
template <class T>
struct Provider {
    const char* name;
    std::function<std::shared_ptr<T>(ProviderContainer&)> create;
};

// Owns the application's long-lived objects. Tests build one per test and
// override what they need; main() builds one for the whole run.
class ProviderContainer : public QObject {
    Q_OBJECT
public:
    ProviderContainer() = default;
    ~ProviderContainer() override;

    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // Replaces the provider's recipe with a fixed object. Only before the
    // provider's first read: afterwards its readers hold the first object, so
    // a late override throws ProviderOverrideError instead of being ignored.
    template <class T>
    void overrideWith(const Provider<T>& provider, std::shared_ptr<T> value) {
        if (exists(provider)) throwOverriddenAfterRead(provider.name);
        overrides_[&provider] = std::static_pointer_cast<void>(std::move(value));
    }

    // The provider's object, created on first read.
    template <class T>
    T& read(const Provider<T>& provider) {
        if (auto it = entries_.find(&provider); it != entries_.end()) {
            return *static_cast<T*>(it->second.get());
        }
        std::shared_ptr<void> value;
        if (auto it = overrides_.find(&provider); it != overrides_.end()) {
            value = it->second;
        } else {
            value = std::static_pointer_cast<void>(provider.create(*this));
        }
        entries_[&provider] = value;
        creationOrder_.push_back(value);
        return *static_cast<T*>(value.get());
    }

    // True once the provider's object exists in this container.
    template <class T>
    bool exists(const Provider<T>& provider) const {
        return entries_.count(&provider) != 0;
    }

private:
    [[noreturn]] static void throwOverriddenAfterRead(const char* name);

    std::map<const void*, std::shared_ptr<void>> overrides_;
    std::map<const void*, std::shared_ptr<void>> entries_;
    std::vector<std::shared_ptr<void>> creationOrder_;
};

// The body of a provider that only an override may serve.
template <class T>
std::shared_ptr<T> overrideInMain(ProviderContainer&) {
    throw UnimplementedError(QStringLiteral("Override in main()"));
}

}  // namespace vx
