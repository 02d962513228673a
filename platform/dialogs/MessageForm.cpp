#include "platform/dialogs/MessageForm.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/graphics/ClassicLook.h"
#include "platform/core/Messages.h"
#include "platform/graphics/TextEngine.h"

namespace zemtor {

namespace {

// Our own pixel art: '.' lies outside the sign, 'k' is the dark rim, 'r'
// the red disc, 'w' the white cross, 's' the shadow the sign casts.
// clang-format off
constexpr const char* kStopArt[32] = {
    "................................",
    "..........kkkkkkkkk.............",
    ".......kkkkrrrrrrrkkkk..........",
    "......kkrrrrrrrrrrrrrkk.........",
    ".....kkrrrrrrrrrrrrrrrkk........",
    "....kkrrrrrrrrrrrrrrrrrkk.......",
    "...kkrrrrrrrrrrrrrrrrrrrkk......",
    "..kkrrrrrrrrrrrrrrrrrrrrrkk.....",
    "..krrrrrwwwrrrrrrrwwwrrrrrks....",
    "..krrrrrwwwwrrrrrwwwwrrrrrkss...",
    ".kkrrrrrwwwwwrrrwwwwwrrrrrkks...",
    ".krrrrrrrwwwwwrwwwwwrrrrrrrks...",
    ".krrrrrrrrwwwwwwwwwrrrrrrrrkss..",
    ".krrrrrrrrrwwwwwwwrrrrrrrrrkss..",
    ".krrrrrrrrrrwwwwwrrrrrrrrrrkss..",
    ".krrrrrrrrrwwwwwwwrrrrrrrrrkss..",
    ".krrrrrrrrwwwwwwwwwrrrrrrrrkss..",
    ".krrrrrrrwwwwwrwwwwwrrrrrrrkss..",
    ".kkrrrrrwwwwwrrrwwwwwrrrrrkkss..",
    "..krrrrrwwwwrrrrrwwwwrrrrrksss..",
    "..krrrrrwwwrrrrrrrwwwrrrrrksss..",
    "..kkrrrrrrrrrrrrrrrrrrrrrkkss...",
    "...kkrrrrrrrrrrrrrrrrrrrkksss...",
    "....kkrrrrrrrrrrrrrrrrrkkssss...",
    ".....kkrrrrrrrrrrrrrrrkkssss....",
    "......kkrrrrrrrrrrrrrkkssss.....",
    ".......kkkkrrrrrrrkkkkssss......",
    "........sskkkkkkkkkssssss.......",
    ".........sssssssssssssss........",
    "............sssssssss...........",
    "................................",
    "................................",
};
// clang-format on

TColor ArtColor(char c) {
    switch (c) {
        case 'k':
            return 0x800000;
        case 'r':
            return clRed;
        case 'w':
            return clWhite;
        case 's':
            return clBtnShadow;
        default:
            return clBtnFace;
    }
}

// Gives the index of the next UTF-8 character by skipping continuation bytes (10xxxxxx). From the
// start of a two-byte character it goes from 0 to 2, so a cut never splits a well-formed
// character.
size_t NextChar(const std::string& s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Empty text counts as 0 wide without being measured; WrapText relies on this to stop once a word
// is used up.
int TextWidthOf(const TFont& f, const std::string& s) { return s.empty() ? 0 : text::Extent(f, s).cx; }

}  // namespace

TBitmap TMessageForm::StopIcon() {
    TBitmap b(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) b.SetPixel(x, y, ArtColor(kStopArt[y][x]));
    return b;
}

// Splits at newlines first, then fills lines word by word. The result has at least one entry, as
// empty text gives one empty line. maxWidth must not be negative, or the loop that cuts long words
// would not end.
std::vector<std::string> TMessageForm::WrapText(const TFont& font, const std::string& text, int maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            // For the last word find returns npos, which min turns into the paragraph's end.
            const size_t end = std::min(para.find(' ', i), para.size());
            std::string word = para.substr(i, end - i);
            // Two spaces in a row give an empty word, which adds just a space, so inner runs of
            // spaces survive within a line. A space at the start of a line is dropped.
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (TextWidthOf(font, candidate) <= maxWidth) {
                line = candidate;
            } else {
                if (!line.empty()) lines.push_back(line);
                line.clear();
                // A word wider than a line by itself goes on in the next.
                while (TextWidthOf(font, word) > maxWidth) {
                    // One character is taken even if it is too wide by itself, so the word shrinks
                    // on each pass. Otherwise cut grows while the piece fits: if "abcd" is the
                    // most of "abcdef" that fits, "abcd" becomes a line and "ef" is measured
                    // again.
                    size_t cut = NextChar(word, 0);
                    for (size_t next = NextChar(word, cut);
                         cut < word.size() && TextWidthOf(font, word.substr(0, next)) <= maxWidth;
                         next = NextChar(word, next))
                        cut = next;
                    lines.push_back(word.substr(0, cut));
                    word.erase(0, cut);
                }
                // What remains of the word opens a new line, which later words may still join.
                line = word;
            }
            i = end + 1;
        }
        // Pushed even when empty, so a blank line in the text stays a blank line in the box.
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

TMessageForm::TMessageForm(TComponent* AOwner, const std::string& text, const std::string& caption, TBoxIcon icon,
                           const TRect& around, TSize screen)
    : TForm(AOwner) {
    SetName("MessageForm");
    SetCaption(caption);
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);

    int textLeft = kMargin, iconBottom = 0;
    if (icon == TBoxIcon::Stop) {
        Icon = Make<TImage>();
        Icon->SetName("Icon");
        Icon->SetBounds(kMargin, kMargin, 32, 32);
        Icon->SetPicture(StopIcon());
        Icon->SetParent(this);
        textLeft = kMargin + 32 + kIconGap;
        iconBottom = kMargin + 32;
    }

    // Lines as wide as about half the screen at most, as the desktop's own
    // boxes are.
    const int maxText = std::max(200, screen.cx * 5 / 8 - textLeft - kMargin);
    const std::vector<std::string> wrapped = WrapText(Font(), text, maxText);
    const int lineHeight = text::Extent(Font(), "").cy;
    const int textHeight = lineHeight * static_cast<int>(wrapped.size());
    // Beside the icon, a short message stands level with its middle.
    int y = Icon && textHeight < 32 ? kMargin + (32 - textHeight) / 2 : kMargin;
    int textRight = textLeft;
    for (const std::string& s : wrapped) {
        TLabel* l = Make<TLabel>();
        l->SetName("Line" + std::to_string(Lines.size() + 1));
        l->SetCaption(s);
        l->SetLeft(textLeft);
        l->SetTop(y);
        l->SetParent(this);
        textRight = std::max(textRight, textLeft + l->Width());
        y += lineHeight;
        Lines.push_back(l);
    }

    OKButton = Make<TButton>();
    OKButton->SetName("OKButton");
    OKButton->SetCaption("OK");
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TObject*) { Close(); };
    const int width = std::max({kMinClientWidth, textRight + kMargin, OKButton->Width() + 2 * kMargin});
    const int buttonTop = std::max(y, iconBottom) + kButtonGap;
    OKButton->SetBounds((width - OKButton->Width()) / 2, buttonTop, OKButton->Width(), OKButton->Height());
    OKButton->SetParent(this);
    const int height = buttonTop + OKButton->Height() + kMargin + 2;

    // Centred on what it belongs to, but all of it on the screen.
    int left = around.Left + (around.Width() - width) / 2;
    int top = around.Top + (around.Height() - height) / 2;
    left = std::max(0, std::min(left, screen.cx - width));
    top = std::max(0, std::min(top, screen.cy - height));
    SetBounds(left, top, width, height);
    SetActiveControl(OKButton);
}

void TMessageForm::Paint() { look::WindowEdge(Canvas(), ClientRect()); }

// Escape closes the box here and is not passed on; other messages go to TForm.
void TMessageForm::WndProc(TMessage& m) {
    if (m.Msg == WM_KEYDOWN && m.WParam == VK_ESCAPE) {
        Close();
        return;
    }
    TForm::WndProc(m);
}

std::unique_ptr<TCustomForm> TMessageForm::MakeBox(const std::string& text, const std::string& caption, TBoxIcon icon,
                                                   const TRect& around, TSize screen) {
    return std::make_unique<TMessageForm>(nullptr, text, caption, icon, around, screen);
}

}  // namespace zemtor
