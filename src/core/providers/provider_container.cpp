#include "core/providers/provider_container.h"

namespace vx {

ProviderContainer::~ProviderContainer() {
    entries_.clear();
    overrides_.clear();
    // Newest first: an object may hold on to those it was made from.
    while (!creationOrder_.empty()) creationOrder_.pop_back();
}

}  // namespace vx
