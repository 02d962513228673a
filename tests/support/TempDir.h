#pragma once
// A private temporary folder, for tests, benchmarks and fuzz targets alike:
// made with mkdtemp under TMPDIR (or a base given), so parallel runs never
// share one, and removed with everything in it when the owner goes.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zemtor::test {

// A fresh folder "<base>/<prefix>-XXXXXX"; empty when it cannot be made.
inline std::string MakeTempDir(const std::string& prefix = "zemtor-test", const std::string& base = {}) {
    std::error_code ec;
    const std::filesystem::path where = base.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(base);
    if (ec) return {};
    std::string tmpl = (where / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Removes a folder and everything in it, also where a test took the owner's
// rights away (a read-only folder is part of some fixtures).
inline void RemoveTempDir(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
}

class TTempDir {
public:
    // Ends the process when no folder can be made: nothing that needs one
    // can go on without it.
    explicit TTempDir(const std::string& prefix = "zemtor-test", const std::string& base = {})
        : path_(MakeTempDir(prefix, base)) {
        if (path_.empty()) std::abort();
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    ~TTempDir() { RemoveTempDir(path_); }

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace zemtor::test
