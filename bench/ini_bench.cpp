// Reading the six train slots: the reader opens and scans the file for every
// key (thirty times per read of all slots), so each open-and-scan must be
// cheap, also when the file is large and the slots come last, and also when
// it is UTF-16.
//
// The junk files' peak memory is the process's: run one of them alone, e.g.
//   ini_bench --benchmark_filter=Junk/utf16
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/TrainSettings.h"
#include "tests/support/TempDir.h"

using namespace zemtor;

namespace {

TTrainSlots DialogSlots() {
    TTrainSlots s;
    s[0] = {"269", "269", {"9000", "9001", "9002", "9004"}, TTrainDirection::Left, 3};
    s[1] = {"311", "", {"TOLVA", "TOLVA", "TOLVA", "TOLVA"}, TTrainDirection::Right, 2};
    s[2] = {"444", "", {}, TTrainDirection::Left, 5};
    s[3] = {"333", "", {"CIS1", "CON1", "CON2", "CIS2"}, TTrainDirection::Right, 1};
    s[5] = {"269-200", "", {"J", "X", "J", "X"}, TTrainDirection::Right, 4};
    return s;
}

// A folder of our own for the benchmark files, removed at exit.
struct BenchDir {
    zemtor::test::TTempDir tmp{"zemtor-bench"};
    const std::string& path = tmp.Path();
};
BenchDir& Dir() {
    static BenchDir d;
    return d;
}

// The dialog's file; with `otherBytes`, other sections first until the file
// is that big, as a save leaves them (the slots follow at the end), their
// lines ended by `nl`.
std::string MakeFile(const std::string& name, size_t otherBytes, const std::string& nl = "\n") {
    std::string path = Dir().path + "/" + name;
    std::string other;
    for (int i = 0; other.size() < otherBytes; ++i)
        other += "[Section" + std::to_string(i) + "]" + nl + "Name=Value number " + std::to_string(i) + nl +
                 "List=a,b,c,d,e,f," + nl + "Flag=1" + nl + nl;
    std::ofstream(path, std::ios::binary) << other;
    TIniFile ini(path);
    WriteTrainSlots(ini, DialogSlots());
    return path;
}

void ReadAllSlots(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        TIniFile ini(path);  // one object per load, as the dialog does
        for (int n = 1; n <= kTrainSlotCount; ++n) {
            TrainSlot s = ReadTrainSlot(ini, n, TTrainDirection::Left);
            benchmark::DoNotOptimize(s);
        }
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * 30 * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_ReadSixSlots_DialogFile(benchmark::State& state) {
    static const std::string path = MakeFile("dialog.ini", 0);
    ReadAllSlots(state, path);
}
BENCHMARK(BM_ReadSixSlots_DialogFile)->Unit(benchmark::kMicrosecond);

void BM_ReadSixSlots_1MBFile(benchmark::State& state) {
    static const std::string path = MakeFile("big.ini", 1 << 20);
    ReadAllSlots(state, path);
}
BENCHMARK(BM_ReadSixSlots_1MBFile)->Unit(benchmark::kMicrosecond);

// The same with lines that end in a CR alone and not one LF before the
// slots: a line end is found as fast as an LF.
void BM_ReadSixSlots_1MBFileBareCR(benchmark::State& state) {
    static const std::string path = MakeFile("big-cr.ini", 1 << 20, "\r");
    ReadAllSlots(state, path);
}
BENCHMARK(BM_ReadSixSlots_1MBFileBareCR)->Unit(benchmark::kMicrosecond);

// 50 MB of junk, as a settings file the scene starts from: with a UTF-16
// mark in front (argument 1) or as plain bytes (argument 0). No key is
// found; every read still goes through the whole file.
std::string MakeJunk(bool utf16) {
    std::string path = Dir().path + (utf16 ? "/junk16.ini" : "/junk8.ini");
    std::ofstream out(path, std::ios::binary);
    out << (utf16 ? "\xFF\xFE" : "junk");
    // Written a block at a time, so that the peak memory is the reading's.
    std::string block(1u << 16, '\0');
    uint64_t x = 88172645463325252ull;
    for (size_t written = 0; written < (50u << 20); written += block.size()) {
        for (size_t i = 0; i < block.size(); i += sizeof x) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;  // xorshift: fast, and the same file every run
            std::memcpy(block.data() + i, &x, sizeof x);
        }
        out << block;
    }
    return path;
}

void BM_ReadSixSlots_50MBJunk(benchmark::State& state) {
    const bool utf16 = state.range(0) != 0;
    static const std::string paths[2] = {MakeJunk(false), MakeJunk(true)};
    ReadAllSlots(state, paths[utf16]);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    state.SetLabel(utf16 ? "utf16" : "plain");
}
BENCHMARK(BM_ReadSixSlots_50MBJunk)->ArgName("utf16")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save, for scale: one atomic replacement with two fsyncs, so this
// measures the disk as much as the code.
void BM_WriteSixSlots_DialogFile(benchmark::State& state) {
    static const std::string path = MakeFile("save.ini", 0);
    TTrainSlots a = DialogSlots(), b = DialogSlots();
    b[4].Velocidad = 2;
    bool flip = false;
    for (auto _ : state) {
        TIniFile ini(path);
        WriteTrainSlots(ini, (flip = !flip) ? b : a);  // a real change every time
    }
}
BENCHMARK(BM_WriteSixSlots_DialogFile)->Unit(benchmark::kMicrosecond);

}  // namespace
