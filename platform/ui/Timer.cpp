#include "platform/ui/Timer.h"

#include "platform/ui/Application.h"

namespace zemtor {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    if (id_ && Application) Application->KillTimer(id_);
}

void TTimer::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Update();
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == interval_) return;
    interval_ = ms;
    Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    Update();
}

void TTimer::Update() {
    if (id_) {
        if (Application) Application->KillTimer(id_);
        id_ = 0;
    }
    // Without an application there is no loop to deliver ticks.
    if (enabled_ && interval_ != 0 && onTimer_ && Application) id_ = Application->SetTimer(this, interval_);
}

void TTimer::Fire() {
    if (!enabled_ || !onTimer_) return;
    // A copy: the handler may replace its own slot or destroy the timer.
    const TNotifyEvent handler = onTimer_;
    handler(this);
}

}  // namespace zemtor
