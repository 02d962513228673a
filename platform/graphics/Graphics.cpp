#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Core.h"

namespace zemtor {

TRect TRect::Intersect(const TRect& o) const {
    TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
            std::min(Bottom, o.Bottom)};
    if (r.Empty()) return {};
    return r;
}

TRect Hull(std::span<const TRect> rects) {
    TRect hull{};
    for (const TRect& r : rects) hull = hull.Union(r);
    return hull;
}

TRect TRect::Union(const TRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
            std::max(Bottom, o.Bottom)};
}

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap() = default;
TBitmap::TBitmap(int width, int height) { SetSize(width, height); }
TBitmap::TBitmap(const TBitmap& other) { Assign(&other); }
TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) Assign(&other);
    return *this;
}
TBitmap::TBitmap(TBitmap&& o) noexcept { *this = std::move(o); }
TBitmap& TBitmap::operator=(TBitmap&& o) noexcept {
    if (this != &o) {
        width_ = o.width_;
        height_ = o.height_;
        stride_ = o.stride_;
        rows_ = std::move(o.rows_);
        borrowed_ = o.borrowed_;
        pixels_ = borrowed_ ? o.pixels_ : OwnPixels();
        o.width_ = o.height_ = o.stride_ = 0;
        o.rows_.clear();
        o.pixels_ = nullptr;
        o.borrowed_ = false;
    }
    return *this;
}
TBitmap::~TBitmap() = default;

uint32_t* TBitmap::OwnPixels() { return rows_.empty() ? nullptr : rows_.data(); }

void TBitmap::SetSize(int w, int h) {
    if (w < 0 || h < 0) throw Exception("Invalid picture size");
    if (w == width_ && h == height_) return;
    UseOwnMemory();
    if (w == 0 || h == 0) {
        // Nothing to hold: give the memory back, keep the other dimension.
        width_ = w;
        height_ = h;
        stride_ = 0;
        std::vector<uint32_t>().swap(rows_);
        pixels_ = nullptr;
        return;
    }
    if (w > stride_ || rows_.empty()) {
        // Grow the row length geometrically when widening an existing picture.
        const int newStride = (stride_ > 0 && w > stride_) ? std::max(w, stride_ * 2) : w;
        std::vector<uint32_t> fresh(static_cast<size_t>(newStride) * h, 0u);
        const int keepRows = std::min(h, height_);
        const int keepCols = std::min(w, width_);
        for (int y = 0; y < keepRows && keepCols > 0; ++y)
            std::memcpy(&fresh[static_cast<size_t>(y) * newStride], &rows_[static_cast<size_t>(y) * stride_],
                        static_cast<size_t>(keepCols) * 4);
        rows_.swap(fresh);
        stride_ = newStride;
    } else {
        // Fits the row length we have: clear columns that become visible again
        // and resize the row count.
        if (w > width_)
            for (int y = 0; y < std::min(h, height_); ++y)
                std::fill_n(&rows_[static_cast<size_t>(y) * stride_ + width_], w - width_, 0u);
        rows_.resize(static_cast<size_t>(stride_) * h, 0u);
        if (h > height_)
            std::fill(rows_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(stride_) * height_), rows_.end(), 0u);
    }
    pixels_ = OwnPixels();
    width_ = w;
    height_ = h;
}

void TBitmap::Assign(const TBitmap* source) {
    if (source == this) return;
    borrowed_ = false;  // the new pixels go into memory of our own
    if (!source || source->Empty()) {
        width_ = source ? source->width_ : 0;
        height_ = source ? source->height_ : 0;
        stride_ = 0;
        std::vector<uint32_t>().swap(rows_);
        pixels_ = nullptr;
        return;
    }
    width_ = source->width_;
    height_ = source->height_;
    stride_ = width_;
    rows_.resize(static_cast<size_t>(width_) * height_);
    pixels_ = OwnPixels();
    if (source->stride_ == width_) {
        std::memcpy(pixels_, source->pixels_, rows_.size() * 4);
    } else {
        for (int y = 0; y < height_; ++y)
            std::memcpy(ScanLine(y), source->ScanLine(y), static_cast<size_t>(width_) * 4);
    }
}

void TBitmap::UseMemory(uint32_t* memory, int stride) {
    if (!memory || Empty() || stride < width_) return;
    if (memory != pixels_)
        for (int y = 0; y < height_; ++y)
            std::memcpy(memory + static_cast<size_t>(y) * stride, ScanLine(y), static_cast<size_t>(width_) * 4);
    std::vector<uint32_t>().swap(rows_);
    pixels_ = memory;
    stride_ = stride;
    borrowed_ = true;
}

void TBitmap::UseOwnMemory() {
    if (!borrowed_) return;
    std::vector<uint32_t> own(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(&own[static_cast<size_t>(y) * width_], ScanLine(y), static_cast<size_t>(width_) * 4);
    rows_.swap(own);
    stride_ = width_;
    pixels_ = OwnPixels();
    borrowed_ = false;
}

void TBitmap::FillRect(const TRect& r, TColor c) {
    const TRect d = r.Intersect({0, 0, width_, height_});
    if (d.Empty()) return;
    // Black (the scene's every frame) is a plain memset; any other colour
    // fills one row and copies it down: both far faster than storing pixel
    // by pixel.
    const size_t n = static_cast<size_t>(d.Width()) * 4;
    if (c == 0) {
        for (int y = d.Top; y < d.Bottom; ++y) std::memset(ScanLine(y) + d.Left, 0, n);
        return;
    }
    uint32_t* first = ScanLine(d.Top) + d.Left;
    std::fill_n(first, d.Width(), c);
    for (int y = d.Top + 1; y < d.Bottom; ++y) std::memcpy(ScanLine(y) + d.Left, first, n);
}

void TBitmap::CopyRect(int dx, int dy, const TBitmap& src, const TRect& srcRect) {
    // Clip the source to the source picture, then the destination to ours.
    TRect s = srcRect.Intersect({0, 0, src.width_, src.height_});
    if (s.Empty()) return;
    dx += s.Left - srcRect.Left;
    dy += s.Top - srcRect.Top;
    TRect d = Bounds(dx, dy, s.Width(), s.Height()).Intersect({0, 0, width_, height_});
    if (d.Empty()) return;
    const int sx = s.Left + (d.Left - dx), sy = s.Top + (d.Top - dy);
    const size_t n = static_cast<size_t>(d.Width()) * 4;
    if (&src == this) {
        // Overlapping copy inside one picture: go in the safe order.
        if (d.Top <= sy)
            for (int y = 0; y < d.Height(); ++y) std::memmove(ScanLine(d.Top + y) + d.Left, ScanLine(sy + y) + sx, n);
        else
            for (int y = d.Height() - 1; y >= 0; --y)
                std::memmove(ScanLine(d.Top + y) + d.Left, ScanLine(sy + y) + sx, n);
        return;
    }
    for (int y = 0; y < d.Height(); ++y) std::memcpy(ScanLine(d.Top + y) + d.Left, src.ScanLine(sy + y) + sx, n);
}

TCanvas& TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
    return *canvas_;
}

bool TBitmap::SamePixels(const TBitmap& o) const {
    if (width_ != o.width_ || height_ != o.height_) return false;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(ScanLine(y), o.ScanLine(y), static_cast<size_t>(width_) * 4) != 0) return false;
    return true;
}

// ---------------------------------------------------------------- TCanvas

void TCanvas::SetTarget(TBitmap* target, TPoint origin, TRect clip) {
    target_ = target;
    origin_ = origin;
    clip_ = clip;
    whole_ = false;
}

TBitmap* TCanvas::Surface() const { return target_; }

TRect TCanvas::ClipRect() const {
    if (!target_) return {};
    const TRect all{0, 0, target_->Width(), target_->Height()};
    return whole_ ? all : clip_.Intersect(all);
}

TCanvas TCanvas::Clipped(const TRect& local) const {
    TCanvas c = *this;
    c.clip_ = ClipTo(local);
    c.whole_ = false;
    return c;
}

TRect TCanvas::ClipTo(const TRect& local) const {
    if (!target_) return {};
    return local.Offset(origin_.x, origin_.y).Intersect(ClipRect());
}

void TCanvas::FillRect(const TRect& r) {
    const TRect d = ClipTo(r);
    if (!d.Empty()) target_->FillRect(d, Brush.Color);
}

void TCanvas::Rectangle(const TRect& r) {
    if (r.Empty()) return;
    FillRect(r);
    HLine(r.Left, r.Right, r.Top, Pen.Color);
    HLine(r.Left, r.Right, r.Bottom - 1, Pen.Color);
    VLine(r.Left, r.Top, r.Bottom, Pen.Color);
    VLine(r.Right - 1, r.Top, r.Bottom, Pen.Color);
}

void TCanvas::CopyRect(const TRect& dest, const TBitmap& src, const TRect& srcRect) {
    const int w = std::min(dest.Width(), srcRect.Width());
    const int h = std::min(dest.Height(), srcRect.Height());
    if (w <= 0 || h <= 0 || !target_) return;
    // Clip the destination, then shift the source by what was cut.
    const TRect want = Bounds(dest.Left, dest.Top, w, h);
    const TRect d = ClipTo(want);
    if (d.Empty()) return;
    const int cutX = d.Left - (want.Left + origin_.x), cutY = d.Top - (want.Top + origin_.y);
    target_->CopyRect(d.Left, d.Top, src,
                      Bounds(srcRect.Left + cutX, srcRect.Top + cutY, d.Width(), d.Height()));
}

void TCanvas::Draw(int x, int y, const TBitmap& src) {
    CopyRect(Bounds(x, y, src.Width(), src.Height()), src, {0, 0, src.Width(), src.Height()});
}

void TCanvas::Pixel(int x, int y, TColor c) {
    const TRect d = ClipTo(Bounds(x, y, 1, 1));
    if (!d.Empty()) target_->SetPixel(d.Left, d.Top, c);
}

void TCanvas::HLine(int x0, int x1, int y, TColor c) {
    const TRect d = ClipTo({x0, y, x1, y + 1});
    if (!d.Empty()) target_->FillRect(d, c);
}

void TCanvas::VLine(int x, int y0, int y1, TColor c) {
    const TRect d = ClipTo({x, y0, x + 1, y1});
    if (!d.Empty()) target_->FillRect(d, c);
}

}  // namespace zemtor
