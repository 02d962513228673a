#pragma once
// Forms: TCustomForm and TForm, the program's top-level windows.
//
// A form holds one 32-bit surface the size of its client area; it and its
// controls paint into it (background in Color, then the controls in the
// order they were given their parent) and the backend shows it. Where the
// driver offers the memory it shows the window from, the surface lives
// there and presenting it copies nothing; it still reaches the screen only
// when presented. Left and
// Top are the client area's screen position, Width and Height its size; the
// window manager draws any frame outside it.
//
// Events: OnCreate (inside TApplication::CreateForm), OnShow (when it
// becomes visible, before it appears), OnActivate (every activation: showing
// it, or the window getting the focus back), OnDeactivate, OnHide (when it
// is hidden, also when the application destroys it at the end), OnClose,
// OnDestroy. An exception in OnCreate, OnShow or OnHide goes to the error
// box and the form goes on.
//
// Input arrives as window messages (WndProc, one switch): the mouse goes to
// the control under the pointer, or to the one holding the capture while a
// button is held; keys go to the focused control; Tab and Shift+Tab move the
// focus in tab order; drag and drop runs here too. WM_SYSCOMMAND goes to the
// virtual WMSysCommand, whose default is DefWindowProcA.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/backend/Backend.h"
#include "platform/backend/Viewport.h"

namespace zemtor {

class TMainMenu;
struct TMonitor;

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = uint8_t;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TPosition : uint8_t { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    // Destroys the window quietly; the application hides a form (OnHide)
    // before it destroys it.
    ~TCustomForm() override;

    // ---- window settings
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle v) { borderStyle_ = v; }
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons v) { borderIcons_ = v; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    // The window this form is a dialog of (0: none), set before it is first
    // shown: the window manager keeps it above that one.
    TWindowId OwnerWindow() const { return ownerWindow_; }
    void SetOwnerWindow(TWindowId w) { ownerWindow_ = w; }
    // poScreenCenter centres the form on the primary monitor each time it is
    // shown.
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    // wsMaximized covers the monitor the form is on (Monitor): a borderless
    // form becomes a full-screen window there; wsNormal gives the bounds
    // back.
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState s);
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int v) { SetWidth(v); }
    void SetClientHeight(int v) { SetHeight(v); }
    void SetBounds(int left, int top, int width, int height) override;
    // The monitor that holds most of the form, else the nearest one.
    TMonitor Monitor() const;

    // ---- menu bar
    // A form with a menu shows its bar in a strip above the client area: the
    // window grows by the strip, the client area keeps its size and place.
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* m);
    // Rows of the window's surface above the client area (the menu bar).
    int ClientTop() const { return clientTop_; }
    // Marks a region of the surface (menu bar included) to be painted.
    void InvalidateSurface(const TRect& surfaceRect) { InvalidateRect(surfaceRect.Offset(0, -clientTop_)); }

    // ---- showing and closing
    void SetVisible(bool v) override;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // OnClose decides (caHide by default); the main form then terminates
    // the application, another form hides, frees itself or minimises.
    void Close();
    // Destroys the form once the messages being handled are done.
    void Release();
    using TComponent::Release;  // releasing a component the form owns
    bool Active() const;
    HWND Handle() const { return hwnd_; }
    bool HandleAllocated() const { return window_ != 0; }
    TWindowId BackendWindow() const { return window_; }

    // ---- focus (the focused control gets the keys)
    TWinControl* ActiveControl() const { return activeControl_; }
    // Raises "Cannot focus a disabled or invisible window" for a control
    // that cannot take the focus. OnExit/OnEnter run when the form is active.
    void SetActiveControl(TWinControl* c);
    // The control that has the focus (got OnEnter), or nullptr.
    TWinControl* FocusedControl() const { return focused_; }
    // Moves the focus to the next (or previous) control in tab order that
    // has TabStop and can focus; false when there is none.
    bool SelectNext(TWinControl* from, bool forward);

    // ---- mouse capture and drag and drop
    TControl* CaptureControl() const { return capture_; }
    // Taking the capture from the source of a drag, or releasing it, ends
    // the drag without a drop.
    void SetCaptureControl(TControl* c);
    // Arms a drag of source: it starts at once when immediate, else when the
    // pointer has moved 5 pixels or more from where it was, in either
    // direction, with the left button held. While it runs, the control under
    // the pointer is asked at every move (OnDragOver: source, position in
    // its coordinates, state) and the cursor shows its answer; at the
    // release it is asked once more and only a yes drops. Escape, the form
    // losing the focus, WM_CANCELMODE, another control taking the capture and
    // a move without the left button (a release we never saw) cancel it.
    void BeginDrag(TControl* source, bool immediate);
    TControl* DragSource() const { return drag_.source; }
    bool Dragging() const { return drag_.source != nullptr && drag_.started; }
    // Ends a drag: dropping on what is under the pointer, or cancelling.
    enum class TDragEnd { Cancel, Drop };
    void EndDrag(TDragEnd end);
    static constexpr int DragThreshold = 5;

    // ---- messages
    void WndProc(TMessage& m) override;
    // Every WM_SYSCOMMAND; the default passes it to DefWindowProcA.
    virtual void WMSysCommand(TMessage& m);

    // ---- reading the stored layout
    // Runs build as the form reader: the form and every component made
    // meanwhile with it as owner are loading, and get Loaded() afterwards,
    // in order of creation.
    void ReadForm(const std::function<void()>& build);

    // ---- painting
    const TBitmap& Surface() const { return surface_; }
    // Marks a region (client coordinates) to be painted by the next WM_PAINT.
    void InvalidateRect(const TRect& r);
    // Paints a region at once: background, then the controls (only from
    // `from` on in painting order when given), and queues it to be shown.
    void PaintRegion(const TRect& r, const TControl* from = nullptr);

    TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy;
    TCloseEvent OnClose;

    // ---- used by the application and the controls
    void DoCreate();                   // OnCreate, errors to the error box
    void DestroyHandle();              // hides (OnHide), then destroys the window
    void WindowResized(int w, int h);  // the window manager changed the size
    void InvalidateAll() { InvalidateRect(PaintableRect()); }
    bool TakeDirty();  // moves the dirty regions to be painted
    bool TakePresents(std::vector<TRect>& out);
    // Repaints put off while the window held frames back (RepaintLater).
    std::optional<uint64_t> HeldUntilUs() const;
    void OwePaint() { owesPaint_ = true; }
    bool OwesPaint() const { return owesPaint_; }
    bool HasPresents() const { return !toPresent_.empty(); }
    void PayOwedPaints();
    void ControlRemoved(TControl* c);  // forget every pointer into c's subtree
    void ControlHidden(TControl* c);   // c became invisible or disabled
    const TRect* PaintClip() const { return painting_ ? &paintClip_ : nullptr; }
    TBitmap& MutableSurface() { return surface_; }
    void Detach();  // the application went away

    // ---- a window that shows the form at less than half its size (a
    // preview pane, TBackend::PaneViewport)
    // The form then presents the pane's own pixels: what it paints as usual
    // is scaled down into them once, at the present, and a control that can
    // draw its part there itself (TControl::DrawInPane) does so instead of
    // painting the surface. nullptr while the window shows the surface as
    // it is (or scales it up).
    const TPixelScaler* Pane() const { return pane_.get(); }
    // c draws its part of the pane before the next present.
    void DrawInPaneAtPresent(TControl* c);
    // The surface the next present shows: the pane's pixels or the form's.
    const TBitmap& PresentedSurface() const { return pane_ ? paneSurface_ : surface_; }
    // Asks the driver whether the window is a pane (again: it may have been
    // resized); a change paints everything anew.
    void FollowPane();

private:
    struct Drag {
        TControl* source = nullptr;
        TControl* target = nullptr;
        bool started = false;
        TPoint start{};
    };
    void ShowingChanged(bool show);
    void CreateWindowNow();
    // Keeps the surface in the memory the driver shows the window from, when
    // it offers some, so that presenting copies nothing; again: ask anew
    // even when already there (the window's memory may have changed).
    enum class TAskMemory { UnlessHeld, Again };
    void HoldSurfaceInWindow(TAskMemory ask);
    TRect ScreenBounds() const { return BoundsRect(); }
    // The window on the screen: the client area with the menu bar above it.
    TRect WindowBounds() const { return {left_, top_ - clientTop_, left_ + width_, top_ + height_}; }
    // The whole surface in client coordinates (the bar lies above 0).
    TRect PaintableRect() const { return {0, -clientTop_, width_, height_}; }
    TControl* ControlAtPoint(TPoint p) const;  // deepest, form coordinates
    void MouseInput(TMessage& m);
    void KeyInput(TMessage& m);
    void RouteMouse(TMessage& m);
    bool DragMouse(UINT msg, WPARAM keys, TPoint p);
    TControl* DragTargetAt(TPoint p) const;
    void DragMoveTo(TPoint p);
    void SetPointerShape(TBackend::CursorShape shape);
    void DoActivate();
    void DoDeactivate();
    void SetFocusedControl(TWinControl* c);
    void PaintChildren(const TWinControl* parent, const TRect& r, const TControl* from, bool& started);
    void CallSafely(const TNotifyEvent& ev);

    HWND hwnd_ = 0;
    TWindowId window_ = 0;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    std::string caption_;
    TPosition position_ = poDesigned;
    TWindowId ownerWindow_ = 0;
    TWindowState windowState_ = wsNormal;
    TRect restoreBounds_{};
    TBitmap surface_;
    std::vector<TRect> dirty_, toPaint_, toPresent_;
    // The pane, while the window is one: its scaler, pixels, and the
    // controls that draw there (those that asked before the next present,
    // and all that ever drew there).
    std::unique_ptr<TPixelScaler> pane_;
    TBitmap paneSurface_;
    std::vector<TControl*> paneDraws_, paneDrawers_;
    // Display rectangles of the pane to present, and one present's scratch.
    std::vector<TRect> panePresents_;
    std::vector<TRect> paneScratch_;
    // Pane's display rectangles drawn from the surface since the last present.
    void ScaleIntoPane(const std::vector<TRect>& surfaceRects);
    TRect paintClip_{};
    bool painting_ = false;
    bool owesPaint_ = false;
    TWinControl* activeControl_ = nullptr;
    TWinControl* focused_ = nullptr;
    TControl* capture_ = nullptr;
    TControl* dispatching_ = nullptr;  // the control a mouse message is going to
    Drag drag_;
    TBackend::CursorShape pointerShape_ =
        TBackend::CursorShape::Arrow;  // last set, by a drag or by the control under the pointer
    TPoint lastMouse_{};
    bool shownOnce_ = false;
    TMainMenu* menu_ = nullptr;
    int clientTop_ = 0;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

}  // namespace zemtor
