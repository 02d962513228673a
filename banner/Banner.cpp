#include "banner/Banner.h"

#include <algorithm>
#include <typeinfo>

namespace zemtor {

namespace {

// Counts nested text renderings for the time of one rendering.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

}  // namespace

// ---------------------------------------------------------------- lifetime

TBanner::TBanner(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Every frame covers the whole rectangle, so nothing needs erasing first.
    SetOpaque(true);
    SetWidth(100);
    SetHeight(100);
    // The control library's own default for a control's colour.
    SetColor(clWindow);
    SetParentColor(true);
    picture_ = std::make_unique<TBitmap>();
    lines_ = std::make_unique<TStringList>();
    scrollTimer_ = Make<TTimer>();
    scrollTimer_->SetEnabled(false);
    scrollTimer_->SetInterval(200);
    scrollInterval_ = 200;
    scrollTimer_->SetOnTimer([this](TObject*) { ScrollTick(); });
}

TBanner::~TBanner() {
    // The timer goes first so that no tick can reach a half-destroyed banner.
    Release(scrollTimer_);
    scrollTimer_ = nullptr;
    lines_.reset();
    picture_.reset();
}

void TBanner::Loaded() {
    TGraphicControl::Loaded();
    if (!scrollText_.empty()) SetScrollText(scrollText_);
    if (lines_->Count() > 0) RenderLines();
    if (autoEnable_ && picture_ && picture_->Height() > 0) SetEnabled(true);
}

// ---------------------------------------------------------------- content

void TBanner::SetBitmap(const TBitmap* picture) {
    if (!picture_) picture_ = std::make_unique<TBitmap>();
    picture_->Assign(picture);
    ++pictureGen_;
    scrollText_.clear();
    lines_->Clear();
    if (autoEnable_ && picture_->Width() != 0) SetEnabled(true);
}

void TBanner::NewRenderingPicture() {
    picture_ = std::make_unique<TBitmap>();
    ++pictureGen_;
    TCanvas& c = picture_->Canvas();
    c.Font = Font();
    c.Pen.Color = Color();
    c.Brush.Color = Color();
}

void TBanner::SetScrollText(const std::string& text) {
    // A copy: text may be our own ScrollText, which changes on the way.
    const std::string t = text;  // NOLINT(performance-unnecessary-copy-initialization)
    DepthGuard rendering(renderDepth_);
    SetEnabled(false);
    lines_->Clear();
    NewRenderingPicture();
    TCanvas& c = picture_->Canvas();
    const TSize size = c.TextExtent(t);
    picture_->SetSize(size.cx, size.cy);
    c.FillRect({0, 0, size.cx, size.cy});
    c.TextOut(0, 0, t);
    scrollText_ = t;
    if (autoEnable_) SetEnabled(true);
}

void TBanner::SetLines(const TStrings& lines) {
    if (&lines != lines_.get()) lines_->Assign(lines);
    RenderLines();
}

void TBanner::SetLinesAlign(TAlignment a) {
    if (a == linesAlign_) return;
    linesAlign_ = a;
    if (lines_->Count() > 0) RenderLines();
}

void TBanner::RenderLines() {
    DepthGuard rendering(renderDepth_);
    const bool wasScrolling = enabled_;
    SetEnabled(false);
    scrollText_.clear();
    NewRenderingPicture();
    TCanvas& c = picture_->Canvas();

    const int count = lines_->Count();
    std::vector<int> widths(static_cast<size_t>(count));
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        widths[static_cast<size_t>(i)] = c.TextWidth((*lines_)[i]);
        if (widths[static_cast<size_t>(i)] > widest) widest = widths[static_cast<size_t>(i)];
    }
    const int lineHeight = c.TextHeight("Xj");
    picture_->SetSize(widest, count * lineHeight);
    c.FillRect({0, 0, widest, picture_->Height()});
    for (int i = 0; i < count; ++i) {
        const int slack = widest - widths[static_cast<size_t>(i)];
        int x = slack / 2;
        if (linesAlign_ == taLeftJustify) x = 0;
        if (linesAlign_ == taRightJustify) x = slack;
        c.TextOut(x, i * lineHeight, (*lines_)[i]);
    }
    if (wasScrolling || autoEnable_) SetEnabled(true);
}

// ---------------------------------------------------------------- scrolling

void TBanner::SetEnabled(bool v) {
    if (Loading()) return;
    if (v && !PictureUsable()) {
        // A rendering that switches on and still has nothing to show would
        // render again for ever: text that renders to nothing counts as no
        // content at all.
        if (renderDepth_ > 0 || !HasTextContent()) throw Exception(kNoContentError);
        if (lines_->Count() > 0) RenderLines();
        else SetScrollText(scrollText_);
        if (!PictureUsable()) throw Exception(kNoContentError);
    }
    if (!v && HasTextContent() && picture_) {
        // The rendering is only a cache of the text; it is made again on
        // switching on, with the font and colour of that time.
        freedSize_ = {picture_->Width(), picture_->Height()};
        picture_.reset();
    }
    scrollTimer_->SetEnabled(v);
    enabled_ = v;
    if (v) {
        if (OnEnable) OnEnable(this);
    } else if (OnDisable) {
        OnDisable(this);
    }
}

void TBanner::SetScrollDirection(TScrollDirection d) {
    const TScrollDirection o = direction_;
    if (d == o) return;
    // A text banner that is off has no picture: use the size of its last
    // rendering, which is what switching on will most likely render again.
    const int pw = picture_ ? picture_->Width() : freedSize_.cx;
    const int ph = picture_ ? picture_->Height() : freedSize_.cy;
    int p = scrollPosition_;
    if (IsHorizontal(d)) p = IsHorizontal(o) ? pw + Width() - p : pw;
    else p = IsHorizontal(o) ? ph : ph + Height() - p;
    scrollPosition_ = static_cast<uint16_t>(p);
    direction_ = d;
}

void TBanner::SetScrollInterval(uint16_t ms) {
    scrollTimer_->SetInterval(ms);
    scrollInterval_ = static_cast<uint16_t>(scrollTimer_->Interval());
}

int TBanner::PictureExtent() const {
    if (!picture_) return 0;
    return IsHorizontal(direction_) ? picture_->Width() : picture_->Height();
}

int TBanner::ControlExtent() const { return IsHorizontal(direction_) ? Width() : Height(); }

void TBanner::ScrollTick() {
    scrollPosition_ = static_cast<uint16_t>(scrollPosition_ + scrollPixels_);
    const int64_t pe = PictureExtent();
    const int64_t ce = ControlExtent();
    if (noGap_) {
        // Repeated subtraction of the extent, done at once; a position equal
        // to the extent stays. Nothing to repeat without an extent.
        if (pe <= 0) scrollPosition_ = 0;
        else if (scrollPosition_ > pe) scrollPosition_ = static_cast<uint16_t>((scrollPosition_ - 1) % pe + 1);
    } else if (pe + ce < scrollPosition_) {
        if (onlyOnce_) SetEnabled(false);
        else scrollPosition_ = 0;
    }
    // Every frame is drawn from the position alone, and the one put off
    // repaints from where the last drawn frame had the picture. In a pane
    // the frame is drawn there, once for all ticks before its present.
    if (DrawsInPane()) ParentForm()->DrawInPaneAtPresent(this);
    else if (!RepaintLater()) RepaintChanged();
    if (OnScroll) OnScroll(this);
}

// ---------------------------------------------------------------- painting

bool TBanner::OwnPainters() const {
    // Any class derived from the banner may have replaced a painter; which
    // one it did is not worth knowing for the saving.
    return typeid(*this) == typeid(TBanner);
}

void TBanner::Paint() {
    if (noGap_) PaintNoGap();
    else PaintWithGap();
}

bool TBanner::BeginFrame() {
    const int w = Width(), h = Height();
    if (paneCopies_) return picture_ && Visible() && w > 0 && h > 0;  // only the copies are wanted
    TCanvas& own = Canvas();
    shown_.valid = false;  // until this frame is drawn whole
    paneShown_.reset();    // a pane shows this frame scaled down, if any
    if (!picture_ || !Visible()) {
        own.Pen.Color = Color();
        own.Brush.Color = Color();
        own.Rectangle({0, 0, w, h});
        return false;
    }
    if (w <= 0 || h <= 0) return false;
    // The form's surface reaches the screen only when the loop presents it,
    // after the paint: a frame composed straight into it shows as whole as
    // one composed aside, one copy cheaper. Only for painters that draw
    // nothing but the frame, and only while all of it shows.
    const TPoint fo = FormOrigin(), o = own.Origin();
    const bool direct = OwnPainters() && own.Target() && VisibleRectInForm() == Bounds(fo.x, fo.y, w, h);
    // Whether the surface holds all of this frame afterwards: the paint
    // reaches all we asked for, and the rest (of a part we repaint) holds
    // the frame before, which differs only there.
    drawsAll_ = direct && own.ClipRect() == (repaintPart_ ? *repaintPart_ : ClientRect()).Offset(o.x, o.y);
    if (direct) {
        frame_ = &own;
    } else {
        if (buffer_.Width() != w || buffer_.Height() != h) buffer_.SetSize(w, h);
        frame_ = &buffer_.Canvas();
    }
    frame_->Brush.Color = Color();
    covered_.clear();
    coveredAcross_ = 0;
    return true;
}

void TBanner::CopyAlong(int srcA, int srcB, int dstA) {
    if (srcB <= srcA) return;
    const TBitmap& pic = *picture_;
    const bool horizontal = IsHorizontal(direction_);
    const TRect want = horizontal ? TRect{srcA, 0, srcB, pic.Height()} : TRect{0, srcA, pic.Width(), srcB};
    const int wantX = horizontal ? dstA : 0, wantY = horizontal ? 0 : dstA;
    // Clip the source to the picture, then the destination to the banner,
    // moving the other side along, so what we record is what was drawn.
    const TRect s = want.Intersect({0, 0, pic.Width(), pic.Height()});
    if (s.Empty()) return;
    const int dx = wantX + (s.Left - want.Left), dy = wantY + (s.Top - want.Top);
    const TRect d = Bounds(dx, dy, s.Width(), s.Height()).Intersect({0, 0, Width(), Height()});
    if (d.Empty()) return;
    if (paneCopies_) {
        if (horizontal) paneCopies_->push_back({s.Left + d.Left - dx, d.Left, d.Width()});
        return;
    }
    frame_->CopyRect(d, pic, Bounds(s.Left + d.Left - dx, s.Top + d.Top - dy, d.Width(), d.Height()));
    if (horizontal) {
        covered_.push_back({d.Left, d.Right});
        coveredAcross_ = d.Bottom;
    } else {
        covered_.push_back({d.Top, d.Bottom});
        coveredAcross_ = d.Right;
    }
}

void TBanner::EndFrame() {
    if (paneCopies_) return;
    // Only what no copy covered gets the background, so each pixel of the
    // frame is written once.
    const bool horizontal = IsHorizontal(direction_);
    const int w = Width(), h = Height();
    const int along = horizontal ? w : h;
    auto fill = [&](int a0, int a1, int c0, int c1) {
        const TRect r = horizontal ? TRect{a0, c0, a1, c1} : TRect{c0, a0, c1, a1};
        frame_->FillRect(r.Intersect({0, 0, w, h}));
    };
    std::sort(covered_.begin(), covered_.end(), [](const Span& x, const Span& y) { return x.a < y.a; });
    int next = 0;
    for (const Span& s : covered_) {
        if (s.a > next) fill(next, s.a, 0, coveredAcross_);
        next = std::max(next, s.b);
    }
    fill(next, along, 0, coveredAcross_);
    fill(0, along, coveredAcross_, horizontal ? h : w);
    if (frame_ == &buffer_.Canvas()) Canvas().Draw(0, 0, buffer_);
    frame_ = nullptr;

    // Remembered for the next tick, which then repaints only what changes.
    shown_.valid = drawsAll_;
    if (!drawsAll_) return;
    const TCanvas& own = Canvas();
    shown_.surface = own.Target();
    shown_.origin = own.Origin();
    shown_.w = w;
    shown_.h = h;
    shown_.horizontal = horizontal;
    shown_.color = Color();
    shown_.a = shown_.b = 0;
    for (const Span& s : covered_) {
        shown_.a = shown_.b > shown_.a ? std::min(shown_.a, s.a) : s.a;
        shown_.b = std::max(shown_.b, s.b);
    }
    shown_.across = shown_.b > shown_.a ? coveredAcross_ : 0;
}

void TBanner::RepaintChanged() {
    const int w = Width(), h = Height();
    const bool horizontal = IsHorizontal(direction_);
    const TCanvas& own = Canvas();
    // In gap mode the one copy moves over a plain background: only where
    // it was and where it is now can differ from the frame on the surface.
    // No-gap mode moves everything.
    if (noGap_ || !picture_ || !shown_.valid || !OwnPainters() || shown_.w != w || shown_.h != h ||
        shown_.horizontal != horizontal || shown_.color != Color() || shown_.surface != own.Target() ||
        shown_.origin != own.Origin()) {
        Repaint();
        return;
    }
    // Where the leading copy lies along the axis (the painters draw nowhere
    // else), clipped to the control.
    const int c = horizontal ? w : h;
    const int e = horizontal ? picture_->Width() : picture_->Height();
    const int p = scrollPosition_;
    const int origin = direction_ == sdRightToLeft || direction_ == sdBottomToTop ? c - p : p - e;
    int a = std::max(origin, 0), b = std::min(origin + e, c);
    int across = std::min(horizontal ? picture_->Height() : picture_->Width(), horizontal ? h : w);
    if (b <= a || across <= 0) a = b = across = 0;
    if (shown_.b > shown_.a) {
        a = b > a ? std::min(a, shown_.a) : shown_.a;
        b = std::max(b, shown_.b);
        across = std::max(across, shown_.across);
    }
    if (b <= a) return;  // background before and after: the frame stays as it is
    const TRect part = horizontal ? TRect{a, 0, b, across} : TRect{0, a, across, b};
    {
        struct Reset {
            const TRect*& part;
            ~Reset() { part = nullptr; }
        } reset{repaintPart_};
        repaintPart_ = &part;
        Repaint(part);
    }
    // Had the copy landed outside the part, the frame would be wrong
    // there: then all of it once more.
    const bool inside = !shown_.valid || shown_.b <= shown_.a ||
                        (shown_.a >= a && shown_.b <= b && shown_.across <= across);
    if (!inside) Repaint();
}

void TBanner::PaintWithGap() {
    if (!BeginFrame()) return;
    const int p = scrollPosition_;
    const bool horizontal = IsHorizontal(direction_);
    const int c = horizontal ? Width() : Height();
    const int e = horizontal ? picture_->Width() : picture_->Height();
    switch (direction_) {
        case sdRightToLeft:
        case sdBottomToTop:
            // Enters at the far edge: the picture's head shows first.
            if (p < c) CopyAlong(0, std::min(p, e), c - p);
            else CopyAlong(p - c, std::min(p, e), 0);
            break;
        case sdLeftToRight:
        case sdTopToBottom:
            // Enters at the near edge: the picture's tail shows first.
            if (p < c) {
                if (p < e) CopyAlong(e - p, e, 0);
                else CopyAlong(0, e, p - e);
            } else if (p <= e) {
                CopyAlong(e - p, e + c - p, 0);
            } else {
                CopyAlong(0, e + c - p, p - e);
            }
            break;
    }
    EndFrame();
}

void TBanner::PaintNoGap() {
    if (!BeginFrame()) return;
    const int p = scrollPosition_;
    const bool horizontal = IsHorizontal(direction_);
    const int c = horizontal ? Width() : Height();
    const int e = horizontal ? picture_->Width() : picture_->Height();
    // A picture without extent has nothing to repeat: background only, as
    // in gap mode.
    if (e <= 0) {
        EndFrame();
        return;
    }
    switch (direction_) {
        case sdRightToLeft:
        case sdBottomToTop:
            if (p > c) {
                CopyAlong(p - c, p, 0);
            } else {
                CopyAlong(0, p, c - p);
                int at = e + p;
                for (; at < c; at += e) CopyAlong(0, e, c - at);
                CopyAlong(at - c, e, 0);
            }
            break;
        case sdLeftToRight:
            if (p > c) {
                CopyAlong(0, e, p - e);
            } else {
                CopyAlong(e - p, e, 0);
                int at = e + p;
                for (; at < c; at += e) CopyAlong(0, e, at - e);
                CopyAlong(0, e + c - at, at - e);
            }
            break;
        case sdTopToBottom:
            if (p > c) {
                CopyAlong(e - p, e + c - p, 0);
            } else {
                CopyAlong(e - p, e, 0);
                int at = e + p;
                for (; at < c; at += e) CopyAlong(0, e, at - e);
                CopyAlong(0, e + c - at, at - e);
            }
            break;
    }
    EndFrame();
}

// ---------------------------------------------------------------- in a preview pane

bool TBanner::DrawsInPane() const {
    const TCustomForm* f = ParentForm();
    if (!f || !f->Pane() || !OwnPainters() || !IsHorizontal(direction_) || !Showing()) return false;
    const TPoint fo = FormOrigin();
    return fo.x == 0 && Width() == f->Surface().Width() && VisibleRectInForm() == Bounds(0, fo.y, Width(), Height());
}

std::optional<TRect> TBanner::DrawInPane(TBitmap& pane, const TPixelScaler& scaler, bool whole) {
    if (DrawsInPane()) return ComposeInPane(pane, scaler, whole);
    // The surface may hold an old frame of ours, from before: the pane
    // shows what it holds now.
    if (paneStale_) {
        paneStale_ = false;
        Repaint();
    }
    return std::nullopt;
}

TRect TBanner::ComposeInPane(TBitmap& pane, const TPixelScaler& scaler, bool whole) {
    TCustomForm& form = *ParentForm();
    TBitmap& surface = form.MutableSurface();
    const TViewport& view = scaler.Viewport();
    const int w = Width(), h = Height();
    const int top = FormOrigin().y + form.ClientTop();  // our row 0 on the surface
    // The pane's pixels that lie wholly on the surface, as scaling it draws.
    TRect rows = ToPhysical(view, {0, top, w, top + h});
    rows.Right = std::min<int>(rows.Right, static_cast<int>(int64_t{w} * view.Num / view.Den));
    rows.Bottom = std::min<int>(rows.Bottom, static_cast<int>(int64_t{surface.Height()} * view.Num / view.Den));
    if (rows.Empty()) return {};

    // What the painters copy now.
    paneCopyList_.clear();
    paneCopies_ = &paneCopyList_;
    struct Reset {
        std::vector<PaneCopy>*& at;
        ~Reset() { at = nullptr; }
    } reset{paneCopies_};
    if (noGap_) PaintNoGap();
    else PaintWithGap();
    paneCopies_ = nullptr;
    // The surface no longer holds our frame (but for the rows kept below).
    shown_.valid = false;
    paneStale_ = true;

    const TColor color = Color();
    const int ph = picture_ ? std::min(picture_->Height(), h) : 0;
    const int pw = picture_ ? picture_->Width() : 0;
    // Pane columns a little wider than ours on either side of the picture's
    // columns, in Color: a pane pixel at its ends reads them.
    const int pad = view.Den / std::max(view.Num, 1) + 5;
    // A pane row inside our rows averages the picture's columns alone: made
    // once per picture and place.
    if (!(paneRows_.view == view) || paneRows_.top != top || paneRows_.height != h ||
        paneRows_.picture != picture_.get() || paneRows_.gen != pictureGen_ || paneRows_.color != color ||
        paneRows_.firstRow != rows.Top || paneRows_.rows.size() != static_cast<size_t>(rows.Height())) {
        paneRows_ = PaneRows{view, top, h, rows.Top, picture_.get(), pictureGen_, color, {}};
        whole = true;
        // A piece of the picture at a time: copying out of a picture that
        // shares its vehicles' pixels reads them where they are, where its
        // rows would be a copy of the whole train.
        constexpr int kPiece = 1024;  // a multiple of four: averaged down in fours
        TBitmap piece(std::min(pw, kPiece), h);
        const std::vector<uint32_t> plain(static_cast<size_t>(kPiece), color);
        for (int dy = rows.Top; dy < rows.Bottom; ++dy) {
            const TPixelScaler::TSpan span = scaler.RowsOf(dy);
            std::vector<uint32_t>& row = paneRows_.rows.emplace_back();
            if (span.first < top || span.first + span.count > top + h) continue;
            row.assign(static_cast<size_t>(pad) +
                           TPixelScaler::DownRoom(static_cast<size_t>(pw) + static_cast<size_t>(pad)),
                       color);
        }
        for (int x = 0; x < pw; x += kPiece) {
            const int n = std::min(kPiece, pw - x);
            piece.CopyRect(0, 0, *picture_, {x, 0, x + n, ph});
            for (int dy = rows.Top; dy < rows.Bottom; ++dy) {
                std::vector<uint32_t>& row = paneRows_.rows[static_cast<size_t>(dy - rows.Top)];
                if (row.empty()) continue;
                const TPixelScaler::TSpan span = scaler.RowsOf(dy);
                paneIn_.resize(static_cast<size_t>(span.count));
                for (int j = 0; j < span.count; ++j) {
                    const int b = span.first + j - top;
                    paneIn_[static_cast<size_t>(j)] = b < ph ? piece.ScanLine(b) : plain.data();
                }
                scaler.AverageDown(dy, paneIn_.data(), static_cast<size_t>(n),
                                   row.data() + static_cast<size_t>(pad + x));
            }
        }
        // AverageDown writes in fours: past the picture, Color again.
        for (std::vector<uint32_t>& row : paneRows_.rows)
            if (!row.empty()) std::fill(row.begin() + pad + pw, row.end(), color);
    }

    // Where the picture lies now and lay when last drawn here: only there
    // can the pane's pixels change.
    int a = w, b = 0;
    for (const PaneCopy& c : paneCopyList_) {
        a = std::min(a, c.dst);
        b = std::max(b, c.dst + c.n);
    }
    const PaneShown now{view, top, w, h, color, noGap_, a, b};
    int ca = a, cb = b;
    if (whole || !paneShown_ || !paneShown_->SamePlace(now)) {
        ca = 0, cb = w;
    } else if (paneShown_->a < paneShown_->b) {
        ca = cb > ca ? std::min(ca, paneShown_->a) : paneShown_->a;
        cb = std::max(cb, paneShown_->b);
    }
    paneShown_ = now;
    if (cb <= ca) return {};  // Color before and after
    TRect part = ToPhysical(view, {ca, 0, cb, 1});
    part = {std::max(part.Left, rows.Left), rows.Top, std::min(part.Right, rows.Right), rows.Bottom};
    if (part.Empty()) return {};
    // Our columns those pane columns cover.
    const int xa = scaler.ColumnsOf(part.Left).first;
    const TPixelScaler::TSpan lastCol = scaler.ColumnsOf(part.Right - 1);
    const int xb = lastCol.first + lastCol.count;
    const size_t cols = static_cast<size_t>(xb - xa);

    // Our rows that the pane's rows share with rows above or below us: the
    // frame composed at our size there, as the painters would, and left on
    // the surface, where a neighbour's pane rows read them.
    const auto compose = [&](int y) {
        std::fill_n(surface.ScanLine(y) + xa, cols, color);
        const int r = y - top;
        if (r < ph)
            for (const PaneCopy& c : paneCopyList_) {
                const int from = std::max(c.dst, xa), to = std::min(c.dst + c.n, xb);
                if (from < to)
                    surface.CopyRect(from, y, *picture_, {c.src + from - c.dst, r, c.src + to - c.dst, r + 1});
            }
        return surface.ScanLine(y) + xa;
    };
    // In gap mode the one copy's pane pixels read the picture averaged down
    // straight (its columns padded with Color), the others are Color.
    const PaneCopy* only = !noGap_ && paneCopyList_.size() == 1 ? &paneCopyList_[0] : nullptr;
    TRect onPicture;
    if (only) {
        const TRect p = ToPhysical(view, {only->dst, 0, only->dst + only->n, 1});
        onPicture = {std::max(p.Left, part.Left), 0, std::min(p.Right, part.Right), 1};
    }
    paneDown_.resize(TPixelScaler::DownRoom(cols));
    for (int dy = part.Top; dy < part.Bottom; ++dy) {
        const TPixelScaler::TSpan span = scaler.RowsOf(dy);
        const std::vector<uint32_t>& own = paneRows_.rows[static_cast<size_t>(dy - rows.Top)];
        uint32_t* out = pane.ScanLine(dy);
        if (!own.empty() && (only || paneCopyList_.empty())) {
            std::fill(out + part.Left, out + part.Right, color);
            if (only && onPicture.Left < onPicture.Right)
                scaler.AverageAcross(own.data(), only->dst - only->src - pad, onPicture.Left, onPicture.Right,
                                     out + onPicture.Left);
            continue;
        }
        if (!own.empty()) {
            // Ours alone: the picture's columns averaged down where the
            // copies put them, Color elsewhere (a column of one colour
            // averages to that colour).
            std::fill_n(paneDown_.begin(), cols, color);
            for (const PaneCopy& c : paneCopyList_) {
                const int from = std::max(c.dst, xa), to = std::min(c.dst + c.n, xb);
                if (from < to)
                    std::copy(own.begin() + pad + c.src + from - c.dst, own.begin() + pad + c.src + to - c.dst,
                              paneDown_.begin() + (from - xa));
            }
        } else {
            paneIn_.resize(static_cast<size_t>(span.count));
            for (int j = 0; j < span.count; ++j) {
                const int y = span.first + j;
                paneIn_[static_cast<size_t>(j)] = y >= top && y < top + h ? compose(y) : surface.ScanLine(y) + xa;
            }
            scaler.AverageDown(dy, paneIn_.data(), cols, paneDown_.data());
        }
        scaler.AverageAcross(paneDown_.data(), xa, part.Left, part.Right, out + part.Left);
    }
    return part;
}

}  // namespace zemtor
