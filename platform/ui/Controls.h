#pragma once
// Controls: TControl (position, size, visibility, colour, font, events),
// TGraphicControl (windowless, painted on its parent's surface) and
// TWinControl (holds child controls, takes the keyboard focus).
//
// A form owns its controls (TComponent ownership); Parent is a raw,
// non-owning pointer that decides where a control is drawn. Children paint
// in the order they were given their parent. Every control draws itself with
// a TCanvas onto the form's one 32-bit surface.
//
// Properties are methods: Width() reads, SetWidth(v) writes. Events are
// public std::function members named as the forms name them.
//
// Input: the form turns each mouse or key message into a call of the
// control's WndProc (positions in the control's own client coordinates),
// whose one switch calls the typed virtuals below (MouseDown, KeyDown, ...);
// their defaults call the events. The wheel's delta is in 120ths of a notch
// (+120 away from the user). Drawing: Invalidate asks for a paint by the
// loop; Repaint paints at once into the form's surface, and the loop shows
// it when it next goes idle, so everything drawn in one tick reaches the
// screen in one frame.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/graphics/Graphics.h"
#include "platform/core/Messages.h"

namespace zemtor {

class TPixelScaler;

class TWinControl;
class TCustomForm;
class TPopupMenu;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
// Where a control keeps itself within its parent's client area.
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
// The pointer's shape over a control. crDefault is the window's own (the
// arrow); the drivers draw the drag shapes, and every other one as the arrow.
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crDrag = -12, crNoDrop = -13;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;  // leaves its parent

    // ---- placement (relative to the parent's client area)
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* p);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    TRect ClientRect() const { return {0, 0, width_, height_}; }
    // The control's top-left in its form's client coordinates, and on screen.
    TPoint FormOrigin() const;
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;
    // The part of the control that its parents leave visible, in its form's
    // client coordinates (empty when it is on no form).
    TRect VisibleRectInForm() const;
    // Not alNone: the parent places the control against that side of what
    // its client area has left after the controls aligned before it (top,
    // bottom, left, right, then the rest for alClient; on one side in the
    // order they stand there; one aligned or moved just now goes first among
    // those that stand alike), as wide or high as that space, whenever
    // either changes. The control keeps its own extent across the side.
    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);

    // ---- state
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    // Visible and every parent up to a shown form visible.
    bool Showing() const;
    // The platform's enabled state (mouse and keyboard input).
    bool ControlEnabled() const { return enabled_; }
    void SetControlEnabled(bool v);

    TColor Color() const { return color_; }
    void SetColor(TColor c);  // also ends ParentColor
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);  // also ends ParentFont
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);

    // Opaque controls are never erased before they paint.
    bool Opaque() const { return opaque_; }
    void SetOpaque(bool v) { opaque_ = v; }

    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* m) { popupMenu_ = m; }
    // dmAutomatic: a left press arms a drag instead of reaching MouseDown.
    TDragMode DragMode() const { return dragMode_; }
    void SetDragMode(TDragMode m) { dragMode_ = m; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v) { showHint_ = v; }
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v) { parentShowHint_ = v; }
    // Stored for the forms, as ShowHint is: no window of the system shows
    // hints, so none is drawn.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h) { hint_ = h; }
    // Taken by the pointer while it is over the control (and no drag runs).
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c) { cursor_ = c; }

    // ---- drawing
    // The form's surface seen through this control's rectangle; drawing is
    // clipped to it. Valid whenever the control is on a form.
    TCanvas& Canvas();
    // Redraw later (the next paint of the form).
    void Invalidate();
    // Redraw at once, within the call: Paint when the control is showing on
    // an existing window (with the controls above it), into the form's
    // surface; the loop shows the rectangle when it next goes idle. Not
    // erased first when opaque.
    void Repaint();
    // The same for a part of the control (client coordinates): what lies
    // outside it stays as it is.
    void Repaint(const TRect& part);
    TCustomForm* ParentForm() const;

    // The loop calls this through the form; controls override Paint.
    void PaintTo();

    // ---- events
    TNotifyEvent OnClick, OnDblClick;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // ---- input, dispatched by the form in one switch
    virtual void MouseDown(TMouseButton b, TShiftState s, int x, int y);
    virtual void MouseMove(TShiftState s, int x, int y);
    virtual void MouseUp(TMouseButton b, TShiftState s, int x, int y);
    virtual void Click();
    virtual void DblClick();
    virtual void MouseWheel(TShiftState, int /*delta*/, int /*x*/, int /*y*/) {}
    // Drag and drop: asked while a drag moves over the control; without
    // OnDragOver a control refuses.
    virtual bool DragOver(TObject* source, int x, int y, TDragState state);
    virtual void DragDrop(TObject* source, int x, int y);
    // Arms a drag of this control (immediate: start at once).
    void BeginDrag(bool immediate);
    bool Dragging() const;
    void EndDrag(bool drop);
    // Called on the source when its drag ends (target nullptr: refused or
    // cancelled); runs OnEndDrag.
    virtual void DoEndDrag(TObject* target, int x, int y);

    // While set, the mouse goes to this control whatever is under it.
    bool MouseCapture() const;
    void SetMouseCapture(bool v);

    // ---- messages: the one switch that turns a message (positions in this
    // control's client coordinates) into the typed handlers above.
    virtual void WndProc(TMessage& m);
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);
    // The pop-up menu was asked for (right button released over the control,
    // or the context-menu key): shows PopupMenu at a screen position through
    // PopupMenuHandler.
    virtual void ContextPopup(TPoint screenPos);
    // Set by the menus module, so that controls need not know menus.
    static inline std::function<void(TPopupMenu& menu, TControl& control, TPoint screenPos)> PopupMenuHandler;

protected:
    virtual void Paint() {}
    // What a window control paints under its face: its Color unless opaque.
    virtual void EraseBackground() {}
    // On: a left press and release inside the control calls Click (before
    // MouseUp). Off by default, since buttons and lists click on their own
    // terms; plain controls that want OnClick turn it on.
    void SetClickOnMouseUp(bool v) { clickOnMouseUp_ = v; }
    // The parent's colour or font changed and this control follows it.
    virtual void ParentColorChanged();
    virtual void ParentFontChanged();
    virtual void FontChanged() {}
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    // For a repaint that draws from the control's state alone: true when
    // the form's window holds frames back now, or more ticks of the timer
    // whose event runs come right after (TApplication::MoreTicksComing), and
    // PaintOwed is then called before the form is next presented (once,
    // however many were put off).
    bool RepaintLater();
    virtual void PaintOwed() {}

public:
    // A control that can draw what the pane shows of it at the pane's own
    // size draws it into pane (display pixels of the form's surface) and
    // says where: a part of the control's display rows, all of them when
    // whole, else where its picture changed since it last drew there
    // (empty: nowhere). Nothing when it cannot; what the pane shows of it is
    // then the form's surface scaled down, which the control must keep up
    // to date itself. Called by the form before it presents, for a control
    // that asked (TCustomForm::DrawInPaneAtPresent), and whole whenever the
    // form scaled pixels down over it.
    virtual std::optional<TRect> DrawInPane(TBitmap& /*pane*/, const TPixelScaler& /*scaler*/, bool /*whole*/) {
        return std::nullopt;
    }

private:
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true, enabled_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    TFont font_;
    bool parentFont_ = true;
    bool opaque_ = false;
    bool owesPaint_ = false;
    TPopupMenu* popupMenu_ = nullptr;
    TDragMode dragMode_ = dmManual;
    bool showHint_ = false, parentShowHint_ = true;
    std::string hint_;
    TCursor cursor_ = crDefault;
    TAlign align_ = alNone;
    TCanvas canvas_;
    bool clickOnMouseUp_ = false, clicked_ = false;
    friend class TWinControl;
    friend class TCustomForm;
};

// Windowless: no focus, no children, painted onto the parent's surface.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;  // children leave it

    const std::vector<TControl*>& Controls() const { return controls_; }
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    // The topmost visible, enabled child under a point of the client area
    // (the last given this parent lies on top).
    TControl* ControlAtPos(TPoint p) const;

    // ---- focus
    // The index among the parent's window children; setting it moves the
    // control there and renumbers the others.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int v);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }
    // The window children in tab order.
    const std::vector<TWinControl*>& TabList() const { return tabList_; }
    // Visible and enabled up to the form (the form itself need not be shown).
    virtual bool CanFocus() const;
    // The form's focused control is this one (the keys come here while the
    // form is active).
    bool Focused() const;
    void SetFocus();
    TNotifyEvent OnEnter, OnExit;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

    virtual void KeyDown(uint16_t& key, TShiftState s);
    virtual void KeyUp(uint16_t& key, TShiftState s);
    virtual void KeyPress(char& key);
    virtual void DoEnter();
    virtual void DoExit();
    // A navigation key the form offers to every control before the focused
    // one sees it (Ctrl+Tab turns a notebook's pages); true when taken.
    virtual bool DialogKey(uint16_t /*key*/, TShiftState /*shift*/) { return false; }
    // The form's window lost (false) or got back (true) the keyboard while
    // this control keeps the form's focus: no OnExit or OnEnter, but a caret
    // hides or shows again.
    virtual void WindowFocusChanged(bool /*focused*/) {}

    void WndProc(TMessage& m) override;

    // Places the aligned children (see TControl::SetAlign) in the client
    // area as it is now. Where two stand alike on their side, first (the
    // control whose change asked for it) goes nearer the side.
    void AlignControls(const TControl* first = nullptr);

protected:
    // A window control fills itself with its Color, paints its face, then
    // its children paint on top.
    void EraseBackground() override;
    void ParentColorChanged() override;
    void ParentFontChanged() override;

private:
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;  // window children in tab order
    int tabOrder_ = -1;
    bool tabStop_ = false;
    bool aligning_ = false;
    friend class TControl;
    friend class TCustomForm;
};

}  // namespace zemtor
