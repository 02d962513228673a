#include "scene/TrainAssembly.h"

#include <functional>
#include <map>
#include <vector>

#include "settings/BuiltInBitmaps.h"
#include "settings/TrainSettings.h"

namespace zemtor {

std::string DrawingList(std::string_view direccion, std::string_view titular, std::string_view dt,
                        std::string_view composicion) {
    std::string list;
    if (direccion == kIzquierda) {
        list.append(titular).append(",").append(dt).append(",").append(composicion);
        return list;
    }
    list.append(composicion);
    if (!dt.empty()) list.append(",").append(dt).append(",");
    if (!titular.empty()) list.append(",").append(titular).append(",");
    return list;
}

TBitmap AssembleTrain(std::string_view drawingList, std::string* why) {
    // The vehicles and the train's width first. Each name is looked up once:
    // however long the list, it holds few different vehicles.
    std::map<std::string, TBitmap, std::less<>> pictures;
    std::vector<const TBitmap*> vehicles;
    int64_t width = 0;
    std::string name;
    for (const char c : drawingList) {
        if (c != ',') {
            name.push_back(c);
            continue;
        }
        if (name.empty()) continue;  // two commas in a row, or one at the start
        auto it = pictures.find(name);
        if (it == pictures.end()) it = pictures.emplace(name, LoadVehicleBitmap(name)).first;
        name.clear();
        const int w = it->second.Width();
        if (w == 0) continue;  // no picture: no gap either
        width += w;
        vehicles.push_back(&it->second);
    }
    // Text after the last comma is no vehicle.

    if (width > kMaxTrainWidth) {
        if (why)
            *why = "the train is " + std::to_string(width) + " pixels long, more than the " +
                   std::to_string(kMaxTrainWidth) + " a train can be";
        return TBitmap::SideBySide({}, kTrainHeight);
    }

    // The vehicles side by side, their pixels shared rather than copied: a
    // long train of few kinds of vehicle costs no more than those pictures.
    return TBitmap::SideBySide(vehicles, kTrainHeight);
}

TBitmap BuildTrainPicture(const TIniFile& ini, int slot, TBanner& banner, std::string* why) {
    const std::string section = TrainSection(slot);
    const int32_t speed = ini.ReadInteger(section, kKeyVelocidad, 1);
    banner.SetScrollPixels(static_cast<uint16_t>(static_cast<uint32_t>(speed) & 0xFFFF));
    const std::string direccion = ini.ReadString(section, kKeyDireccion, kDerecha);
    banner.SetScrollDirection(direccion == kIzquierda ? sdRightToLeft : sdLeftToRight);
    // The dialog's reading of the list: a last wagon without its comma runs
    // with the train whichever way it goes.
    const std::string composicion = ReadWagonList(ini, section);
    const std::string titular = ini.ReadString(section, kKeyTitular, "");
    const std::string dt = ini.ReadString(section, kKeyDT, "");
    return AssembleTrain(DrawingList(direccion, titular, dt, composicion), why);
}

}  // namespace zemtor
