#include "scene/USalva.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/Application.h"
#include "platform/files/IniFile.h"
#include "scene/TrainAssembly.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/TrainSettings.h"

namespace zemtor {

namespace {

// The layout: one row per track, tops of its three controls. The positions
// are fixed in pixels whatever the screen's height; every control is as
// wide as the screen.
struct TTrackRows {
    int line, band, rails;
};
constexpr std::array<TTrackRows, kTrainSlotCount> kTracks{{
    {0, 1, 51},
    {100, 101, 151},
    {200, 201, 251},
    {300, 301, 351},
    {400, 401, 451},
    {500, 501, 551},
}};
constexpr int kLineHeight = 1;
constexpr int kRailsHeight = 7;
static_assert(kTracks.back().rails + kRailsHeight == TSalvapantallas::kSceneRows);

// What the form stores for the banners: the width and directions that give
// the starting positions, and speeds that the settings always replace.
constexpr int kStoredBannerWidth = 61;
constexpr std::array<uint16_t, kTrainSlotCount> kStoredScrollPixels{1, 5, 1, 3, 1, 2};
constexpr std::array<TScrollDirection, kTrainSlotCount> kStoredDirections{sdRightToLeft, sdLeftToRight, sdRightToLeft,
                                                                          sdRightToLeft, sdLeftToRight, sdRightToLeft};

// The stored window: only until the first activation maximises it.
constexpr TRect kStoredBounds{191, 99, 191 + 475, 99 + 367};

}  // namespace

TSalvapantallas::TSalvapantallas(TComponent* AOwner, TSalvapantallas* Lead, int MonitorNum)
    : TForm(AOwner), lead_(Lead) {
    ReadForm([this] {
        SetName("Salvapantallas");
        SetBorderStyle(bsNone);
        SetBorderIcons(0);
        SetCaption("Salvapantallas");
        SetColor(clBlack);
        SetBounds(kStoredBounds.Left, kStoredBounds.Top, kStoredBounds.Width(), kStoredBounds.Height());

        const int designWidth = kStoredBounds.Width();
        auto image = [&](const char* name, int top, int height) {
            auto* c = Make<TImage>();
            c->SetName(name);
            c->SetBounds(0, top, designWidth, height);
            c->SetParent(this);
            return c;
        };
        auto banner = [&](const char* name, int k) {
            auto* b = Make<TBanner>();
            b->SetName(name);
            // Width before direction: Banner2 and Banner5 turn while 61 wide.
            b->SetBounds(0, kTracks[k].band, kStoredBannerWidth, kTrainHeight);
            b->SetScrollDirection(kStoredDirections[k]);
            b->SetScrollInterval(1);
            b->SetScrollPixels(kStoredScrollPixels[k]);
            b->SetColor(clBlack);
            b->SetParentColor(false);
            b->SetParent(this);
            return b;
        };
        Image1 = image("Image1", kTracks[0].line, kLineHeight);
        Image2 = image("Image2", kTracks[0].rails, kRailsHeight);
        Banner1 = banner("Banner1", 0);
        Banner2 = banner("Banner2", 1);
        Banner3 = banner("Banner3", 2);
        Banner4 = banner("Banner4", 3);
        Banner5 = banner("Banner5", 4);
        Banner6 = banner("Banner6", 5);
        Image3 = image("Image3", kTracks[1].line, kLineHeight);
        Image4 = image("Image4", kTracks[1].rails, kRailsHeight);
        Image5 = image("Image5", kTracks[2].line, kLineHeight);
        Image6 = image("Image6", kTracks[2].rails, kRailsHeight);
        Image7 = image("Image7", kTracks[3].line, kLineHeight);
        Image8 = image("Image8", kTracks[3].rails, kRailsHeight);
        Image9 = image("Image9", kTracks[4].line, kLineHeight);
        Image10 = image("Image10", kTracks[4].rails, kRailsHeight);
        Image11 = image("Image11", kTracks[5].line, kLineHeight);
        Image12 = image("Image12", kTracks[5].rails, kRailsHeight);

        OnCreate = [this](TObject* s) { FormCreate(s); };
        OnActivate = [this](TObject* s) { FormActivate(s); };
        if (!lead_) {
            OnShow = [this](TObject* s) { FormShow(s); };
            OnHide = [this](TObject* s) { FormHide(s); };
        } else {
            // One scene on several monitors: closing any part closes it all.
            OnClose = [this](TObject*, TCloseAction& action) {
                action = caNone;
                lead_->Close();
            };
        }
    });
    PlaceOnMonitor(MonitorNum);
}

void TSalvapantallas::PlaceOnMonitor(int i) {
    if (!Screen || i < 0 || i >= Screen->MonitorCount() || Monitor().MonitorNum == i) return;
    // The stored place, counted from the monitor's corner and kept inside
    // it, so that the window is on that monitor and nowhere else.
    const TRect m = Screen->Monitors(i).BoundsRect;
    const int w = std::min(kStoredBounds.Width(), m.Width());
    const int h = std::min(kStoredBounds.Height(), m.Height());
    SetBounds(m.Left + std::min(kStoredBounds.Left, m.Width() - w), m.Top + std::min(kStoredBounds.Top, m.Height() - h),
              w, h);
}

void CoverOtherMonitors(TSalvapantallas& scene) {
    if (!Application || !Screen) return;
    const int own = scene.Monitor().MonitorNum;
    for (int i = 0; i < Screen->MonitorCount(); ++i)
        if (i != own) CoverNewMonitor(scene, i);
}

void CoverNewMonitor(TSalvapantallas& scene, int monitor) {
    if (!Application || !Screen || monitor < 0 || monitor >= Screen->MonitorCount()) return;
    if (auto* follower = Application->CreateForm<TSalvapantallas>(&scene, monitor)) follower->Show();
}

TBanner* TSalvapantallas::TrackBanner(int k) const {
    const std::array<TBanner*, kTrainSlotCount> b{Banner1, Banner2, Banner3, Banner4, Banner5, Banner6};
    return b.at(static_cast<size_t>(k - 1));
}

TImage* TSalvapantallas::OverheadLine(int k) const {
    const std::array<TImage*, kTrainSlotCount> i{Image1, Image3, Image5, Image7, Image9, Image11};
    return i.at(static_cast<size_t>(k - 1));
}

TImage* TSalvapantallas::Rails(int k) const {
    const std::array<TImage*, kTrainSlotCount> i{Image2, Image4, Image6, Image8, Image10, Image12};
    return i.at(static_cast<size_t>(k - 1));
}

// ---------------------------------------------------------------- handlers

void TSalvapantallas::FormCreate(TObject*) {
    // Directions and speeds are set here, while every banner still has its
    // stored width and an empty picture: that fixes where the trains start.
    std::array<TBitmap, kTrainSlotCount> trains;
    {
        const TIniFile ini(kSettingsFileName);
        for (int k = 1; k <= kTrainSlotCount; ++k) {
            std::string why;
            trains[k - 1] = BuildTrainPicture(ini, k, *TrackBanner(k), &why);
            // Said once, by the scene proper, not again by every follower.
            if (!why.empty() && !lead_) Application->Report("track " + std::to_string(k) + " stays empty: " + why);
        }
    }

    // As wide as the monitor it covers: the primary screen's width for the
    // scene proper.
    LayOut(Monitor().Width());

    {
        const TBitmap via = BuiltInBitmaps::ByKey("Via").value_or(TBitmap());
        const TBitmap cat = BuiltInBitmaps::ByKey("Cat").value_or(TBitmap());
        for (int k = 1; k <= kTrainSlotCount; ++k) {
            if (trains[k - 1].Empty()) continue;  // no train: no line, no rails
            OverheadLine(k)->SetPicture(cat);
            Rails(k)->SetPicture(via);
        }
    }

    for (int k = 1; k <= kTrainSlotCount; ++k) {
        TrackBanner(k)->SetBitmap(trains[k - 1]);
        trains[k - 1] = TBitmap();  // the banner has its own copy
    }
}

void TSalvapantallas::LayOut(int width) {
    laidOutWidth_ = width;
    for (int k = 1; k <= kTrainSlotCount; ++k) {
        TBanner* b = TrackBanner(k);
        b->SetBounds(b->Left(), kTracks[k - 1].band, width, b->Height());
    }
    for (int k = 1; k <= kTrainSlotCount; ++k) {
        TImage* line = OverheadLine(k);
        line->SetBounds(line->Left(), kTracks[k - 1].line, width, kLineHeight);
        TImage* rails = Rails(k);
        rails->SetBounds(rails->Left(), kTracks[k - 1].rails, width, kRailsHeight);
    }
}

void TSalvapantallas::BoundsChanged() {
    TForm::BoundsChanged();
    // Only once FormCreate has laid the tracks out, and only for a new screen.
    if (laidOutWidth_ == 0) return;
    const int width = Monitor().Width();
    if (width > 0 && width != laidOutWidth_) LayOut(width);
}

void TSalvapantallas::FormShow(TObject*) {
    GetCursorPos(StartCursorPos);
    if (Application) Application->OnMessage = [this](TMsg& m, bool& handled) { AppMessage(m, handled); };
    ShowCursor(false);
}

void TSalvapantallas::FormHide(TObject*) {
    if (Application) Application->OnMessage = nullptr;
    ShowCursor(true);
}

void TSalvapantallas::FormActivate(TObject*) { SetWindowState(wsMaximized); }

void TSalvapantallas::AppMessage(TMsg& Msg, bool& /*Handled*/) {
    switch (Msg.message) {
        case WM_MOUSEMOVE: {
            // Screen positions on both sides. The message's own position is
            // relative to where the window was when the pointer moved: one
            // that arrives from before the first activation maximised the
            // window would be off by the stored position (191, 99) and end
            // the scene the moment it starts.
            TPoint p;
            if (!GetCursorPos(p)) break;
            const int64_t dx = static_cast<int64_t>(p.x) - StartCursorPos.x;
            const int64_t dy = static_cast<int64_t>(p.y) - StartCursorPos.y;
            if (std::llabs(dx) > kMouseSlack || std::llabs(dy) > kMouseSlack) Close();
            break;
        }
        case WM_KEYDOWN:
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
        case WM_NCACTIVATE:
            Close();
            break;
        default:
            break;
    }
}

void TSalvapantallas::WMSysCommand(TMessage& m) {
    // The system must not start the screensaver again while it runs.
    if (m.WParam == SC_SCREENSAVE) return;
    m.Result = DefWindowProcA(Handle(), m.Msg, m.WParam, m.LParam);
}

}  // namespace zemtor
