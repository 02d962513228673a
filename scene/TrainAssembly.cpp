#include "scene/TrainAssembly.h"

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

namespace {

void AddVehicle(TBitmap& train, const std::string& name) {
    const TBitmap vehicle = LoadVehicleBitmap(name);
    const int w = vehicle.Width();
    if (w == 0) return;  // no picture: no gap either
    if (train.Width() > kMaxTrainWidth - w) return;
    const int x = train.Width();
    train.SetWidth(x + w);
    train.CopyRect(x, 0, vehicle, {0, 0, w, vehicle.Height()});
}

}  // namespace

TBitmap AssembleTrain(std::string_view drawingList) {
    TBitmap train;
    train.SetHeight(kTrainHeight);
    std::string name;
    for (const char c : drawingList) {
        if (c != ',') {
            name.push_back(c);
        } else if (!name.empty()) {
            AddVehicle(train, name);
            name.clear();
        }
    }
    return train;
}

TBitmap BuildTrainPicture(const TIniFile& ini, int slot, TBanner& banner) {
    const std::string section = TrainSection(slot);
    const int32_t speed = ini.ReadInteger(section, kKeyVelocidad, 1);
    banner.SetScrollPixels(static_cast<uint16_t>(static_cast<uint32_t>(speed) & 0xFFFF));
    const std::string direccion = ini.ReadString(section, kKeyDireccion, kDerecha);
    banner.SetScrollDirection(direccion == kIzquierda ? sdRightToLeft : sdLeftToRight);
    const std::string composicion = ini.ReadString(section, kKeyComposicion, "");
    const std::string titular = ini.ReadString(section, kKeyTitular, "");
    const std::string dt = ini.ReadString(section, kKeyDT, "");
    return AssembleTrain(DrawingList(direccion, titular, dt, composicion));
}

}  // namespace zemtor
