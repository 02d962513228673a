#include "scene/TrainAssembly.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "settings/BuiltInBitmaps.h"

namespace zemtor {

std::vector<std::string> DrawingOrder(const TrainSlot& slot) {
    std::vector<std::string> names;
    const auto add = [&names](const std::vector<std::string>& more) {
        for (const std::string& n : more)
            if (!n.empty()) names.push_back(n);
    };
    // Each of the two is laid as a list of its own, as if every comma in it
    // closed a name: what the file holds there is drawn, however it was typed.
    const std::vector<std::string> titular = SplitWagonList(slot.Titular), dt = SplitWagonList(slot.DT);
    if (slot.Direccion == TTrainDirection::Left) {
        add(titular);
        add(dt);
        add(slot.Composicion);
    } else {
        add(slot.Composicion);
        add(dt);
        add(titular);
    }
    return names;
}

TBitmap AssembleTrain(const std::vector<std::string>& names, std::string* why) {
    // The vehicles and the train's width first. Each name is looked up once:
    // however long the list, it holds few different vehicles.
    std::map<std::string, TBitmap, std::less<>> pictures;
    std::vector<const TBitmap*> vehicles;
    int64_t width = 0;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        auto it = pictures.find(name);
        if (it == pictures.end()) it = pictures.emplace(name, LoadVehicleBitmap(name)).first;
        const int w = it->second.Width();
        if (w == 0) continue;  // no picture: no gap either
        width += w;
        vehicles.push_back(&it->second);
    }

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
    // The dialog's reader with the scene's fallback: any direction but
    // exactly "Izquierda", or none, runs the train to the right.
    const TrainSlot s = ReadTrainSlot(ini, slot, TTrainDirection::Right);
    banner.SetScrollPixels(static_cast<uint16_t>(static_cast<uint32_t>(s.Velocidad) & 0xFFFF));
    banner.SetScrollDirection(s.Direccion == TTrainDirection::Left ? sdRightToLeft : sdLeftToRight);
    return AssembleTrain(DrawingOrder(s), why);
}

}  // namespace zemtor
