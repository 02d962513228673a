#pragma once
// A private temporary folder, for tests, benchmarks and fuzz targets alike:
// made with mkdtemp under TMPDIR (or a base given; on Windows a random name
// in the user's temporary folder, made only when free), so parallel runs
// never share one, and removed with everything in it when the owner goes.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace zemtor::test {

// A path of the file system for a UTF-8 name (a plain std::string is the
// ANSI code page's on Windows), and back.
inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Of(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// A fresh folder "<base>/<prefix>-XXXXXX"; empty when it cannot be made.
inline std::string MakeTempDir(const std::string& prefix = "zemtor-test", const std::string& base = {}) {
    std::error_code ec;
    const std::filesystem::path where = base.empty() ? std::filesystem::temp_directory_path(ec) : PathOf(base);
    if (ec) return {};
#ifdef _WIN32
    // No mkdtemp: a random name, made only if it is not there yet.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + "-";
        for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const std::filesystem::path p = where / PathOf(name);
        if (std::filesystem::create_directory(p, ec)) return Utf8Of(p);
        if (ec) return {};
    }
    return {};
#else
    std::string tmpl = (where / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
#endif
}

// Removes a folder and everything in it, also where a test took the owner's
// rights away (a read-only folder is part of some fixtures).
inline void RemoveTempDir(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::permissions(PathOf(dir), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(PathOf(dir), ec);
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
