/*
 * Keeps an ordered list of texts and reports its changes through two virtual hooks. A method given
 * an index checks it first, so a bad one raises before anything is touched. Then items_ is
 * altered, and only after that come ItemChanged and Changed, so an override already sees the new
 * list.
 */
#include "platform/core/Strings.h"

#include "platform/core/Core.h"

namespace zemtor {

namespace {
[[noreturn]] void IndexOutOfBounds(int index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

void TStrings::CheckItemIndex(int index) const {
    if (index < 0 || index >= Count()) IndexOutOfBounds(index);
}

// One past the end passes here: with three items, 3 is a place to insert but not to read.
void TStrings::CheckInsertIndex(int index) const {
    if (index < 0 || index > Count()) IndexOutOfBounds(index);
}

const std::string& TStrings::operator[](int index) const {
    CheckItemIndex(index);
    return items_[static_cast<size_t>(index)];
}

void TStrings::Put(int index, const std::string& s) {
    CheckItemIndex(index);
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
    CheckInsertIndex(index);
    items_.insert(items_.begin() + index, s);
    ItemChanged(lcInserted, index);
    Changed();
}

void TStrings::Delete(int index) {
    CheckItemIndex(index);
    items_.erase(items_.begin() + index);
    // The index is where the item stood; it now names the item that followed, if there was one.
    ItemChanged(lcDeleted, index);
    Changed();
}

void TStrings::Clear() {
    // Clearing an empty list calls no hook.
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
