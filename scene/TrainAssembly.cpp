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

// False once the train is full: it ends with the last vehicle that fitted.
bool AddVehicle(TBitmap& train, const std::string& name) {
    const TBitmap vehicle = LoadVehicleBitmap(name);
    const int w = vehicle.Width();
    if (w == 0) return true;  // no picture: no gap either
    if (train.Width() > kMaxTrainWidth - w) return false;
    const int x = train.Width();
    train.SetWidth(x + w);
    train.CopyRect(x, 0, vehicle, {0, 0, w, vehicle.Height()});
    return true;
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
            if (!AddVehicle(train, name)) break;
            name.clear();
        }
    }
    // Widening left spare room at the end of every row; the picture is kept
    // until the banner has its copy, so give that memory back now.
    if (train.Stride() > train.Width() && !train.Empty()) return TBitmap(train);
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
