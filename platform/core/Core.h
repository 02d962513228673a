#pragma once
// Core of the component layer: the error type that carries a message text,
// the notify-event slot, and TComponent, the owner/loading-state base that
// forms, controls, timers and menus stand on.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zemtor {

// An error raised by the platform or the program. The text is what the
// application's error box shows (followed by "."); the detail, where there
// is one, goes under it: what the user can act on (a file's path and the
// system's reason).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail)) {}
    std::string Message() const { return what(); }
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

class TObject {
public:
    virtual ~TObject() = default;
};

// Event slots are called with the sender, only when assigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component has an owner and a name, and knows whether a stored
// description (a form's layout) is being read into it.
class TComponent : public TObject {
public:
    // A component made while its owner is being read from a stored
    // description is part of that description: it starts loading as well.
    explicit TComponent(TComponent* AOwner = nullptr)
        : owner_(AOwner), loading_(AOwner != nullptr && AOwner->Loading()) {}
    ~TComponent() override;

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }
    // A number of the program's own, for its handlers to tell components
    // apart; nothing in the platform reads it.
    int32_t Tag() const { return tag_; }
    void SetTag(int32_t v) { tag_ = v; }

    // Hands ownership of a component to this one; returns it for convenience.
    template <class T>
    T* Own(std::unique_ptr<T> c) {
        T* raw = c.get();
        owned_.push_back(std::move(c));
        return raw;
    }
    // Creates a component owned by this one: Make<TTimer>() == new TTimer(this).
    template <class T, class... Args>
    T* Make(Args&&... args) {
        return Own(std::make_unique<T>(this, std::forward<Args>(args)...));
    }
    // Releases (destroys) a component this one owns; false if it is not ours.
    bool Release(TComponent* c);
    // The components this one owns, in order of creation.
    int ComponentCount() const { return static_cast<int>(owned_.size()); }
    TComponent* Components(int index) const { return owned_.at(static_cast<size_t>(index)).get(); }

    // Loading state: true while a stored description is read into it.
    bool Loading() const { return loading_; }
    // The form reader calls this before setting stored properties ...
    virtual void BeginLoading() { loading_ = true; }
    // ... and this after all of them are set (the after-load hook).
    virtual void Loaded() { loading_ = false; }

private:
    TComponent* owner_;
    bool loading_ = false;
    std::string name_;
    int32_t tag_ = 0;
    std::vector<std::unique_ptr<TComponent>> owned_;
};

}  // namespace zemtor
