// The GDI engine against GDI itself: plain (small) text lands on our picture
// exactly as GDI draws its characters in the form's face, each where the
// text before it measures to end, wherever it is placed and clipped; and
// Resolve reports the face and metrics GDI chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

// After our headers: windows.h's RGB macro would rewrite zemtor::RGB.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

using namespace zemtor;

namespace {

TFont Font(const char* name, int height, uint8_t style = 0) {
    TFont f;
    f.Name = name;
    f.Height = height;
    f.Style = style;
    f.Color = clBlack;
    return f;
}

// GDI on its own: black text on white in a DIB of w x h, clipped to clip.
class GdiPicture {
public:
    GdiPicture(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dib_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, dib_);
        std::fill_n(bits_, static_cast<size_t>(w) * h, 0xFFFFFFu);
    }
    ~GdiPicture() {
        SelectObject(dc_, old_);
        DeleteObject(dib_);
        DeleteDC(dc_);
    }
    void Text(const wchar_t* face, const TFont& f, int x, int y, const std::wstring& s, const TRect& clip) {
        HFONT font = CreateFontW(-f.Height, 0, 0, 0, f.Bold() ? FW_BOLD : FW_NORMAL, f.Italic(),
                                 (f.Style & fsUnderline) != 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
        HGDIOBJ old = SelectObject(dc_, font);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, 0);
        // Character by character, each where the text before it measures to
        // end: the engine's promise that a text is the sum of its characters.
        const RECT r{clip.Left, clip.Top, clip.Right, clip.Bottom};
        for (size_t i = 0; i < s.size(); ++i) {
            SIZE before{};
            GetTextExtentPoint32W(dc_, s.data(), static_cast<int>(i), &before);
            ExtTextOutW(dc_, x + before.cx, y, ETO_CLIPPED, &r, s.data() + i, 1, nullptr);
        }
        GdiFlush();
        GetTextFaceW(dc_, LF_FACESIZE, face_);
        GetTextMetricsW(dc_, &tm_);
        SelectObject(dc_, old);
        DeleteObject(font);
    }
    TColor Pixel(int x, int y) const { return bits_[static_cast<size_t>(y) * w_ + x] & 0xFFFFFF; }
    std::wstring Face() const { return face_; }
    const TEXTMETRICW& Metrics() const { return tm_; }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP dib_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
    wchar_t face_[LF_FACESIZE] = {};
    TEXTMETRICW tm_{};
};

std::string Utf8(const std::wstring& w) {
    std::string s(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), static_cast<int>(s.size()), nullptr, nullptr);
    s.pop_back();
    return s;
}

}  // namespace

TEST(TextGdi, PlainTextIsWhatGdiDrawsInTheFormsFace) {
    const int w = 260, h = 40;
    struct Case {
        const char* what;
        TFont font;
        std::wstring text;
        int x, y;
        TRect clip;
    } cases[] = {
        {"dialog", Font("MS Sans Serif", 11), L"Velocidad: D.Tracción", 4, 3, {0, 0, w, h}},
        {"bold", Font("MS Sans Serif", 11, fsBold), L"Titular: Vagones:", 4, 3, {0, 0, w, h}},
        {"lists", Font("MS Sans Serif", 13, fsBold), L"Locomotoras Automotores", 4, 3, {0, 0, w, h}},
        {"the OK button's Symbol is the sans", Font("Symbol", 16, fsBold), L"OK", 20, 5, {0, 0, w, h}},
        {"underlined", Font("MS Sans Serif", 11, fsUnderline), L"Ayuda", 4, 3, {0, 0, w, h}},
        {"italic", Font("MS Sans Serif", 13, fsItalic), L"Información", 4, 3, {0, 0, w, h}},
        {"past the left and top", Font("MS Sans Serif", 13), L"Configuración", -9, -4, {0, 0, w, h}},
        {"clipped", Font("MS Sans Serif", 13, fsBold), L"Dirección Izquierda", 4, 3, {30, 6, 120, 14}},
        {"long, past the right", Font("MS Sans Serif", 11), std::wstring(60, L'W'), 2, 20, {0, 0, w, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GdiPicture gdi(w, h);
        gdi.Text(L"MS Sans Serif", c.font, c.x, c.y, c.text, c.clip);
        TBitmap ours(w, h);
        ours.FillRect({0, 0, w, h}, clWhite);
        text::Draw(ours, c.clip, c.x, c.y, c.font, Utf8(c.text), nullptr);
        int ink = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(ours.Pixel(x, y), gdi.Pixel(x, y)) << "at " << x << "," << y;
                ink += ours.Pixel(x, y) != clWhite;
            }
        EXPECT_GT(ink, 0);

        const text::TFaceInfo info = text::Resolve(c.font);
        EXPECT_EQ(info.Family, Utf8(gdi.Face()));
        EXPECT_EQ(info.Ascent, gdi.Metrics().tmAscent);
        EXPECT_EQ(info.Descent, gdi.Metrics().tmDescent);
        EXPECT_TRUE(info.GridFitted);
    }
}
