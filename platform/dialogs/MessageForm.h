#pragma once
// TMessageForm: the application's message box, drawn with our own controls
// in the classic look: the caption in the title bar, an icon (the stop sign
// for errors), the message in lines no wider than a good part of the
// screen, and one OK button, the default, with the keyboard focus. OK
// (a click, Return or Space) and Escape close it. It places itself centred
// on the rectangle it is given (its owner window, or the screen), kept on
// the screen. Icons other than the stop sign show none.
//
// The form only shows the box; TApplication::MessageBox makes it modal.

#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/Image.h"
#include "platform/backend/DesktopServices.h"
#include "platform/ui/Forms.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/Label.h"

namespace zemtor {

class TMessageForm : public TForm {
public:
    TMessageForm(TComponent* AOwner, const std::string& text, const std::string& caption, TBoxIcon icon,
                 const TRect& around, TSize screen);

    TImage* Icon = nullptr;  // nullptr for a box without an icon
    std::vector<TLabel*> Lines;
    TButton* OKButton = nullptr;

    // A box as TApplication::MessageBox asks for one: what start-up gives
    // the application (SetMessageFormMaker).
    static std::unique_ptr<TCustomForm> MakeBox(const std::string& text, const std::string& caption, TBoxIcon icon,
                                                const TRect& around, TSize screen);

    void WndProc(TMessage& m) override;

protected:
    // The raised edge of a dialog round the client area: a display without
    // a window manager draws no frame, and the box lies over a window of the
    // same grey.
    void Paint() override;

public:
    // The stop sign: a red disc with a white cross, 32 by 32, its corners in
    // the button face's colour.
    static TBitmap StopIcon();
    // text in lines no wider than maxWidth pixels: broken at blanks, and
    // inside a word only where the word alone is wider; a line feed always
    // breaks.
    static std::vector<std::string> WrapText(const TFont& font, const std::string& text, int maxWidth);

    // Layout, in client pixels.
    static constexpr int kMargin = 12;     // around everything
    static constexpr int kIconGap = 14;    // between the icon and the text
    static constexpr int kButtonGap = 16;  // between the text and the button
    static constexpr int kMinClientWidth = 160;
};

}  // namespace zemtor
