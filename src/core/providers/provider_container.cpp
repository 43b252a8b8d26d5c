#include "core/providers/provider_container.h"

namespace vx {

void ProviderContainer::throwOverriddenAfterRead(const char* name) {
    throw ProviderOverrideError(QStringLiteral("The provider %1 was overridden after its first read; override it "
                                               "before anything reads it")
                                    .arg(QString::fromUtf8(name)));
}

ProviderContainer::~ProviderContainer() {
    entries_.clear();
    overrides_.clear();
    // Newest first: an object may hold on to those it was made from.
    while (!creationOrder_.empty()) creationOrder_.pop_back();
}

}  // namespace vx
