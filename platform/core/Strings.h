#pragma once
// TStrings / TStringList: the ordered list of texts the forms and the banner
// use (list box items, banner lines, wagon lists).

#include <cstdint>
#include <string>
#include <vector>

namespace zemtor {

class TStrings {
public:
    virtual ~TStrings() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // Index out of range raises "List index out of bounds (%d)".
    const std::string& operator[](int index) const;
    const std::string& Strings(int index) const { return (*this)[index]; }
    void Put(int index, const std::string& s);

    int Add(const std::string& s);
    void Insert(int index, const std::string& s);  // index == Count() appends
    void Delete(int index);
    void Clear();
    void Assign(const TStrings& other);
    int IndexOf(const std::string& s) const;  // exact match, -1 if none

    const std::vector<std::string>& Items() const { return items_; }

    // What changed, for owners that keep state per item (a list box's
    // selection follows the item it was on).
    enum TListChange : uint8_t { lcInserted, lcDeleted, lcPut, lcReset };

protected:
    // Called after every change, so owners (a list box) can react.
    virtual void Changed() {}
    // Called after each change, just before Changed(), with the item it
    // touched (lcReset: the whole list, index -1).
    virtual void ItemChanged(TListChange, int /*index*/) {}

private:
    // Raise the list's index error unless index names an item, or (for an
    // insertion) an item or the end of the list.
    void CheckItemIndex(int index) const;
    void CheckInsertIndex(int index) const;
    std::vector<std::string> items_;
};

class TStringList : public TStrings {};

}  // namespace zemtor
