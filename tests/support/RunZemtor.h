#pragma once
// The whole program run in the test's own process, as `zemtor ARGS...` would
// run: its exit code and what it wrote to standard output and error.

#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"

namespace zemtor::test {

struct TRunResult {
    int code;
    std::string out, err;
};

inline TRunResult RunZemtor(std::vector<std::string> args) {
    args.insert(args.begin(), "zemtor");
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int code = RunProgram(static_cast<int>(args.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

}  // namespace zemtor::test
