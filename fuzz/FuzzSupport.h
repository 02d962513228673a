#pragma once
// What the fuzz targets share: a check that stops the run with a message,
// and a private folder for files a target must put on disk (a tmpfs when
// there is one, so a run wears no disk).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/support/TempDir.h"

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
        const std::string shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
        std::string made = zemtor::test::MakeTempDir("zemtor-fuzz", shm);
        if (made.empty()) std::abort();
        return made;
    }();
    return dir;
}

}  // namespace zemtor::fuzz
