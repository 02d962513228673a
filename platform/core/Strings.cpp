#include "platform/core/Strings.h"

#include "platform/core/Core.h"

namespace zemtor {

void TStrings::Check(int index, bool allowEnd) const {
    const int limit = allowEnd ? Count() : Count() - 1;
    if (index < 0 || index > limit)
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStrings::operator[](int index) const {
    Check(index, false);
    return items_[static_cast<size_t>(index)];
}

void TStrings::Put(int index, const std::string& s) {
    Check(index, false);
    items_[static_cast<size_t>(index)] = s;
    ItemChanged(lcPut, index);
    Changed();
}

int TStrings::Add(const std::string& s) {
    items_.push_back(s);
    ItemChanged(lcInserted, Count() - 1);
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int index, const std::string& s) {
    Check(index, true);
    items_.insert(items_.begin() + index, s);
    ItemChanged(lcInserted, index);
    Changed();
}

void TStrings::Delete(int index) {
    Check(index, false);
    items_.erase(items_.begin() + index);
    ItemChanged(lcDeleted, index);
    Changed();
}

void TStrings::Clear() {
    if (items_.empty()) return;
    items_.clear();
    ItemChanged(lcReset, -1);
    Changed();
}

void TStrings::Assign(const TStrings& other) {
    if (&other == this) return;
    items_ = other.items_;
    ItemChanged(lcReset, -1);
    Changed();
}

int TStrings::IndexOf(const std::string& s) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == s) return static_cast<int>(i);
    return -1;
}

}  // namespace zemtor
