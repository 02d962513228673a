// The parts of the file system that are the same on every system: the
// settings' places (each system's own rules) and the one native instance.
#include "platform/files/FileSystem.h"

namespace zemtor {

std::string TFileSystem::SettingsFolder() { return SettingsDirectory(); }

std::string TFileSystem::LegacySettingsFolder(const std::string& fileName) { return LegacySettingsDirectory(fileName); }

TFileSystem& TFileSystem::Native() {
    static TFileSystem native;
    return native;
}

}  // namespace zemtor
