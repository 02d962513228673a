#include "platform/widgets/Edit.h"

#include <algorithm>

#include "platform/graphics/ClassicLook.h"
#include "platform/ui/Application.h"
#include "platform/ui/Timer.h"
#include "platform/widgets/WidgetMetrics.h"

namespace zemtor {

using widgets::kBorder;
using widgets::TextWidth;
using widgets::LineHeight;

namespace {

// UTF-8 steps: offsets always stay on the first byte of a character.
int NextChar(const std::string& s, int i) {
    // Skips the lead byte, then continuation bytes (10xxxxxx). In "é" (C3 A9) a step from 0 gives
    // 2; at or past the end the result is the size, which callers use as their stop.
    const int n = static_cast<int>(s.size());
    if (i >= n) return n;
    ++i;
    while (i < n && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

int PrevChar(const std::string& s, int i) {
    if (i <= 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

void Beep() {
    if (Application) Application->Beep();
}

constexpr int kCaretBlinkMs = 530;

}  // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
}

TEdit::~TEdit() = default;

void TEdit::SetText(const std::string& s) { SetTextInternal(s, 0); }

void TEdit::SetTextInternal(std::string s, int caret) {
    if (maxLength_ > 0 && static_cast<int>(s.size()) > maxLength_) {
        // The limit counts bytes, so the cut backs up to the start of a character. With a limit of
        // 4, "aéé" has 5 bytes and byte 4 is a continuation byte, so 3 bytes remain: "aé".
        int cut = maxLength_;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s.resize(cut);
    }
    const bool changed = s != text_;
    text_ = std::move(s);
    anchor_ = caret_ = std::clamp(caret, 0, static_cast<int>(text_.size()));
    if (caret == 0) scrollX_ = 0;
    ScrollToCaret();
    Invalidate();
    // Fired last, so a handler finds the text, caret and scroll position already settled.
    if (changed && OnChange) OnChange(this);
}

int TEdit::SelStart() const { return std::min(anchor_, caret_); }
int TEdit::SelLength() const { return std::abs(caret_ - anchor_); }

void TEdit::SetSelStart(int v) {
    // An offset inside a character moves back to its first byte. The call also empties the
    // selection, so set the start before the length.
    v = std::clamp(v, 0, static_cast<int>(text_.size()));
    while (v > 0 && (static_cast<unsigned char>(text_[v]) & 0xC0) == 0x80 && v < static_cast<int>(text_.size())) --v;
    anchor_ = caret_ = v;
    ScrollToCaret();
    Invalidate();
}

void TEdit::SetSelLength(int v) {
    const int start = SelStart();
    // Rounds the other way from SetSelStart: an end inside a character moves forward to take it in
    // whole. With "é" selected from 0, a length of 1 becomes 2; a negative length counts as 0.
    int end = std::clamp(start + std::max(v, 0), start, static_cast<int>(text_.size()));
    while (end < static_cast<int>(text_.size()) && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
    anchor_ = start;
    caret_ = end;
    ScrollToCaret();
    Invalidate();
}

void TEdit::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(text_.size());
    ScrollToCaret();
    Invalidate();
}

std::string TEdit::SelText() const { return text_.substr(SelStart(), SelLength()); }

TRect TEdit::TextArea() const {
    // One pixel of margin inside the well on each side.
    return {kBorder + 1, kBorder, Width() - kBorder - 1, Height() - kBorder};
}

int TEdit::XOf(int offset) const {
    return TextArea().Left - scrollX_ + TextWidth(Font(), std::string_view(text_).substr(0, offset));
}

int TEdit::OffsetAt(int x) const {
    // The boundary nearest to x.
    int best = 0, bestDist = std::abs(XOf(0) - x);
    for (int i = NextChar(text_, 0);; i = NextChar(text_, i)) {
        const int d = std::abs(XOf(i) - x);
        if (d < bestDist) {
            best = i;
            bestDist = d;
        }
        if (i >= static_cast<int>(text_.size())) break;
    }
    return best;
}

void TEdit::ScrollToCaret() {
    const TRect a = TextArea();
    if (a.Width() <= 1) return;
    const int textW = TextWidth(Font(), text_);
    const int cx = TextWidth(Font(), std::string_view(text_).substr(0, caret_));
    if (cx - scrollX_ < 0) scrollX_ = cx;
    // One pixel column is kept for the caret. In an area 100 wide with the caret at 150 and no
    // scroll yet, 150 exceeds 99, so scrollX_ becomes 51 and the caret stands in the last column.
    if (cx - scrollX_ > a.Width() - 1) scrollX_ = cx - (a.Width() - 1);
    // Never leave blank space at the right while text is hidden at the left.
    scrollX_ = std::clamp(scrollX_, 0, std::max(0, textW - (a.Width() - 1)));
    if (cx - scrollX_ < 0) scrollX_ = cx;
}

void TEdit::MoveCaret(int to, TSelectionMove selection) {
    caret_ = std::clamp(to, 0, static_cast<int>(text_.size()));
    if (selection == TSelectionMove::Collapse) anchor_ = caret_;
    ScrollToCaret();
    RestartCaret();
    Invalidate();
}

void TEdit::RestartCaret() {
    // The caret shows at once after every move, then blinks.
    caretOn_ = true;
    // The focus test keeps a caret move in an unfocused edit from starting the timer that DoExit
    // stopped.
    if (blink_ && Focused()) {
        blink_->SetEnabled(false);
        blink_->SetEnabled(true);
    }
}

void TEdit::ReplaceSelection(const std::string& s) {
    const int start = SelStart();
    std::string t = text_;
    t.replace(start, SelLength(), s);
    // Text that would pass the limit is refused whole, unlike in SetText, which shortens it. The
    // selection counts as removed first, so typing over one selected character still works in a
    // full edit.
    if (maxLength_ > 0 && static_cast<int>(t.size()) > maxLength_) {
        Refuse();
        return;
    }
    SetTextInternal(std::move(t), start + static_cast<int>(s.size()));
    RestartCaret();
}

void TEdit::Refuse() { Beep(); }

void TEdit::BoundsChanged() { ScrollToCaret(); }

void TEdit::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft && dblClicked_) {
        // The press of a double click: keep what the double click selected.
        dblClicked_ = false;
    } else if (b == mbLeft) {
        // Focus comes before the caret move because DoEnter may select the whole text; a plain
        // click then replaces that selection with its own position.
        if (CanFocus() && !Focused()) SetFocus();
        MoveCaret(OffsetAt(x), (s & ssShift) ? TSelectionMove::Extend : TSelectionMove::Collapse);
        selecting_ = true;
    }
    TWinControl::MouseDown(b, s, x, y);
}

void TEdit::MouseMove(TShiftState s, int x, int y) {
    // A move without the left button means the release was not seen here, so the drag selection
    // ends.
    if (!(s & ssLeft)) selecting_ = false;
    if (selecting_) MoveCaret(OffsetAt(x), TSelectionMove::Extend);
    TWinControl::MouseMove(s, x, y);
}

void TEdit::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft) selecting_ = false;
    TWinControl::MouseUp(b, s, x, y);
}

void TEdit::DblClick() {
    dblClicked_ = true;
    SelectAll();
    TWinControl::DblClick();
}

void TEdit::KeyDown(uint16_t& key, TShiftState s) {
    TWinControl::KeyDown(key, s);
    const bool extend = (s & ssShift) != 0;
    const TSelectionMove selection = extend ? TSelectionMove::Extend : TSelectionMove::Collapse;
    switch (key) {
        case VK_LEFT:
            MoveCaret(!extend && SelLength() ? SelStart() : PrevChar(text_, caret_), selection);
            break;
        case VK_RIGHT:
            MoveCaret(!extend && SelLength() ? SelStart() + SelLength() : NextChar(text_, caret_), selection);
            break;
        case VK_HOME:
            MoveCaret(0, selection);
            break;
        case VK_END:
            MoveCaret(static_cast<int>(text_.size()), selection);
            break;
        case VK_DELETE:
            if (!TypingAllowed()) break;
            if (SelLength() == 0) {
                if (caret_ >= static_cast<int>(text_.size())) break;
                caret_ = NextChar(text_, caret_);
            }
            ReplaceSelection("");
            break;
        default:
            break;
    }
}

void TEdit::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    const unsigned char k = static_cast<unsigned char>(key);
    if (k == 0) return;
    if (k < 32 && k != VK_BACK) return;  // Tab, Enter and Escape are not typed
    if (!TypingAllowed()) {
        TypingRefused();
        return;
    }
    if (k == VK_BACK) {
        if (SelLength() == 0) {
            if (caret_ == 0) return;
            caret_ = PrevChar(text_, caret_);
        }
        ReplaceSelection("");
        return;
    }
    // Characters arrive one code point at a time, up to U+00FF. Built from
    // a plain array: GCC 12 at -O3 takes a brace list assigned to a string
    // for a read of uninitialised bytes (-Wmaybe-uninitialized, a false positive).
    if (k < 0x80) {
        ReplaceSelection(std::string(1, key));
        return;
    }
    // Packs a code point from 80 to FF into two UTF-8 bytes: the top two bits go into the lead
    // byte, the low six into the second. E9 gives C3 A9.
    const char utf8[] = {static_cast<char>(0xC0 | (k >> 6)), static_cast<char>(0x80 | (k & 0x3F))};
    ReplaceSelection(std::string(utf8, sizeof utf8));
}

void TEdit::DoEnter() {
    if (!blink_) {
        blink_ = Make<TTimer>();
        blink_->SetEnabled(false);
        blink_->SetInterval(kCaretBlinkMs);
        blink_->SetOnTimer([this](TObject*) {
            caretOn_ = !caretOn_;
            Invalidate();
        });
    }
    caretOn_ = true;
    blink_->SetEnabled(true);
    if (autoSelect_) SelectAll();
    Invalidate();
    TWinControl::DoEnter();
}

void TEdit::WindowFocusChanged(bool focused) {
    // The caret is the focused window's only: no blinking behind other windows.
    caretOn_ = focused;
    // blink_ is null until the edit has been entered once.
    if (blink_) blink_->SetEnabled(focused);
    Invalidate();
}

void TEdit::DoExit() {
    if (blink_) blink_->SetEnabled(false);
    caretOn_ = false;
    selecting_ = false;
    Invalidate();
    TWinControl::DoExit();
}

void TEdit::Paint() {
    TCanvas& c = Canvas();
    c.Brush.Color = Color();
    c.FillRect(ClientRect());
    look::SunkenEdge(c, ClientRect());
    const TRect area = TextArea();
    TCanvas t = c.Clipped(area);
    t.Font = Font();
    if (!ControlEnabled()) t.Font.Color = clGrayText;
    const int lineH = LineHeight(t.Font);
    const int y = area.Top + (area.Height() - lineH) / 2;
    const bool focused = Focused();
    const int s0 = SelStart(), s1 = s0 + SelLength();
    if (!focused || s0 == s1) {
        t.TextOut(XOf(0), y, text_, TCanvas::TTextBackground::Transparent);
    } else {
        // The selection shows only while the edit has the focus.
        const std::string_view v(text_);
        // Each piece is placed by XOf, measured from the start of the text, so the pieces keep the
        // positions they have when the line is drawn whole.
        t.TextOut(XOf(0), y, v.substr(0, s0), TCanvas::TTextBackground::Transparent);
        t.TextOut(XOf(s1), y, v.substr(s1), TCanvas::TTextBackground::Transparent);
        t.Brush.Color = clHighlight;
        t.FillRect({XOf(s0), y, XOf(s1), y + lineH});
        TFont sel = t.Font;
        t.Font.Color = clHighlightText;
        t.TextOut(XOf(s0), y, v.substr(s0, s1 - s0), TCanvas::TTextBackground::Transparent);
        t.Font = sel;
    }
    if (CaretShown()) {
        // Holds the caret inside the clipped area when its offset falls on or past the right edge.
        const int cx = std::min(XOf(caret_), area.Right - 1);
        t.VLine(cx, y, y + lineH, clWindowText);
    }
}

}  // namespace zemtor
