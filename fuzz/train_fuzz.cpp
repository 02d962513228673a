// Fuzzes the scene's assembly of the six trains, with any bytes as the
// settings file. For every slot the banner must get the low 16 bits of the
// speed and the direction by the exact comparison with "Izquierda", and the
// train picture must be the slot's vehicles side by side in drawing order,
// each as LoadVehicleBitmap gives it, 50 rows high, until the next one would
// pass the widest train we make.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "banner/Banner.h"
#include "platform/ui/Application.h"
#include "platform/files/IniFile.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "scene/TrainAssembly.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/TrainSettings.h"

using namespace zemtor;

namespace {

void Check(bool ok, const std::string& what) { zemtor::fuzz::Check(ok, "train_fuzz", what); }

// The stored wagon list with its last name closed by a comma, unless that
// name is what the read's cut left of one: then it is no wagon.
std::string Closed(const TIniFile::TValue& list) {
    if (list.Text.empty() || list.Text.back() == ',') return list.Text;
    if (!list.Cut) return list.Text + ",";
    const size_t comma = list.Text.rfind(',');
    return comma == std::string::npos ? "" : list.Text.substr(0, comma + 1);
}

// The names in drawing order, from the raw texts, by the rules' table.
std::vector<std::string> DrawingNames(const std::string& dir, const std::string& titular, const std::string& dt,
                                      const std::string& list) {
    std::string joined;
    if (dir == "Izquierda") {
        joined = titular + "," + dt + "," + list;
    } else {
        joined = list;
        if (!dt.empty()) joined += "," + dt + ",";
        if (!titular.empty()) joined += "," + titular + ",";
    }
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t comma; (comma = joined.find(',', start)) != std::string::npos; start = comma + 1)
        if (comma > start) names.push_back(joined.substr(start, comma - start));
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The banners live in an application on the headless driver, as in the scene.
    static TApplication app(std::make_unique<THeadlessBackend>(TSize{640, 480}));
    const std::string path = zemtor::fuzz::ScratchDir() + "/Zemtor.INI";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const TIniFile ini(path);
    for (int n = 1; n <= kTrainSlotCount; ++n) {
        const std::string s = TrainSection(n);
        TBanner banner(nullptr);
        banner.SetWidth(61);
        const TBitmap train = BuildTrainPicture(ini, n, banner);

        const int32_t speed = ini.ReadInteger(s, kKeyVelocidad, 1);
        Check(banner.ScrollPixels() == static_cast<uint16_t>(speed), s + ": speed");
        const std::string dir = ini.ReadString(s, kKeyDireccion, kDerecha);
        Check(banner.ScrollDirection() == (dir == kIzquierda ? sdRightToLeft : sdLeftToRight), s + ": direction");

        const std::vector<std::string> names = DrawingNames(dir, ini.ReadString(s, kKeyTitular, ""),
                                                            ini.ReadString(s, kKeyDT, ""),
                                                            Closed(ini.ReadValue(s, kKeyComposicion, "")));
        Check(train.Height() == kTrainHeight, s + ": height " + std::to_string(train.Height()));
        int64_t total = 0;
        for (const std::string& name : names) total += LoadVehicleBitmap(name).Width();
        if (total > kMaxTrainWidth) {
            Check(train.Width() == 0, s + ": a train too long to show has width " + std::to_string(train.Width()));
            continue;
        }
        int x = 0;
        for (const std::string& name : names) {
            const TBitmap v = LoadVehicleBitmap(name);
            if (v.Width() == 0) continue;
            Check(x + v.Width() <= train.Width(), s + ": '" + name + "' missing at x " + std::to_string(x));
            const int rows = std::min(v.Height(), kTrainHeight);
            for (int y = 0; y < rows; ++y)
                if (std::memcmp(train.ScanLine(y) + x, v.ScanLine(y), sizeof(uint32_t) * v.Width()) != 0)
                    Check(false,
                          s + ": '" + name + "' drawn wrong at x " + std::to_string(x) + ", row " + std::to_string(y));
            x += v.Width();
        }
        Check(train.Width() == x, s + ": width " + std::to_string(train.Width()) + ", vehicles " + std::to_string(x));
    }
    return 0;
}
