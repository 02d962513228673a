#pragma once
// What the fuzz targets share: a check that stops the run with a message,
// and a private folder for files a target must put on disk (a tmpfs when
// there is one, so a run wears no disk).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zemtor::fuzz {

inline void Check(bool ok, const char* target, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", target, what.c_str());
        std::abort();
    }
}

// Created once per process, removed by nobody: the fuzzer is killed at its end.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::string base = "/tmp";
        if (const char* t = std::getenv("TMPDIR"); t && *t) base = t;
        if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
        std::string tmpl = base + "/zemtor-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}

}  // namespace zemtor::fuzz
