#include "platform/backend/Viewport.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace zemtor {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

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

void TPixelScaler::BuildAxis(int physical, int num, int den, std::vector<TTaps>& taps,
                             std::vector<uint16_t>& weights) {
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
}

void TPixelScaler::Draw(const TBitmap& src, const TRect& displayRect, uint32_t* dst, size_t stride,
                        uint32_t orMask, TPoint origin) const {
    if (!src.HasPixelMemory()) return;
    // Only display pixels whose whole area lies on src.
    const TRect covered{0, 0, static_cast<int>(int64_t{src.Width()} * view_.Num / view_.Den),
                        static_cast<int>(int64_t{src.Height()} * view_.Num / view_.Den)};
    const TRect r = displayRect.Intersect(covered).Intersect({0, 0, view_.Physical.cx, view_.Physical.cy});
    if (r.Empty()) return;
    const size_t w = static_cast<size_t>(r.Width());

    if (view_.Integral()) {
        const int n = view_.Num;
        int madeFrom = -1;  // the row of ours the previous display row shows
        uint32_t* prev = nullptr;
        for (int dy = r.Top; dy < r.Bottom; ++dy) {
            uint32_t* out = dst + static_cast<size_t>(dy - origin.y) * stride + (r.Left - origin.x);
            const int sy = dy / n;
            if (sy == madeFrom) {
                std::memcpy(out, prev, w * 4);
            } else {
                const uint32_t* in = src.ScanLine(sy);
                for (int dx = r.Left; dx < r.Right; ++dx) *out++ = in[dx / n] | orMask;
                out -= w;
                madeFrom = sy;
            }
            prev = out;
        }
        return;
    }

    acc_.resize(w * 3);
    for (int dy = r.Top; dy < r.Bottom; ++dy) {
        std::fill(acc_.begin(), acc_.end(), 0u);
        const TTaps& ty = yTaps_[static_cast<size_t>(dy)];
        for (int j = 0; j < ty.count; ++j) {
            const uint32_t wy = yWeights_[ty.weights + static_cast<size_t>(j)];
            if (!wy) continue;
            const uint32_t* in = src.ScanLine(ty.first + j);
            uint32_t* acc = acc_.data();
            for (int dx = r.Left; dx < r.Right; ++dx, acc += 3) {
                const TTaps& tx = xTaps_[static_cast<size_t>(dx)];
                const uint16_t* wx = xWeights_.data() + tx.weights;
                const uint32_t* p = in + tx.first;
                uint32_t cr = 0, cg = 0, cb = 0;
                for (int i = 0; i < tx.count; ++i) {
                    const uint32_t c = p[i], k = wx[i];
                    cr += ((c >> 16) & 255) * k;
                    cg += ((c >> 8) & 255) * k;
                    cb += (c & 255) * k;
                }
                acc[0] += cr * wy;
                acc[1] += cg * wy;
                acc[2] += cb * wy;
            }
        }
        uint32_t* out = dst + static_cast<size_t>(dy - origin.y) * stride + (r.Left - origin.x);
        const uint32_t* acc = acc_.data();
        for (size_t i = 0; i < w; ++i, acc += 3)
            out[i] = (((acc[0] + 32768) >> 16) << 16) | (((acc[1] + 32768) >> 16) << 8) | ((acc[2] + 32768) >> 16) |
                     orMask;
    }
}

}  // namespace zemtor
