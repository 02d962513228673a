#pragma once
// TBanner: a windowless control that moves a picture through its rectangle,
// a fixed number of pixels on every tick of its own timer, in one of four
// directions: once with a gap between passes, or repeated end to end
// (NoGap). The picture is either given (SetBitmap copies it) or rendered from
// one line of text (ScrollText) or several aligned lines (Lines).
//
// Every property write with a side effect (rendering, switching the timer,
// events) does so in the order the forms rely on; see the comments below.
// ScrollPosition is a 16-bit count of pixels travelled: additions wrap
// modulo 65536 and comparisons use signed sums of picture and control
// extents, so very large pictures wrap instead of ending a pass.
//
// Each frame is composed off the screen and reaches it whole: straight into
// the form's surface (itself off the screen until the loop presents it)
// while all of the banner shows, else in a buffer of the banner's own that
// is then drawn in one copy; the buffer is kept between paints of the same
// size. A tick in gap mode repaints, and so shows, only where the picture
// was and where it is now, the rest being background in both frames; that
// holds for the banner's own painters, and a descendant's are repainted whole.
// In a preview pane (a window that shows the form at less than half its
// size) a tick draws the banner's rows of the pane at the pane's size
// instead, from the picture averaged down once for each pane row, the same
// pixels that scaling the whole frame down gives.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/graphics/Graphics.h"
#include "platform/core/Strings.h"
#include "platform/ui/Timer.h"

namespace zemtor {

enum TScrollDirection : uint8_t {
    sdRightToLeft = 0,
    sdLeftToRight = 1,
    sdTopToBottom = 2,
    sdBottomToTop = 3,
};

// Values 0 and 1 are horizontal; every other value counts as vertical.
inline bool IsHorizontal(TScrollDirection d) { return d == sdRightToLeft || d == sdLeftToRight; }

class TBanner : public TGraphicControl {
public:
    // The one error the banner raises itself.
    static constexpr const char* kNoContentError = "Assign a bitmap or text to banner before enabling";

    explicit TBanner(TComponent* AOwner);
    ~TBanner() override;

    // ---- content
    // The banner's own picture, or nullptr while a text banner is switched
    // off. Changing it through this pointer neither renders nor switches on.
    TBitmap* Bitmap() const { return picture_.get(); }
    // Copies the picture (nullptr: the banner's becomes empty), ends any text
    // content and, with AutoEnable, switches on when the copy is wider than 0.
    void SetBitmap(const TBitmap* picture);
    void SetBitmap(const TBitmap& picture) { SetBitmap(&picture); }

    const std::string& ScrollText() const { return scrollText_; }
    // Renders one line: off, Lines cleared, new picture; on only by AutoEnable.
    void SetScrollText(const std::string& text);

    // Changing the list through this reference renders nothing.
    TStrings& Lines() { return *lines_; }
    const TStrings& Lines() const { return *lines_; }
    // Copies the lines, then RenderLines (also for an empty list).
    void SetLines(const TStrings& lines);
    TAlignment LinesAlign() const { return linesAlign_; }
    void SetLinesAlign(TAlignment a);
    // Renders Lines into the picture; restores the scrolling of a banner
    // that was running, or switches on by AutoEnable.
    void RenderLines();

    // ---- scrolling
    bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool v) { autoEnable_ = v; }
    bool Enabled() const { return enabled_; }
    // No test for a change: every write runs all steps and fires its event.
    // Ignored while loading. Raises kNoContentError when there is nothing
    // to show.
    void SetEnabled(bool v);
    bool NoGap() const { return noGap_; }
    void SetNoGap(bool v) { noGap_ = v; }
    bool OnlyOnce() const { return onlyOnce_; }
    void SetOnlyOnce(bool v) { onlyOnce_ = v; }
    TScrollDirection ScrollDirection() const { return direction_; }
    // Reversal on the same axis keeps the picture where it stands; a change
    // of axis puts it against the edge the new direction enters from.
    void SetScrollDirection(TScrollDirection d);
    uint16_t ScrollInterval() const { return scrollInterval_; }
    void SetScrollInterval(uint16_t ms);
    uint16_t ScrollPixels() const { return scrollPixels_; }
    void SetScrollPixels(uint16_t v) { scrollPixels_ = v; }
    uint16_t ScrollPosition() const { return scrollPosition_; }

    // The timer's event: advance, wrap or stop, redraw at once, OnScroll.
    void ScrollTick();

    void Loaded() override;

    TNotifyEvent OnScroll, OnEnable, OnDisable;

protected:
    void Paint() override;
    // The two painters; a descendant may replace either.
    virtual void PaintWithGap();
    virtual void PaintNoGap();
    void PaintOwed() override { RepaintChanged(); }

public:
    // In a preview pane (TCustomForm::Pane) a tick draws the pane's rows of
    // the banner at the pane's size, from the picture averaged down once.
    std::optional<TRect> DrawInPane(TBitmap& pane, const TPixelScaler& scaler, bool whole) override;

private:
    // Whether the painters in use are the banner's own, which draw nothing
    // but the frame: only then may a frame be composed straight on the
    // form's surface and a gap-mode tick repaint just where the picture was
    // and is. A descendant may draw anything in its painters, so every tick
    // of one repaints the whole control, as the control promises.
    bool OwnPainters() const;
    // Extents along the axis of motion (0 for an absent picture).
    int PictureExtent() const;
    int ControlExtent() const;
    bool HasTextContent() const { return !scrollText_.empty() || lines_->Count() > 0; }
    bool PictureUsable() const { return picture_ && !picture_->Empty(); }
    // A fresh picture with the banner's font and colours on its canvas.
    void NewRenderingPicture();

    // Frame composition: false when the frame is a plain background (no
    // picture or not visible), which is then already drawn.
    bool BeginFrame();
    // One 1:1 copy along the axis of motion: picture [srcA, srcB) to the
    // frame at dstA, the whole picture across the axis; clipped.
    void CopyAlong(int srcA, int srcB, int dstA);
    // Fills what no copy covered and puts a buffered frame on the surface.
    void EndFrame();
    // A tick's repaint: of the part that can differ from the frame the
    // surface holds, when that frame is known; else of everything.
    void RepaintChanged();
    // Whether the form shows in a pane that the banner draws its part of
    // itself: its own painters, a horizontal direction, and all of it shown
    // across the whole width of the form, so that every pane pixel of its
    // rows covers pixels of ours of this banner alone, or of the rows above
    // and below it.
    bool DrawsInPane() const;
    // The pane's rows of the frame, composed from what the painters would
    // copy: all of them when whole, else where the picture is or was.
    TRect ComposeInPane(TBitmap& pane, const TPixelScaler& scaler, bool whole);

    bool autoEnable_ = true;
    bool enabled_ = false;
    bool noGap_ = false;
    bool onlyOnce_ = false;
    TScrollDirection direction_ = sdRightToLeft;
    uint16_t scrollInterval_ = 200;
    uint16_t scrollPixels_ = 4;
    uint16_t scrollPosition_ = 0;
    TAlignment linesAlign_ = taCenter;
    std::string scrollText_;
    std::unique_ptr<TBitmap> picture_;
    std::unique_ptr<TStringList> lines_;
    TTimer* scrollTimer_ = nullptr;  // owned as a component
    // Size of the last text rendering freed on switching off, so a direction
    // change meanwhile still has extents to work with.
    TSize freedSize_{};
    int renderDepth_ = 0;  // > 0 while a text rendering runs

    // Where the frame being painted is composed: the control's canvas or
    // the buffer's.
    TCanvas* frame_ = nullptr;
    // The part RepaintChanged is repainting (nullptr: everything), and
    // whether the paint under way leaves all of its frame on the surface.
    const TRect* repaintPart_ = nullptr;
    bool drawsAll_ = false;
    // The last frame left whole on the form's surface, with what its copy
    // covered along the axis ([a, b), empty when a >= b) and across it
    // ([0, across)).
    struct Shown {
        bool valid = false;
        const TBitmap* surface = nullptr;
        TPoint origin{};
        int w = 0, h = 0;
        bool horizontal = true;
        TColor color = 0;
        int a = 0, b = 0, across = 0;
    };
    Shown shown_;
    // Off-screen frame, reused while the banner's size stays the same.
    TBitmap buffer_;
    // What the copies of the current frame covered: intervals along the
    // axis, all spanning [0, coveredAcross_) across it. Kept as a member so
    // its storage is reused from frame to frame.
    struct Span {
        int a, b;
    };
    std::vector<Span> covered_;
    int coveredAcross_ = 0;

    // ---- in a preview pane
    // The painters' copies along the axis, recorded instead of drawn while
    // paneCopies_ is set: picture columns [src, src + n) at column dst.
    struct PaneCopy {
        int src, dst, n;
    };
    std::vector<PaneCopy>* paneCopies_ = nullptr;
    std::vector<PaneCopy> paneCopyList_;
    // The picture averaged down for each pane row that covers rows of the
    // banner alone (columns of the picture, the rows below it in Color), for
    // the pane and place it was made for. A new picture of the banner's
    // (SetBitmap, a rendering) counts up pictureGen_.
    struct PaneRows {
        TViewport view;
        int top = 0, height = 0, firstRow = 0;
        const TBitmap* picture = nullptr;
        uint64_t gen = 0;
        TColor color = 0;
        std::vector<std::vector<uint32_t>> rows;
    };
    PaneRows paneRows_;
    uint64_t pictureGen_ = 0;
    // The surface holds an old frame of ours, the pane the new one.
    bool paneStale_ = false;
    // What the pane holds of ours: where, and the columns of ours the
    // picture covered ([a, b), empty when a >= b).
    struct PaneShown {
        TViewport view;
        int top, w, h;
        TColor color;
        bool noGap;
        int a, b;
        bool SamePlace(const PaneShown& o) const {
            return view == o.view && top == o.top && w == o.w && h == o.h && color == o.color && noGap == o.noGap;
        }
    };
    std::optional<PaneShown> paneShown_;
    // One pane row averaged down, and the rows of ours it covers.
    std::vector<uint32_t> paneDown_;
    std::vector<const uint32_t*> paneIn_;
};

}  // namespace zemtor
