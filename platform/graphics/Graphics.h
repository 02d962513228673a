#pragma once
// Graphics core: colours, points and rectangles, fonts (as data), the 32-bit
// raster picture TBitmap and the drawing surface TCanvas.
//
// Pixels are 0x00RRGGBB. Every drawing operation is opaque and clipped.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zemtor {

// 0x00RRGGBB.
using TColor = uint32_t;
constexpr TColor RGB(int r, int g, int b) {
    return (static_cast<TColor>(r & 255) << 16) | (static_cast<TColor>(g & 255) << 8) | static_cast<TColor>(b & 255);
}
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0xFF0000;
constexpr TColor clBlue = 0x0000FF;
constexpr TColor clNavy = 0x000080;
constexpr TColor clOlive = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
// The classic desktop's system colours, fixed.
constexpr TColor clBtnFace = 0xC0C0C0;
constexpr TColor clBtnShadow = 0x808080;
constexpr TColor clBtnHighlight = 0xFFFFFF;
constexpr TColor cl3DDkShadow = 0x000000;
constexpr TColor cl3DLight = 0xDFDFDF;
constexpr TColor clWindow = 0xFFFFFF;
constexpr TColor clWindowText = 0x000000;
constexpr TColor clHighlight = 0x000080;
constexpr TColor clHighlightText = 0xFFFFFF;
constexpr TColor clGrayText = 0x808080;

struct TPoint {
    int x = 0, y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0, cy = 0;
    bool operator==(const TSize&) const = default;
};

// [Left, Right) by [Top, Bottom).
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.x >= Left && p.x < Right && p.y >= Top && p.y < Bottom; }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    TRect Intersect(const TRect& o) const;
    TRect Union(const TRect& o) const;  // bounding box; an empty side is ignored
    bool operator==(const TRect&) const = default;
};
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
// The bounding box of all of them, empty ones ignored; {} for none. Where
// many small pieces would cost more to show one by one than this.
TRect Hull(std::span<const TRect> rects);

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

// A font as the forms describe it; the text engine resolves it to a face.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11;  // pixels, the em height the forms store
    uint8_t Style = 0;
    TColor Color = clWindowText;
    bool Bold() const { return Style & fsBold; }
    bool Italic() const { return Style & fsItalic; }
    bool operator==(const TFont&) const = default;
};

class TCanvas;

// Pixel memory that starts black: large blocks come straight from the
// system, whose pages cost nothing until something is drawn on them.
class TPixelBlock {
public:
    TPixelBlock() = default;
    explicit TPixelBlock(size_t count);
    TPixelBlock(TPixelBlock&& o) noexcept : data_(o.data_), count_(o.count_), mapped_(o.mapped_) {
        o.data_ = nullptr;
        o.count_ = 0;
    }
    TPixelBlock& operator=(TPixelBlock&& o) noexcept;
    TPixelBlock(const TPixelBlock&) = delete;
    TPixelBlock& operator=(const TPixelBlock&) = delete;
    ~TPixelBlock() { Release(); }
    uint32_t* Data() const { return data_; }
    size_t Count() const { return count_; }

private:
    void Release();
    uint32_t* data_ = nullptr;
    size_t count_ = 0;
    bool mapped_ = false;
};

// A raster picture of 32-bit pixels. A new picture is 0 by 0 and owns no
// pixel memory. Changing the size keeps existing pixels in place from the
// top-left corner; widening grows storage geometrically, so a picture widened
// vehicle by vehicle costs linear time. New pixels are black.
//
// The picture knows which of its rows are black for certain (fresh memory,
// or filled black since), and filling them black again writes nothing: a
// black screen costs no memory where nothing else is ever drawn on it.
//
// A picture may also show other pictures side by side without a copy of
// their pixels (SideBySide, Sharing): copies of it share them too, and the
// first write, or any access to its rows, gives it pixels of its own.
// Copying a rectangle out of it reads the shared pixels directly.
class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height);
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&&) noexcept;
    TBitmap& operator=(TBitmap&&) noexcept;
    ~TBitmap();

    // A picture height rows high of the pictures laid side by side from x 0,
    // each from the top, cut at the bottom; below a lower one it is black.
    static TBitmap SideBySide(std::span<const TBitmap* const> pictures, int height);
    // A picture like *picture that reads its pixels until it is written.
    static TBitmap Sharing(const std::shared_ptr<const TBitmap>& picture);
    bool SharesPixels() const { return pieces_ != nullptr; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    void SetWidth(int w) { SetSize(w, height_); }
    void SetHeight(int h) { SetSize(width_, h); }
    void SetSize(int w, int h);
    // A black picture of that size in fresh memory of its own; what it held
    // is dropped, and memory it borrowed is left as it is.
    void Renew(int w, int h);

    // Deep copy; copying from no picture (nullptr) empties this one.
    void Assign(const TBitmap* source);

    TColor Pixel(int x, int y) const { return Rows()[static_cast<size_t>(y) * stride_ + x]; }
    void SetPixel(int x, int y, TColor c) { WritableRow(y)[x] = c; }
    // Writing through the pointer is allowed: the picture then knows no row
    // black for certain any more.
    uint32_t* ScanLine(int y) {
        uint32_t* rows = Rows();
        blank_.clear();
        return rows + static_cast<size_t>(y) * stride_;
    }
    const uint32_t* ScanLine(int y) const { return Rows() + static_cast<size_t>(y) * stride_; }
    int Stride() const {
        Rows();
        return stride_;
    }  // pixels from one row to the next
    bool HasPixelMemory() const { return pixels_ != nullptr || pieces_ != nullptr; }
    // Row y is black for certain (it may be black without it).
    bool RowKnownBlack(int y) const { return !blank_.empty() && blank_[static_cast<size_t>(y)]; }

    // Holds the pixels in memory that someone else owns (a window's own
    // surface, which the driver shows without copying): Height rows of at
    // least Width pixels, stride pixels apart; black says that memory is
    // black already, so rows known black are not copied into it. The pixels
    // move there; the owner must keep it until UseOwnMemory, which moves
    // them back. A size change or a copy assigned to the picture moves them
    // back first.
    void UseMemory(uint32_t* memory, int stride, bool black = false);
    void UseOwnMemory();
    bool BorrowsMemory() const { return borrowed_; }

    // Opaque fill, clipped to the picture.
    void FillRect(const TRect& r, TColor c);
    // Copies src's rectangle srcRect to (dx, dy), clipped on both sides.
    void CopyRect(int dx, int dy, const TBitmap& src, const TRect& srcRect);
    void Draw(int x, int y, const TBitmap& src) { CopyRect(x, y, src, {0, 0, src.width_, src.height_}); }

    // The drawing surface; its font and colours belong to the picture.
    TCanvas& Canvas();

    bool SamePixels(const TBitmap& o) const;

private:
    // One shown picture, its left edge at x.
    struct TPiece {
        int x;
        std::shared_ptr<const TBitmap> picture;
    };
    using TPieces = std::vector<TPiece>;

    uint32_t* Rows() const { return pieces_ ? OwnShared() : pixels_; }
    uint32_t* WritableRow(int y) {
        uint32_t* rows = Rows();
        if (!blank_.empty()) blank_[static_cast<size_t>(y)] = false;
        return rows + static_cast<size_t>(y) * stride_;
    }
    // Gives a picture that shows others pixels of its own. The pixels are
    // the same before and after, so a picture read through const is still
    // the same picture.
    uint32_t* OwnShared() const;
    void CopyFromPieces(int dx, int dy, int sx, int sy, int w, int h, const TBitmap& src);
    void DropPixels();

    int width_ = 0, height_ = 0;
    mutable int stride_ = 0;
    mutable TPixelBlock rows_;
    mutable uint32_t* pixels_ = nullptr;  // rows_'s memory, or the borrowed memory
    mutable std::shared_ptr<const TPieces> pieces_;
    // Per row, black for certain; empty when none is known.
    mutable std::vector<bool> blank_;
    bool borrowed_ = false;
    std::unique_ptr<TCanvas> canvas_;
};

struct TBrush {
    TColor Color = clWhite;
};
struct TPen {
    TColor Color = clBlack;
};

// A drawing surface over a picture: an origin in that picture and a clip
// rectangle (both in picture coordinates). A control's canvas is the form's
// surface seen through the control's rectangle.
class TCanvas {
public:
    explicit TCanvas(TBitmap* target = nullptr) : target_(target) {}

    TBrush Brush;
    TPen Pen;
    TFont Font;

    void SetTarget(TBitmap* target, TPoint origin, TRect clip);
    TBitmap* Target() const { return target_; }
    TPoint Origin() const { return origin_; }
    // What drawing reaches, in the target's coordinates.
    TRect ClipRect() const;
    // The same surface, font and colours with the clip narrowed to a
    // rectangle in local coordinates (a control's text area, say).
    TCanvas Clipped(const TRect& local) const;

    // All coordinates below are relative to the origin.
    void FillRect(const TRect& r);   // with Brush.Color
    void Rectangle(const TRect& r);  // outline Pen.Color, interior Brush.Color
    void Draw(int x, int y, const TBitmap& src);
    // 1:1 copy of src's srcRect to dest (sizes equal; a differing dest size
    // copies min of both, never scales).
    void CopyRect(const TRect& dest, const TBitmap& src, const TRect& srcRect);
    void Pixel(int x, int y, TColor c);
    void HLine(int x0, int x1, int y, TColor c);  // [x0, x1)
    void VLine(int x, int y0, int y1, TColor c);  // [y0, y1)

    // Text in Font, on its cells filled with Brush.Color or on what is
    // already there.
    enum class TTextBackground { Brush, Transparent };
    void TextOut(int x, int y, std::string_view text, TTextBackground background = TTextBackground::Brush);
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;
    TSize TextExtent(std::string_view text) const;

private:
    TRect ClipTo(const TRect& local) const;  // local -> picture coordinates, clipped
    TBitmap* Surface() const;
    TBitmap* target_;
    TPoint origin_{};
    TRect clip_{};
    bool whole_ = true;  // clip is the whole target (a picture's own canvas)
};

}  // namespace zemtor
