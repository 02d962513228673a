#pragma once
// TTimer: a message timer of the one UI thread. It fires through WM_TIMER
// messages of the application's loop, at most once per tick of 1/64 s
// (shorter intervals round up), and a late timer does not pile up.
//
// Every property write re-arms or kills the timer: it runs exactly while
// Enabled is true, Interval is not 0 and OnTimer is set. No event arrives
// after it was switched off. An exception in OnTimer goes to the
// application's error box and does not stop the timer.

#include "platform/core/Core.h"

namespace zemtor {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    unsigned Interval() const { return interval_; }  // milliseconds
    void SetInterval(unsigned ms);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    // Called by the loop when the timer is due.
    void Fire();

private:
    void Update();  // arm or kill the loop's timer to match the properties
    bool enabled_ = true;
    unsigned interval_ = 1000;
    TNotifyEvent onTimer_;
    uint32_t id_ = 0;  // the loop's timer id while armed
};

}  // namespace zemtor
