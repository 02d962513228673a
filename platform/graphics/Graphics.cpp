/*
 * Implements rectangle arithmetic, zeroed pixel blocks, the 32-bit raster picture and the clipped
 * drawing surface over it. A canvas shifts local coordinates by its origin, clips them and hands
 * the result to its target picture, which writes the rows. A picture's pixels lie in a block of
 * its own, in borrowed memory, or in a shared list of pieces; Rows() turns the last into a block
 * before pixels_ and stride_ are used. blank_ marks rows certain to be black, so a row's mark has
 * to fall before other colours go into it.
 */
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#include "platform/core/Core.h"

namespace zemtor {

// Rectangles that don't meet give crossed edges: [0, 4) and [6, 9) yield Left 6 and Right 4.
// Empty() catches that and {} is returned instead.
TRect TRect::Intersect(const TRect& o) const {
    TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
    if (r.Empty()) return {};
    return r;
}

// Starts from an empty rectangle, which Union ignores, so the origin is not pulled in: {5, 5, 9,
// 9} alone stays as it is rather than becoming {0, 0, 9, 9}.
TRect Hull(std::span<const TRect> rects) {
    TRect hull{};
    for (const TRect& r : rects) hull = hull.Union(r);
    return hull;
}

TRect TRect::Union(const TRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right), std::max(Bottom, o.Bottom)};
}

// ---------------------------------------------------------------- TPixelBlock

// From this size on a block is mapped on its own: fresh zero pages, none of
// them resident before it is written, and given back whole when freed. On
// Windows the C runtime's calloc takes large blocks from the system alike;
// under AddressSanitizer calloc keeps every block checked.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
#define ZEMTOR_MAPPED_PIXELS 1
namespace {
// In bytes: 262144, or 65536 pixels, so a 256 by 256 picture is just large enough to be mapped.
constexpr size_t kMappedBytes = size_t{256} << 10;
}  // namespace
#endif

// Both ways of allocating give zeroed memory, which Renew and SetSize rely on when they mark fresh
// rows as known black. A count of 0 leaves Data() null; a failure throws std::bad_alloc.
TPixelBlock::TPixelBlock(size_t count) {
    if (count == 0) return;
    // Keeps the byte count from wrapping, which would pair a small block with a large count_.
    if (count > SIZE_MAX / sizeof(uint32_t)) throw std::bad_alloc();
#if defined(ZEMTOR_MAPPED_PIXELS)
    const size_t bytes = count * sizeof(uint32_t);
    if (bytes >= kMappedBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<uint32_t*>(p);
        // Release picks munmap or free by this flag; neither can give back the other's memory.
        mapped_ = true;
    } else
#endif
    {
        data_ = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
        if (!data_) throw std::bad_alloc();
        mapped_ = false;
    }
    count_ = count;
}

TPixelBlock& TPixelBlock::operator=(TPixelBlock&& o) noexcept {
    if (this != &o) {
        // Frees the old block, hence the test above: on self-assignment it would free the very
        // block being taken over.
        Release();
        data_ = o.data_;
        count_ = o.count_;
        mapped_ = o.mapped_;
        o.data_ = nullptr;
        o.count_ = 0;
    }
    return *this;
}

void TPixelBlock::Release() {
    if (!data_) return;
#if defined(ZEMTOR_MAPPED_PIXELS)
    if (mapped_) {
        // munmap needs the length, so count_ may be cleared only afterwards.
        munmap(data_, count_ * sizeof(uint32_t));
        data_ = nullptr;
        count_ = 0;
        return;
    }
#endif
    std::free(data_);
    data_ = nullptr;
    count_ = 0;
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
// canvas_ stays where it is on both sides, since a canvas points at the TBitmap object and not at
// its pixels. Copying pixels_ works because moving rows_ hands over the block at the same address.
// The source ends up 0 by 0.
TBitmap& TBitmap::operator=(TBitmap&& o) noexcept {
    if (this != &o) {
        width_ = o.width_;
        height_ = o.height_;
        stride_ = o.stride_;
        rows_ = std::move(o.rows_);
        pixels_ = o.pixels_;
        pieces_ = std::move(o.pieces_);
        blank_ = std::move(o.blank_);
        borrowed_ = o.borrowed_;
        o.width_ = o.height_ = o.stride_ = 0;
        o.pixels_ = nullptr;
        o.pieces_.reset();
        o.blank_.clear();
        o.borrowed_ = false;
    }
    return *this;
}
TBitmap::~TBitmap() = default;

// Pictures that already show pieces pass on their list entries; others are deep-copied, once per
// distinct pointer, so later changes to the caller's picture do not show here. Null and zero-width
// entries are skipped. A picture with width but no height advances x without adding a piece, which
// leaves a black gap.
TBitmap TBitmap::SideBySide(std::span<const TBitmap* const> pictures, int height) {
    if (height < 0) throw Exception("Invalid picture size");
    auto pieces = std::make_shared<TPieces>();
    // A picture given several times is shared once.
    std::vector<std::pair<const TBitmap*, std::shared_ptr<const TBitmap>>> own;
    int64_t x = 0;
    for (const TBitmap* p : pictures) {
        if (!p || p->width_ == 0) continue;
        // x has 64 bits so the sum cannot wrap before it is compared; past this test, positions
        // fit an int.
        if (x + p->width_ > INT32_MAX) throw Exception("Invalid picture size");
        if (p->pieces_) {
            // Taking over the inner entries keeps the list flat: with x at 100, a piece at 20
            // lands at 120.
            for (const TPiece& q : *p->pieces_) pieces->push_back({static_cast<int>(x) + q.x, q.picture});
        } else if (p->height_ > 0) {
            auto it = std::find_if(own.begin(), own.end(), [&](const auto& e) { return e.first == p; });
            if (it == own.end()) {
                own.emplace_back(p, std::make_shared<const TBitmap>(*p));
                it = own.end() - 1;
            }
            pieces->push_back({static_cast<int>(x), it->second});
        }
        x += p->width_;
    }
    TBitmap joined;
    joined.width_ = static_cast<int>(x);
    joined.height_ = height;
    if (!joined.Empty() && !pieces->empty()) {
        joined.pieces_ = std::move(pieces);
    } else if (!joined.Empty()) {
        // Reached when the pictures had width but no height: black memory takes the place of an
        // empty list.
        joined.Renew(joined.width_, height);
    }
    return joined;
}

// A picture that already shows pieces is copied, which shares its list instead of nesting one in
// another. Null gives a 0 by 0 picture.
TBitmap TBitmap::Sharing(const std::shared_ptr<const TBitmap>& picture) {
    if (!picture) return {};
    if (picture->Empty() || picture->pieces_) return *picture;
    TBitmap shown;
    shown.width_ = picture->width_;
    shown.height_ = picture->height_;
    shown.pieces_ = std::make_shared<const TPieces>(TPieces{{0, picture}});
    return shown;
}

// Runs from const readers through Rows(), so it changes mutable members alone. The list is held
// locally during the copy because this may be its last owner. The new block is black, so gaps and
// the area below lower pieces need no writing. blank_ ends empty, as the copied rows are not
// examined.
uint32_t* TBitmap::OwnShared() const {
    const std::shared_ptr<const TPieces> pieces = std::move(pieces_);
    pieces_.reset();
    stride_ = width_;
    rows_ = TPixelBlock(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    pixels_ = rows_.Data();
    blank_.clear();
    for (const TPiece& p : *pieces) {
        const TBitmap& src = *p.picture;
        const int rows = std::min(height_, src.height_);
        const int cols = std::min(src.width_, width_ - p.x);
        for (int y = 0; y < rows && cols > 0; ++y)
            std::memcpy(pixels_ + static_cast<size_t>(y) * stride_ + p.x, src.ScanLine(y),
                        static_cast<size_t>(cols) * 4);
    }
    return pixels_;
}

// Leaves width_ and height_ for the caller to set. Borrowed memory is forgotten, neither freed nor
// copied back.
void TBitmap::DropPixels() {
    rows_ = TPixelBlock();
    pixels_ = nullptr;
    pieces_.reset();
    blank_.clear();
    stride_ = 0;
    borrowed_ = false;
}

// The size is checked before anything is dropped, so a negative one leaves the picture unchanged.
// If one dimension is 0, both are still recorded but no memory is held.
void TBitmap::Renew(int w, int h) {
    if (w < 0 || h < 0) throw Exception("Invalid picture size");
    DropPixels();
    width_ = w;
    height_ = h;
    if (Empty()) return;
    rows_ = TPixelBlock(static_cast<size_t>(w) * static_cast<size_t>(h));
    pixels_ = rows_.Data();
    stride_ = w;
    blank_.assign(static_cast<size_t>(h), true);
}

void TBitmap::SetSize(int w, int h) {
    if (w < 0 || h < 0) throw Exception("Invalid picture size");
    // Asking for the present size changes nothing, so borrowed memory stays in use and shared
    // pieces stay shared.
    if (w == width_ && h == height_) return;
    // The pixels have to be in rows_ before the capacity test below, which compares against
    // rows_.Count(); borrowed memory and pieces are not counted there.
    UseOwnMemory();
    if (pieces_) OwnShared();
    if (w == 0 || h == 0) {
        // Nothing to hold: give the memory back, keep the other dimension.
        DropPixels();
        width_ = w;
        height_ = h;
        return;
    }
    const int keepRows = std::min(h, height_);
    const int keepCols = std::min(w, width_);
    const bool knownRows = !blank_.empty();
    // A new block is needed when rows outgrow stride_, when there is no memory, or when the block
    // has too few rows. Widening from 100 to 130 at stride 100 gives stride 200; widening on to
    // 180 at the same height then fits and takes the other branch.
    if (w > stride_ || !pixels_ || static_cast<size_t>(stride_) * h > rows_.Count()) {
        // Grow the row length geometrically when widening an existing picture.
        const int newStride = (stride_ > 0 && w > stride_) ? std::max(w, stride_ * 2) : std::max(w, stride_);
        // Built beside the old block, because the copy still reads that one with the old stride_.
        // Moving fresh into rows_ frees it.
        TPixelBlock fresh(static_cast<size_t>(newStride) * h);
        std::vector<bool> blank(static_cast<size_t>(h), true);
        // Fresh memory is black: rows known black need no copy.
        for (int y = 0; y < keepRows && keepCols > 0; ++y) {
            if (knownRows && blank_[static_cast<size_t>(y)]) continue;
            blank[static_cast<size_t>(y)] = false;
            std::memcpy(fresh.Data() + static_cast<size_t>(y) * newStride, pixels_ + static_cast<size_t>(y) * stride_,
                        static_cast<size_t>(keepCols) * 4);
        }
        rows_ = std::move(fresh);
        blank_.swap(blank);
        stride_ = newStride;
    } else {
        // Fits the memory we have: clear columns that become visible again
        // and rows that come back.
        if (w > width_)
            for (int y = 0; y < keepRows; ++y)
                std::fill_n(pixels_ + static_cast<size_t>(y) * stride_ + width_, w - width_, 0u);
        // Shrinking leaves old pixels in the block, so they are wiped on return: height 50 to 20
        // and back to 40 clears rows 20 to 39. Clearing w columns is enough, since a later
        // widening clears the columns it uncovers.
        for (int y = height_; y < h; ++y) std::fill_n(pixels_ + static_cast<size_t>(y) * stride_, w, 0u);
        // Rows that came back were just cleared and can count as known black; when shrinking, the
        // marks past h go.
        if (knownRows) blank_.resize(static_cast<size_t>(h), true);
        else if (h > height_) blank_.clear();
    }
    pixels_ = rows_.Data();
    width_ = w;
    height_ = h;
}

// Own or borrowed pixels are copied into new memory with stride w, whatever the source's stride.
// Memory this picture had borrowed is let go unwritten.
void TBitmap::Assign(const TBitmap* source) {
    if (source == this) return;
    if (!source || source->Empty()) {
        DropPixels();
        width_ = source ? source->width_ : 0;
        height_ = source ? source->height_ : 0;
        return;
    }
    if (source->pieces_) {
        // The same pictures shown: shared until one side is written.
        DropPixels();
        width_ = source->width_;
        height_ = source->height_;
        pieces_ = source->pieces_;
        return;
    }
    const int w = source->width_, h = source->height_;
    std::vector<bool> blank = source->blank_;
    DropPixels();  // the new pixels go into memory of our own
    Renew(w, h);
    // Renew marked all rows black; the source's marks must replace that before the loop picks the
    // rows to copy. An empty list means nothing is known, so all rows are copied. Skipped rows are
    // black already in the fresh block.
    blank_ = blank.empty() ? std::vector<bool>(static_cast<size_t>(h), false) : std::move(blank);
    for (int y = 0; y < h; ++y)
        if (!blank_[static_cast<size_t>(y)])
            std::memcpy(pixels_ + static_cast<size_t>(y) * stride_, source->ScanLine(y), static_cast<size_t>(w) * 4);
}

// Does nothing for null memory, an empty picture or a stride below the width. The copy reads
// pixels_, own or borrowed, so one borrowed memory can follow another directly. The marks in
// blank_ stay true: a known black row is either copied or already black in the new memory, on the
// caller's word.
void TBitmap::UseMemory(uint32_t* memory, int stride, bool black) {
    if (!memory || Empty() || stride < width_) return;
    Rows();
    if (memory != pixels_)
        for (int y = 0; y < height_; ++y) {
            if (black && RowKnownBlack(y)) continue;
            std::memcpy(memory + static_cast<size_t>(y) * stride, pixels_ + static_cast<size_t>(y) * stride_,
                        static_cast<size_t>(width_) * 4);
        }
    rows_ = TPixelBlock();
    pixels_ = memory;
    stride_ = stride;
    borrowed_ = true;
}

// Rows() is not needed, since a borrowing picture has no pieces: UseMemory resolves them first.
// Rows are packed again: 100 pixels wide at stride 128 becomes stride 100.
void TBitmap::UseOwnMemory() {
    if (!borrowed_) return;
    TPixelBlock own(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
        if (RowKnownBlack(y)) continue;
        std::memcpy(own.Data() + static_cast<size_t>(y) * width_, pixels_ + static_cast<size_t>(y) * stride_,
                    static_cast<size_t>(width_) * 4);
    }
    rows_ = std::move(own);
    stride_ = width_;
    pixels_ = rows_.Data();
    borrowed_ = false;
}

void TBitmap::FillRect(const TRect& r, TColor c) {
    const TRect d = r.Intersect({0, 0, width_, height_});
    if (d.Empty()) return;
    // Has to come before pixels_ and stride_ are read: while pieces are shown, these are null and
    // 0.
    Rows();
    // Black (the scene's every frame) is a plain memset, and nothing where
    // the row is black already; any other colour fills one row and copies
    // it down: both far faster than storing pixel by pixel.
    const size_t n = static_cast<size_t>(d.Width()) * 4;
    if (c == 0) {
        for (int y = d.Top; y < d.Bottom; ++y)
            if (!RowKnownBlack(y)) std::memset(pixels_ + static_cast<size_t>(y) * stride_ + d.Left, 0, n);
        return;
    }
    // Stays valid throughout the loop, because Rows() above has already settled where the pixels
    // are.
    uint32_t* first = WritableRow(d.Top) + d.Left;
    std::fill_n(first, d.Width(), c);
    for (int y = d.Top + 1; y < d.Bottom; ++y) std::memcpy(WritableRow(y) + d.Left, first, n);
}

// CopyRect has clipped both sides, so sx + w lies within src and the target rows exist here.
void TBitmap::CopyFromPieces(int dx, int dy, int sx, int sy, int w, int h, const TBitmap& src) {
    const TPieces& pieces = *src.pieces_;
    // The first piece that reaches past sx; pieces lie left to right.
    auto it = std::upper_bound(pieces.begin(), pieces.end(), sx,
                               [](int x, const TPiece& p) { return x < p.x + p.picture->width_; });
    // Each pass handles one gap or one piece. With pieces at 0 (10 wide) and 15 (5 wide), sx 8 and
    // w 10, it copies columns 8 and 9, blackens 10 to 14, then copies 15 to 17.
    for (int x = sx; x < sx + w;) {
        const int end = sx + w;
        if (it == pieces.end() || it->x > x) {
            // Between pieces: black.
            const int to = it == pieces.end() ? end : std::min(end, it->x);
            for (int y = 0; y < h; ++y)
                std::memset(WritableRow(dy + y) + dx + (x - sx), 0, static_cast<size_t>(to - x) * 4);
            x = to;
            continue;
        }
        const TBitmap& p = *it->picture;
        const int to = std::min(end, it->x + p.width_);
        const size_t n = static_cast<size_t>(to - x) * 4;
        for (int y = 0; y < h; ++y) {
            uint32_t* out = WritableRow(dy + y) + dx + (x - sx);
            if (sy + y < p.height_) std::memcpy(out, p.ScanLine(sy + y) + (x - it->x), n);
            else std::memset(out, 0, n);
        }
        x = to;
        ++it;
    }
}

void TBitmap::CopyRect(int dx, int dy, const TBitmap& src, const TRect& srcRect) {
    // Clip the source to the source picture, then the destination to ours.
    TRect s = srcRect.Intersect({0, 0, src.width_, src.height_});
    if (s.Empty()) return;
    // What the source loses at its left or top moves the destination: srcRect starting at -2 with
    // dx 5 reads from 0 and writes at 7.
    dx += s.Left - srcRect.Left;
    dy += s.Top - srcRect.Top;
    TRect d = Bounds(dx, dy, s.Width(), s.Height()).Intersect({0, 0, width_, height_});
    if (d.Empty()) return;
    // The reverse for a cut destination: with dx -3, d.Left is 0 and reading starts 3 columns
    // further right.
    const int sx = s.Left + (d.Left - dx), sy = s.Top + (d.Top - dy);
    const size_t n = static_cast<size_t>(d.Width()) * 4;
    // A source row must be read before it is overwritten. Moving rows 0 to 3 down by one therefore
    // starts with row 3, while moving up starts at the top. memmove covers overlap within a row.
    if (&src == this) {
        // Overlapping copy inside one picture: go in the safe order.
        if (d.Top <= sy)
            for (int y = 0; y < d.Height(); ++y)
                std::memmove(WritableRow(d.Top + y) + d.Left, Rows() + static_cast<size_t>(sy + y) * stride_ + sx, n);
        else
            for (int y = d.Height() - 1; y >= 0; --y)
                std::memmove(WritableRow(d.Top + y) + d.Left, Rows() + static_cast<size_t>(sy + y) * stride_ + sx, n);
        return;
    }
    if (src.pieces_) {
        CopyFromPieces(d.Left, d.Top, sx, sy, d.Width(), d.Height(), src);
        return;
    }
    for (int y = 0; y < d.Height(); ++y) std::memcpy(WritableRow(d.Top + y) + d.Left, src.ScanLine(sy + y) + sx, n);
}

// Made on first use and then kept, so brush, pen and font settings last between calls.
TCanvas& TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
    return *canvas_;
}

// Goes row by row because strides may differ, and compares all 32 bits, the unused top byte
// included.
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
    // From now on clip_ counts instead of the target's full size.
    whole_ = false;
}

TBitmap* TCanvas::Surface() const { return target_; }

// Worked out anew at each call, so a target that was resized is followed and a clip reaching past
// it is cut.
TRect TCanvas::ClipRect() const {
    if (!target_) return {};
    const TRect all{0, 0, target_->Width(), target_->Height()};
    return whole_ ? all : clip_.Intersect(all);
}

// The origin is kept, so local coordinates mean the same on the copy. The new clip starts from the
// present one and cannot widen it.
TCanvas TCanvas::Clipped(const TRect& local) const {
    TCanvas c = *this;
    c.clip_ = ClipTo(local);
    c.whole_ = false;
    return c;
}

// With origin (10, 20), local {0, 0, 5, 5} becomes {10, 20, 15, 25} before clipping. No target
// gives an empty result, so callers that test Empty() never reach a null target_.
TRect TCanvas::ClipTo(const TRect& local) const {
    if (!target_) return {};
    return local.Offset(origin_.x, origin_.y).Intersect(ClipRect());
}

void TCanvas::FillRect(const TRect& r) {
    const TRect d = ClipTo(r);
    if (!d.Empty()) target_->FillRect(d, Brush.Color);
}

// Right and Bottom are exclusive, hence the - 1: {0, 0, 4, 3} gets lines at y 0 and 2 and at x 0
// and 3. The outline goes on after the fill, which covers the edges too.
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
    // With want.Left 5, origin 10 and a clip starting at 18, cutX is 3, so the source is read 3
    // columns further in.
    const int cutX = d.Left - (want.Left + origin_.x), cutY = d.Top - (want.Top + origin_.y);
    target_->CopyRect(d.Left, d.Top, src, Bounds(srcRect.Left + cutX, srcRect.Top + cutY, d.Width(), d.Height()));
}

void TCanvas::Draw(int x, int y, const TBitmap& src) {
    CopyRect(Bounds(x, y, src.Width(), src.Height()), src, {0, 0, src.Width(), src.Height()});
}

void TCanvas::Pixel(int x, int y, TColor c) {
    const TRect d = ClipTo(Bounds(x, y, 1, 1));
    // SetPixel does no clipping of its own, so this test keeps the write inside the picture.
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
