#include "platform/backend/Viewport.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>

namespace zemtor {

namespace {


int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

int AutoScale(int screenHeight) { return std::clamp(screenHeight / 1080, kMinScale, kMaxScale); }

int ResolveScale(int scale, int screenHeight) { return scale == kAutoScale ? AutoScale(screenHeight) : scale; }

TViewport MakeViewport(TSize physical, int scale, int fitRows) {
    TViewport v;
    v.Physical = {std::max(physical.cx, 0), std::max(physical.cy, 0)};
    scale = std::clamp(scale, kMinScale, kMaxScale);
    if (fitRows > 0 && v.Physical.cy > 0 && v.Physical.cy < fitRows * scale) {
        const int g = std::gcd(v.Physical.cy, fitRows);
        v.Num = v.Physical.cy / g;
        v.Den = fitRows / g;
        v.Logical = {static_cast<int>(CeilDiv(int64_t{v.Physical.cx} * v.Den, v.Num)), fitRows};
        return v;
    }
    v.Num = scale;
    v.Den = 1;
    v.Logical = {static_cast<int>(CeilDiv(v.Physical.cx, scale)), static_cast<int>(CeilDiv(v.Physical.cy, scale))};
    return v;
}

TRect ToPhysical(const TViewport& v, const TRect& r) {
    const TRect p{static_cast<int>(FloorDiv(int64_t{r.Left} * v.Num, v.Den)),
                  static_cast<int>(FloorDiv(int64_t{r.Top} * v.Num, v.Den)),
                  static_cast<int>(CeilDiv(int64_t{r.Right} * v.Num, v.Den)),
                  static_cast<int>(CeilDiv(int64_t{r.Bottom} * v.Num, v.Den))};
    return p.Intersect({0, 0, v.Physical.cx, v.Physical.cy});
}

TPoint ToLogical(const TViewport& v, TPoint p) {
    return {static_cast<int>(FloorDiv(int64_t{p.x} * v.Den, v.Num)),
            static_cast<int>(FloorDiv(int64_t{p.y} * v.Den, v.Num))};
}

// ---------------------------------------------------------------- scaling

namespace {

using U32x4 = TPixelScaler::U32x4;

// Four pixels of ours as the 4·N display pixels of their blocks' row.
template <int N>
void StoreBlocks(const U32x4 p, uint32_t* out) {
    U32x4 v[N];
    if constexpr (N == 1) {
        v[0] = p;
    } else if constexpr (N == 2) {
        v[0] = __builtin_shufflevector(p, p, 0, 0, 1, 1);
        v[1] = __builtin_shufflevector(p, p, 2, 2, 3, 3);
    } else if constexpr (N == 3) {
        v[0] = __builtin_shufflevector(p, p, 0, 0, 0, 1);
        v[1] = __builtin_shufflevector(p, p, 1, 1, 2, 2);
        v[2] = __builtin_shufflevector(p, p, 2, 3, 3, 3);
    } else {
        v[0] = __builtin_shufflevector(p, p, 0, 0, 0, 0);
        v[1] = __builtin_shufflevector(p, p, 1, 1, 1, 1);
        v[2] = __builtin_shufflevector(p, p, 2, 2, 2, 2);
        v[3] = __builtin_shufflevector(p, p, 3, 3, 3, 3);
    }
    std::memcpy(out, v, sizeof v);
}

// Display columns [left, right) of one row of blocks, from the row of ours
// in. A block cut by either end (an odd position, the display's last
// column) gets only its part.
template <int N>
void ScaleRow(const uint32_t* in, int left, int right, uint32_t orMask, uint32_t* out) {
    const U32x4 mask = {orMask, orMask, orMask, orMask};
    const int firstWhole = (left + N - 1) / N, endWhole = std::max(right / N, firstWhole);
    const int head = std::min(firstWhole * N, right) - left;
    out = std::fill_n(out, head, in[left / N] | orMask);
    int sx = firstWhole;
    for (; sx + 4 <= endWhole; sx += 4, out += ptrdiff_t{4} * N) {
        U32x4 p;
        std::memcpy(&p, in + sx, sizeof p);
        StoreBlocks<N>(p | mask, out);
    }
    for (; sx < endWhole; ++sx) out = std::fill_n(out, N, in[sx] | orMask);
    if (endWhole * N < right) std::fill_n(out, right - endWhole * N, in[endWhole] | orMask);
}

}  // namespace

// Every pixel of ours in r as N by N display pixels; out is r's top left.
// Each row of ours is scaled once, into the first display row it covers
// within r (fewer where r cuts its blocks), and that row copied to the
// others. Plain stores: streaming ones, past the cache, measured no cheaper
// once the display server's reading of the rows is counted.
template <int N>
void TPixelScaler::DrawBlocks(const TBitmap& src, const TRect& r, uint32_t* out, size_t stride, uint32_t orMask) const {
    const size_t w = static_cast<size_t>(r.Width());
    for (int y = r.Top; y < r.Bottom;) {
        const int sy = y / N;
        const int rows = std::min((sy + 1) * N, r.Bottom) - y;
        uint32_t* first = out + static_cast<size_t>(y - r.Top) * stride;
        ScaleRow<N>(src.ScanLine(sy), r.Left, r.Right, orMask, first);
        for (int k = 1; k < rows; ++k) std::memcpy(first + static_cast<size_t>(k) * stride, first, w * 4);
        y += rows;
    }
}

void TPixelScaler::BuildAxis(int physical, int num, int den, std::vector<TTaps>& taps, std::vector<uint16_t>& weights) {
    taps.assign(static_cast<size_t>(physical), {});
    weights.clear();
    // In units of 1/num of our pixels: display pixel d is [d·den, (d+1)·den),
    // our pixel s is [s·num, (s+1)·num).
    for (int d = 0; d < physical; ++d) {
        const int64_t a = int64_t{d} * den, b = a + den;
        const int first = static_cast<int>(a / num);
        const int last = static_cast<int>((b - 1) / num);
        TTaps& t = taps[static_cast<size_t>(d)];
        t.first = first;
        t.weights = weights.size();
        // Rounded on the running sum, so that the weights add up to 256
        // exactly and a plain colour stays that colour.
        int64_t covered = 0;
        int given = 0;
        for (int s = first; s <= last; ++s) {
            covered += std::min<int64_t>(int64_t{s + 1} * num, b) - std::max<int64_t>(int64_t{s} * num, a);
            const int upTo = static_cast<int>((covered * 256 + den / 2) / den);
            weights.push_back(static_cast<uint16_t>(upTo - given));
            given = upTo;
        }
        t.count = last - first + 1;
    }
}

void TPixelScaler::SetViewport(const TViewport& v) {
    if (v == view_ && xTaps_.size() == static_cast<size_t>(v.Physical.cx)) return;
    view_ = v;
    BuildAxis(v.Physical.cx, v.Num, v.Den, xTaps_, xWeights_);
    BuildAxis(v.Physical.cy, v.Num, v.Den, yTaps_, yWeights_);
    xWeights4_.clear();
    xFirst_.resize(xTaps_.size());
    for (size_t d = 0; d < xTaps_.size(); ++d) xFirst_[d] = xTaps_[d].first;
    if (std::all_of(xTaps_.begin(), xTaps_.end(), [](const TTaps& t) { return t.count <= 4; })) {
        xWeights4_.assign(xTaps_.size(), U16x8{});
        for (size_t d = 0; d < xTaps_.size(); ++d)
            for (int i = 0; i < xTaps_[d].count; ++i) {
                const uint16_t k = xWeights_[xTaps_[d].weights + static_cast<size_t>(i)];
                xWeights4_[d][2 * i] = xWeights4_[d][2 * i + 1] = k;
            }
    }
}

void TPixelScaler::DrawOverBlack(const TBitmap& src, const TRect& displayRect, uint32_t* dst, size_t stride,
                                 std::vector<bool>& blackRows) const {
    const TRect r = displayRect.Intersect({0, 0, view_.Physical.cx, view_.Physical.cy});
    if (r.Empty() || !src.HasPixelMemory()) return;
    const auto keep = [&](int dy) {
        if (static_cast<size_t>(dy) >= blackRows.size() || !blackRows[static_cast<size_t>(dy)]) return false;
        const TTaps& t = yTaps_[static_cast<size_t>(dy)];
        for (int sy = t.first; sy < t.first + t.count; ++sy)
            if (sy >= src.Height() || !src.RowKnownBlack(sy)) return false;
        return true;
    };
    for (int y = r.Top; y < r.Bottom;) {
        if (keep(y)) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < r.Bottom && !keep(end)) ++end;
        Draw(src, {r.Left, y, r.Right, end}, dst, stride);
        for (int k = y; k < end && static_cast<size_t>(k) < blackRows.size(); ++k)
            blackRows[static_cast<size_t>(k)] = false;
        y = end;
    }
}

void TPixelScaler::Draw(const TBitmap& src, const TRect& displayRect, uint32_t* dst, size_t stride, uint32_t orMask,
                        TPoint origin) const {
    if (!src.HasPixelMemory()) return;
    // Only display pixels whose whole area lies on src.
    const TRect covered{0, 0, static_cast<int>(int64_t{src.Width()} * view_.Num / view_.Den),
                        static_cast<int>(int64_t{src.Height()} * view_.Num / view_.Den)};
    const TRect r = displayRect.Intersect(covered).Intersect({0, 0, view_.Physical.cx, view_.Physical.cy});
    if (r.Empty()) return;

    if (view_.Integral()) {
        uint32_t* out = dst + static_cast<size_t>(r.Top - origin.y) * stride + (r.Left - origin.x);
        switch (view_.Num) {
            case 2:
                DrawBlocks<2>(src, r, out, stride, orMask);
                break;
            case 3:
                DrawBlocks<3>(src, r, out, stride, orMask);
                break;
            case 4:
                DrawBlocks<4>(src, r, out, stride, orMask);
                break;
            default:
                DrawBlocks<1>(src, r, out, stride, orMask);
                break;
        }
        return;
    }

    // Averaged in two passes for each display row: the rows of ours it
    // covers averaged down into one row (AverageDown), then that row averaged
    // across into display columns (AverageAcross).
    const int x0 = xTaps_[static_cast<size_t>(r.Left)].first;
    const TTaps& lastX = xTaps_[static_cast<size_t>(r.Right - 1)];
    const size_t cols = static_cast<size_t>(lastX.first + lastX.count - x0);
    down_.assign(DownRoom(cols), 0);
    std::vector<const uint32_t*>& in = rowsIn_;
    for (int dy = r.Top; dy < r.Bottom; ++dy) {
        const TTaps& ty = yTaps_[static_cast<size_t>(dy)];
        in.resize(static_cast<size_t>(ty.count));
        for (int j = 0; j < ty.count; ++j) in[static_cast<size_t>(j)] = src.ScanLine(ty.first + j) + x0;
        AverageDown(dy, in.data(), cols, down_.data());
        AverageAcross(down_.data(), x0, r.Left, r.Right,
                      dst + static_cast<size_t>(dy - origin.y) * stride + (r.Left - origin.x), orMask);
    }
}

TPixelScaler::TSpan TPixelScaler::RowsOf(int dy) const {
    const TTaps& t = yTaps_[static_cast<size_t>(dy)];
    return {t.first, t.count};
}

TPixelScaler::TSpan TPixelScaler::ColumnsOf(int dx) const {
    const TTaps& t = xTaps_[static_cast<size_t>(dx)];
    return {t.first, t.count};
}

// Each pass is rounded to 8 bits. Weights sum to 256, so a channel times its
// weights never passes 0xFF00: four pixels go at a time as 16-bit lanes (blue
// and red, green and the spare byte).
void TPixelScaler::AverageDown(int dy, const uint32_t* const* rows, size_t cols, uint32_t* out) const {
    const TTaps& ty = yTaps_[static_cast<size_t>(dy)];
    const uint16_t* wy = yWeights_.data() + ty.weights;
    const size_t count = static_cast<size_t>(ty.count);
    const U32x4 low = {0x00FF00FFu, 0x00FF00FFu, 0x00FF00FFu, 0x00FF00FFu};
    // Four columns at a time, down all the rows at once: the sums stay in
    // registers.
    const auto down = [&](size_t q, const auto& load) {
        U16x8 br{}, ga{};
        for (size_t j = 0; j < count; ++j) {
            // Rows the scene drew a while ago are often out of the cache by
            // now: asked for ahead, they are there when needed.
            __builtin_prefetch(rows[j] + 4 * q + 64);
            const U32x4 p = load(rows[j] + 4 * q);
            br += reinterpret_cast<U16x8>(p & low) * wy[j];
            ga += reinterpret_cast<U16x8>((p >> 8) & low) * wy[j];
        }
        const U32x4 px = reinterpret_cast<U32x4>((br + 128) >> 8) | (reinterpret_cast<U32x4>((ga + 128) >> 8) << 8);
        std::memcpy(out + 4 * q, &px, sizeof px);
    };
    const size_t whole = cols / 4;
    for (size_t q = 0; q < whole; ++q)
        down(q, [](const uint32_t* at) {
            U32x4 p;
            std::memcpy(&p, at, sizeof p);
            return p;
        });
    if (whole * 4 < cols)  // the last pixels, fewer than four
        down(whole, [&](const uint32_t* at) {
            U32x4 p{};
            for (size_t i = 0; i < cols - 4 * whole; ++i) p[i] = at[i];
            return p;
        });
}

void TPixelScaler::AverageAcross(const uint32_t* row, int x0, int left, int right, uint32_t* out,
                                 uint32_t orMask) const {
    const U32x4 low = {0x00FF00FFu, 0x00FF00FFu, 0x00FF00FFu, 0x00FF00FFu};
    row -= x0;
    if (!xWeights4_.empty()) {
        // At most four pixels of ours per display column (shrinking by up to
        // 3, or growing): four taps always, the missing ones weighing
        // nothing, the four pixels at once in 16-bit lanes (blue and red,
        // green and the spare byte), then added up across.
        for (int dx = left; dx < right; ++dx) {
            U32x4 p;
            std::memcpy(&p, row + xFirst_[static_cast<size_t>(dx)], sizeof p);
            const U16x8 k = xWeights4_[static_cast<size_t>(dx)];
            U32x4 br = reinterpret_cast<U32x4>(reinterpret_cast<U16x8>(p & low) * k);
            U32x4 ga = reinterpret_cast<U32x4>(reinterpret_cast<U16x8>((p >> 8) & low) * k);
            br += __builtin_shufflevector(br, br, 2, 3, 0, 1);
            ga += __builtin_shufflevector(ga, ga, 2, 3, 0, 1);
            br += __builtin_shufflevector(br, br, 1, 0, 3, 2);
            ga += __builtin_shufflevector(ga, ga, 1, 0, 3, 2);
            *out++ = (((br[0] + 0x800080u) >> 8) & 0xFF00FFu) | ((((ga[0] + 0x80u) >> 8) & 0xFFu) << 8) | orMask;
        }
        return;
    }
    for (int dx = left; dx < right; ++dx) {
        const TTaps& tx = xTaps_[static_cast<size_t>(dx)];
        const uint16_t* wx = xWeights_.data() + tx.weights;
        const uint32_t* p = row + tx.first;
        uint32_t rb = 0, g = 0;
        for (int i = 0; i < tx.count; ++i) {
            rb += (p[i] & 0xFF00FFu) * wx[i];
            g += (p[i] & 0x00FF00u) * wx[i];
        }
        *out++ = (((rb + 0x800080u) >> 8) & 0xFF00FFu) | (((g + 0x8000u) >> 8) & 0x00FF00u) | orMask;
    }
}

}  // namespace zemtor
