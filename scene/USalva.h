#pragma once
// The screensaver scene: a borderless black window over the whole screen
// with six tracks one above the other, 100 rows apart. Each track is an
// overhead line (1 row), a 50-row band in which a banner scrolls the track's
// train, and the rails under it (7 rows); a track without a train stays
// black.
//
// The trains are built once, in FormCreate, from the settings file; after
// that the banners move them on their own timers. While the scene is shown
// the cursor is hidden and AppMessage watches the application's input: a
// key press or a mouse movement of more than 5 pixels from where the
// cursor was at the start closes the window, which ends the program.
//
// On a screen with several monitors each monitor gets a whole scene of its
// own, at its own size: start-up's window covers the primary monitor and is
// the scene proper (the remembered cursor position, the message filter, the
// hidden cursor); CoverOtherMonitors gives every other monitor a follower,
// a window like it with the same trains, which leaves the input to it.
// Movements count in screen coordinates, so the pointer ends the scene
// alike on every monitor, and closing any of the windows ends it.

#include "banner/Banner.h"
#include "platform/widgets/Image.h"
#include "platform/ui/Forms.h"
#include "platform/core/Messages.h"

namespace zemtor {

class TSalvapantallas : public TForm {
public:
    // Reads the form's stored layout: window settings and the eighteen
    // controls in their order of creation (also their painting order).
    // Lead is nullptr for the scene proper, which goes on the primary
    // monitor; a follower of Lead goes on monitor MonitorNum. Each is placed
    // on its monitor before FormCreate lays it out there.
    explicit TSalvapantallas(TComponent* AOwner, TSalvapantallas* Lead = nullptr, int MonitorNum = 0);

    // The form's controls, in their order of creation.
    TImage* Image1;
    TImage* Image2;
    TBanner* Banner1;
    TBanner* Banner2;
    TBanner* Banner3;
    TBanner* Banner4;
    TBanner* Banner5;
    TBanner* Banner6;
    TImage* Image3;
    TImage* Image4;
    TImage* Image5;
    TImage* Image6;
    TImage* Image7;
    TImage* Image8;
    TImage* Image9;
    TImage* Image10;
    TImage* Image11;
    TImage* Image12;

    // Track k (1 to 6): its train band, overhead line and rails.
    TBanner* TrackBanner(int k) const;
    TImage* OverheadLine(int k) const;
    TImage* Rails(int k) const;

    // Where the cursor was when the scene was shown, in screen coordinates.
    TPoint StartCursorPos{};

    // The scene proper this window follows; nullptr for the scene proper.
    TSalvapantallas* Lead() const { return lead_; }

    // ---- handlers
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormHide(TObject* Sender);
    void FormActivate(TObject* Sender);
    // The application's message filter while the scene is shown.
    void AppMessage(TMsg& Msg, bool& Handled);
    // Swallows SC_SCREENSAVE; every other command goes to DefWindowProcA.
    void WMSysCommand(TMessage& m) override;

    // How far the mouse may move from StartCursorPos, in either direction.
    static constexpr int kMouseSlack = 5;
    // The rows the six tracks take from the top of the screen: 0 to 557.
    static constexpr int kSceneRows = 558;

protected:
    // The window took a new size. When the screen it covers changed width
    // (a screensaver host's window resized), the tracks are laid out again
    // across it; the rows stay.
    void BoundsChanged() override;

private:
    // Every banner, line and rails control across width columns.
    void LayOut(int width);
    // Moves the stored window onto monitor i, unless it is there already.
    void PlaceOnMonitor(int i);
    int laidOutWidth_ = 0;  // 0 until FormCreate has laid the tracks out
    TSalvapantallas* lead_ = nullptr;
};

// Gives every monitor that scene does not cover a follower of it, owned by
// the application, and shows them. Nothing on a screen of one monitor.
// Start-up calls it right after creating the scene, so that the followers
// are up when the loop shows the scene proper (which then has the keyboard).
void CoverOtherMonitors(TSalvapantallas& scene);
// A monitor that came while the scene runs gets a follower of it the same
// way, shown at once (its trains start where a new scene's do).
void CoverNewMonitor(TSalvapantallas& scene, int monitor);

}  // namespace zemtor
