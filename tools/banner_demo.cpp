// Shows the scrolling banner at work: a text banner and a picture banner in
// each of the four directions, gap and no-gap mode mixed, on the headless
// driver. Writes a few screenshots taken as time passes.
//
//   banner_demo OUTDIR [SHOTS] [TICKS_BETWEEN]
//
// writes OUTDIR/banner_demo_1.png ... banner_demo_SHOTS.png (default 4
// shots, 40 ticks of 1/64 s apart).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "banner/Banner.h"
#include "platform/ui/Application.h"
#include "platform/graphics/Bmp.h"
#include "platform/ui/Forms.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "resources/Embedded.h"

using namespace zemtor;

namespace {

// Looks a picture up by its bare name, so "269" becomes "vehicles/269.bmp". An unknown name throws
// here, before the null blob could be dereferenced.
TBitmap Vehicle(const char* name) {
    const resources::Blob* b = resources::Find(std::string("vehicles/") + name + ".bmp");
    if (!b) throw Exception(std::string("no built-in picture ") + name);
    return LoadBmp(b->data, b->size);
}

// Vehicles side by side, as a train picture is built.
TBitmap Train(const std::vector<const char*>& names) {
    // The picture grows to the right by one vehicle per turn. The old width is read before
    // widening because it is the column where the new vehicle starts: a 174 pixel locomotive goes
    // to x 0, the 157 pixel wagon after it to x 174, and the next one to x 331. This relies on
    // SetWidth keeping the columns already drawn.
    TBitmap train;
    train.SetHeight(50);
    for (const char* n : names) {
        const TBitmap v = Vehicle(n);
        const int x = train.Width();
        train.SetWidth(x + v.Width());
        train.Draw(x, 0, v);
    }
    return train;
}

const char* DirName(TScrollDirection d) {
    switch (d) {
        case sdRightToLeft:
            return "sdRightToLeft";
        case sdLeftToRight:
            return "sdLeftToRight";
        case sdTopToBottom:
            return "sdTopToBottom";
        case sdBottomToTop:
            return "sdBottomToTop";
    }
    // Reached only by a value outside the four directions; it gives the function a result on that
    // path too.
    return "?";
}

}  // namespace

// Returns 2 for a missing OUTDIR and 1 when a picture, the setup or a write fails. Paths of
// finished screenshots go to stdout and errors to stderr, so the output can be used as a file
// list.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [SHOTS] [TICKS_BETWEEN]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    // atoi turns text that is not a number into 0, and with 0 shots the loop below writes nothing.
    const int shots = argc > 2 ? std::atoi(argv[2]) : 4;
    const int between = argc > 3 ? std::atoi(argv[3]) : 40;
    try {
        auto backend = std::make_unique<THeadlessBackend>(TSize{940, 720});
        // Taken before the move below, which leaves the unique_ptr empty. The backend object
        // itself stays where it is, so the reference holds as long as its new owner keeps it.
        THeadlessBackend& screen = *backend;
        TApplication app(std::move(backend));
        TForm* form = app.CreateForm<TForm>();
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 940, 720);
        form->SetColor(clGray);

        const TBitmap train = Train({"269", "CIS1", "CON1", "CON2", "CIS2"});
        const TBitmap loco = Vehicle("9000");

        // Applies the settings common to all eight banners and hands back the banner so that the
        // caller can add its text or picture.
        auto place = [&](int x, int y, int w, int h, TScrollDirection d, bool noGap) {
            TBanner* b = form->Make<TBanner>();
            b->SetParent(form);
            b->SetBounds(x, y, w, h);
            b->SetColor(clBlack);
            b->SetParentColor(false);
            b->SetScrollInterval(1);
            b->SetScrollPixels(7);
            b->SetNoGap(noGap);
            b->SetScrollDirection(d);
            return b;
        };
        TFont big;
        big.Name = "Times New Roman";
        big.Height = 28;
        big.Style = fsBold;
        big.Color = RGB(255, 220, 0);

        // Horizontal: text (gap), train picture (no-gap).
        int y = 10;
        // Each direction takes 120 rows: text at y, picture 60 lower. The pairs start at 10 and
        // 130, which leaves y at 250 for the vertical banners.
        for (TScrollDirection d : {sdRightToLeft, sdLeftToRight}) {
            TBanner* t = place(10, y, 920, 50, d, false);
            t->SetFont(big);
            t->SetScrollText(std::string(DirName(d)) + ": Zemtor, trenes de verdad");
            TBanner* p = place(10, y + 60, 920, 50, d, true);
            p->SetBitmap(train);
            y += 120;
        }
        // Vertical: lines of text (no-gap), one vehicle (gap).
        int x = 10;
        // The banners here are 720 - 250 - 10 = 460 high. Each direction takes a 170 wide text
        // column and a 270 wide picture column 10 pixels to its right; with the step of 465 the
        // last one ends at 475 + 180 + 270 = 925, inside the 940 wide form.
        for (TScrollDirection d : {sdTopToBottom, sdBottomToTop}) {
            TBanner* t = place(x, y, 170, 720 - y - 10, d, true);
            TFont f = big;
            f.Height = 20;
            f.Color = clWhite;
            t->SetFont(f);
            t->SetLinesAlign(d == sdTopToBottom ? taLeftJustify : taRightJustify);
            TStringList lines;
            lines.Add(DirName(d));
            lines.Add("Talgo");
            lines.Add("Euromed");
            lines.Add("Cercanias");
            t->SetLines(lines);
            TBanner* p = place(x + 180, y, 270, 720 - y - 10, d, false);
            p->SetBitmap(loco);
            x += 465;
        }

        form->Show();
        app.ProcessMessages();
        // The clock moves before each shot, so the first file shows the banners after one full
        // interval, not at the start. A single jump over the whole interval would give the message
        // loop just one turn per shot.
        for (int i = 1; i <= shots; ++i) {
            // Advance the virtual clock tick by tick, letting the timers fire.
            for (int k = 0; k < between; ++k) {
                screen.AdvanceUs(TApplication::TimerTickUs);
                app.ProcessMessages();
            }
            // Has to come before the screen is written out, so that frames still waiting to be
            // presented are in the picture.
            app.FlushPresents();
            const std::string path = out + "/banner_demo_" + std::to_string(i) + ".png";
            std::string why;
            // The first failed write ends the run; screenshots written earlier stay on disk.
            if (!screen.WriteScreenPng(path, &why)) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "banner_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
