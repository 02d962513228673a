#include "platform/core/Core.h"

#include <algorithm>

namespace zemtor {

TComponent::~TComponent() {
    // Owned components go in reverse order of creation, as they were built on
    // one another.
    while (!owned_.empty()) owned_.pop_back();
}

bool TComponent::Release(TComponent* c) {
    auto it = std::find_if(owned_.begin(), owned_.end(),
                           [c](const std::unique_ptr<TComponent>& p) { return p.get() == c; });
    if (it == owned_.end()) return false;
    std::unique_ptr<TComponent> doomed = std::move(*it);
    owned_.erase(it);
    return true;
}

}  // namespace zemtor
