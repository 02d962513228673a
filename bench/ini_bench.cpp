// Reading the six train slots: the reader opens and scans the file for every
// key (thirty times per read of all slots), so each open-and-scan must be
// cheap, also when the file is large and the slots come last.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/TrainSettings.h"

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
    std::string path;
    BenchDir() {
        std::string t = (std::filesystem::temp_directory_path() / "zemtor-bench-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        path = t;
    }
    ~BenchDir() { std::filesystem::remove_all(path); }
};
BenchDir& Dir() {
    static BenchDir d;
    return d;
}

// The dialog's file; with `otherBytes`, other sections first until the file
// is that big, as a save leaves them (the slots follow at the end).
std::string MakeFile(const std::string& name, size_t otherBytes) {
    const std::string path = Dir().path + "/" + name;
    std::string other;
    for (int i = 0; other.size() < otherBytes; ++i)
        other += "[Section" + std::to_string(i) + "]\nName=Value number " + std::to_string(i) +
                 "\nList=a,b,c,d,e,f,\nFlag=1\n\n";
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
