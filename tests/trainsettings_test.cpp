// The six train slots in Zemtor.INI: the dialog's reader, the save, and that
// what the program writes reads back the same, byte for byte on a second save.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

#include "tests/support/Settings.h"
#include "platform/files/FileSystem.h"
#include "settings/TrainSettings.h"

using namespace zemtor;
using namespace std::string_literals;
using zemtor::test::OtherEntries;
using zemtor::test::ReadFileBytes;
using zemtor::test::SystemLines;
using zemtor::test::Utf16File;
using zemtor::test::WriteFileBytes;

namespace {

using Dir = TTrainDirection;

// Takes its strings and list by value and moves them on, so a test can write a slot in one line in
// TrainSlot's member order. Keep titular before DT: both are strings, so a swap would still
// compile.
TrainSlot Slot(std::string titular, std::string dt, std::vector<std::string> wagons, Dir d, int32_t v) {
    return TrainSlot{std::move(titular), std::move(dt), std::move(wagons), d, v};
}

// The six composed trains of the settings file's example.
TTrainSlots ExampleSlots() {
    // Slot 1 alone has a DT, slot 3 has a vehicle but no wagons, and slot 5 holds just the
    // defaults, so empty values are written and read as well. A change here needs the same change
    // in kExampleFile.
    return {Slot("269", "269", {"9000", "9001", "9002", "9004"}, Dir::Left, 3),
            Slot("311", "", {"TOLVA", "TOLVA", "TOLVA", "TOLVA"}, Dir::Right, 2),
            Slot("444", "", {}, Dir::Left, 5),
            Slot("333", "", {"CIS1", "CON1", "CON2", "CIS2"}, Dir::Right, 1),
            Slot("", "", {}, Dir::Left, 1),
            Slot("269-200", "", {"J", "X", "J", "X"}, Dir::Right, 4)};
}

// The exact bytes a save of ExampleSlots must give: six sections in order with no blank line
// between them, all five keys present even when empty, and a comma after each wagon, the last one
// included.
const char* const kExampleFile =
    "[Tren1]\nTitular=269\nDT=269\nComposicion=9000,9001,9002,9004,\nDireccion=Izquierda\nVelocidad=3\n"
    "[Tren2]\nTitular=311\nDT=\nComposicion=TOLVA,TOLVA,TOLVA,TOLVA,\nDireccion=Derecha\nVelocidad=2\n"
    "[Tren3]\nTitular=444\nDT=\nComposicion=\nDireccion=Izquierda\nVelocidad=5\n"
    "[Tren4]\nTitular=333\nDT=\nComposicion=CIS1,CON1,CON2,CIS2,\nDireccion=Derecha\nVelocidad=1\n"
    "[Tren5]\nTitular=\nDT=\nComposicion=\nDireccion=Izquierda\nVelocidad=1\n"
    "[Tren6]\nTitular=269-200\nDT=\nComposicion=J,X,J,X,\nDireccion=Derecha\nVelocidad=4\n";

std::string Describe(const TrainSlot& s) {
    std::string w;
    for (const auto& n : s.Composicion) w += "'" + n + "' ";
    return "Titular='" + s.Titular + "' DT='" + s.DT + "' Composicion=[" + w + "] " + DirectionText(s.Direccion) + " " +
           std::to_string(s.Velocidad);
}

class TrainSettingsTest : public zemtor::test::SettingsDirTest {
protected:
    // Opens a new TIniFile for each read, so the result does not depend on the object that did the
    // writing. The fallback is the direction a slot gets when Direccion is absent or not
    // recognised.
    TrainSlot ReadSlot(int n, Dir fallback = Dir::Left) {
        return ReadTrainSlot(TIniFile(kSettingsFileName), n, fallback);
    }
    // Tren1 holding `body`, read by the dialog.
    TrainSlot ReadBody(const std::string& body) {
        // Replaces the whole file, so nothing of an earlier case is left for the next one.
        WriteFileBytes(SettingsFile(), "[Tren1]\n" + body);
        return ReadSlot(1);
    }
    void Save(const TTrainSlots& slots) {
        TIniFile ini(kSettingsFileName);
        WriteTrainSlots(ini, slots);
    }
    // Slots count from 1 in the file and from 0 in the array. The fallback alternates, so a
    // direction the save left out would come back Left in odd slots and Right in even ones; slots
    // saved the other way round show that it really comes from the file.
    void ExpectReadsBack(const TTrainSlots& slots) {
        for (int n = 1; n <= 6; ++n) {
            const TrainSlot got = ReadSlot(n, n % 2 ? Dir::Left : Dir::Right);
            EXPECT_EQ(got, slots[n - 1]) << "slot " << n << "\n got:      " << Describe(got)
                                         << "\n expected: " << Describe(slots[n - 1]);
        }
    }
};

}  // namespace

TEST_F(TrainSettingsTest, NoFileGivesEmptySlots) {
    // With nothing to read, the names are empty and the speed is 1, but the direction is whatever
    // the caller passed, so both are tried.
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(ReadSlot(n, Dir::Left), Slot("", "", {}, Dir::Left, 1)) << n;
        EXPECT_EQ(ReadSlot(n, Dir::Right), Slot("", "", {}, Dir::Right, 1)) << n;
    }
    EXPECT_FALSE(std::filesystem::exists(SettingsDir())) << "reading creates nothing";
}

TEST_F(TrainSettingsTest, TheExampleFile) {
    Save(ExampleSlots());
    EXPECT_EQ(ReadFileBytes(SettingsFile()), SystemLines(kExampleFile));
    ExpectReadsBack(ExampleSlots());
    Save(ExampleSlots());
    EXPECT_EQ(ReadFileBytes(SettingsFile()), SystemLines(kExampleFile)) << "a second save changes nothing";
}

TEST_F(TrainSettingsTest, ReadingTheKeys) {
    struct Case {
        std::string body;
        TrainSlot expected;
    };
    const std::string longList = [] {
        std::string s;
        while (s.size() < 1020) s += "9000,";  // 1020 characters, then "9001," straddles the cut
        return s + "9001,J,";
    }();
    std::vector<std::string> cut(204, "9000");
    // 1022 characters, not cut: the "90" after the last comma is a name.
    std::vector<std::string> cutWhole = cut;
    cutWhole.push_back("90");
    const Case cases[] = {
        {"DT=269\n", Slot("", "269", {}, Dir::Left, 1)},
        {"dt=269\n", Slot("", "269", {}, Dir::Left, 1)},
        {"Dt=269\n", Slot("", "269", {}, Dir::Left, 1)},
        {"Titular= 269 \n", Slot("269", "", {}, Dir::Left, 1)},
        {"Direccion=Izquierda\n", Slot("", "", {}, Dir::Left, 1)},
        {"Direccion=Derecha\n", Slot("", "", {}, Dir::Right, 1)},
        {"Direccion=derecha\n", Slot("", "", {}, Dir::Left, 1)},
        {"Direccion=Right\n", Slot("", "", {}, Dir::Left, 1)},
        {"Direccion=\n", Slot("", "", {}, Dir::Left, 1)},
        {"Velocidad=0x4\n", Slot("", "", {}, Dir::Left, 4)},
        {"Velocidad=0X4\n", Slot("", "", {}, Dir::Left, 4)},
        {"Velocidad=$4\n", Slot("", "", {}, Dir::Left, 4)},
        {"Velocidad=4a\n", Slot("", "", {}, Dir::Left, 1)},
        {"Velocidad=\n", Slot("", "", {}, Dir::Left, 1)},
        {"Velocidad=12345678901\n", Slot("", "", {}, Dir::Left, 1)},
        {"Velocidad=0\n", Slot("", "", {}, Dir::Left, 0)},
        {"Velocidad=9\n", Slot("", "", {}, Dir::Left, 9)},
        {"Composicion=9000,J\n", Slot("", "", {"9000", "J"}, Dir::Left, 1)},
        {"Composicion=J\n", Slot("", "", {"J"}, Dir::Left, 1)},
        {"Composicion=9000,,J\n", Slot("", "", {"9000", "", "J"}, Dir::Left, 1)},
        {"Composicion=,,J,\n", Slot("", "", {"", "", "J"}, Dir::Left, 1)},
        {"Composicion=,J,\n", Slot("", "", {"", "J"}, Dir::Left, 1)},
        {"Composicion=" + longList + "\n", Slot("", "", cut, Dir::Left, 1)},
        {"Composicion=" + longList.substr(0, 1022) + "\n", Slot("", "", cutWhole, Dir::Left, 1)},
        // A value ends at a NUL; a CR alone ends a line.
        {"Titular=269\0junk\nDT=311\n"s, Slot("269", "311", {}, Dir::Left, 1)},
        {"Composicion=9000,\0J,\n"s, Slot("", "", {"9000"}, Dir::Left, 1)},
        {"Composicion=9000,J\0,X,\n"s, Slot("", "", {"9000", "J"}, Dir::Left, 1)},
        {"Titular=269\rDT=311\rComposicion=9000,J\rDireccion=Derecha\rVelocidad=4\r",
         Slot("269", "311", {"9000", "J"}, Dir::Right, 4)},
        {"Titular=269\r\r\nVelocidad=4\n", Slot("269", "", {}, Dir::Left, 4)},
    };
    for (const Case& c : cases) {
        const TrainSlot got = ReadBody(c.body);
        EXPECT_EQ(got, c.expected) << c.body << " got: " << Describe(got);
    }
    // The scene's default direction is its own: derecha is not Derecha.
    WriteFileBytes(SettingsFile(), "[Tren1]\nDireccion=derecha\n");
    EXPECT_EQ(ReadSlot(1, Dir::Right).Direccion, Dir::Right);
}

TEST_F(TrainSettingsTest, SaveWritesBackWhatWasRead) {
    // Hand-edited lists come back in the form the program writes, the last
    // wagon typed without its comma included.
    WriteFileBytes(SettingsFile(), "[Tren1]\nComposicion=9000,J\n[Tren2]\nComposicion=,,J,\n");
    TTrainSlots slots;
    for (int n = 1; n <= 6; ++n) slots[n - 1] = ReadSlot(n);
    Save(slots);
    TIniFile ini(kSettingsFileName);
    EXPECT_EQ(ini.ReadString("Tren1", "Composicion", "?"), "9000,J,");
    EXPECT_EQ(ini.ReadString("Tren2", "Composicion", "?"), ",,J,");

    // A NUL in a value, or lines that end in a CR alone, stop no save: it
    // writes what was read, and keeps the other section's bytes.
    WriteFileBytes(SettingsFile(),
                   "[Other]\rk=a\0b\r[Tren1]\rTitular=269\rComposicion=9000,9001\r"
                   "[Tren4]\rTitular=333\0junk\rDireccion=Derecha\r"s);
    for (int n = 1; n <= 6; ++n) slots[n - 1] = ReadSlot(n);
    EXPECT_EQ(slots[0], Slot("269", "", {"9000", "9001"}, Dir::Left, 1)) << Describe(slots[0]);
    EXPECT_EQ(slots[3], Slot("333", "", {}, Dir::Right, 1)) << Describe(slots[3]);
    ASSERT_NO_THROW(Save(slots));
    std::string expected = "[Other]\rk=a\0b\r\n"s;
    for (int n = 1; n <= 6; ++n) {
        const TrainSlot& t = slots[n - 1];
        expected += "[Tren" + std::to_string(n) + "]\r\nTitular=" + t.Titular +
                    "\r\nDT=\r\nComposicion=" + JoinWagonList(t.Composicion) +
                    "\r\nDireccion=" + DirectionText(t.Direccion) + "\r\nVelocidad=1\r\n";
    }
    EXPECT_EQ(ReadFileBytes(SettingsFile()), expected) << "the bare CRs' file takes CRLF for its new lines";
    Save(slots);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), expected) << "a second save";
}

// The round trip: what the dialog reads, it saves so that it reads back the
// same, and a second save changes no byte. Long values cut in UTF-16 files,
// and values that only their quotes keep as they are.
// "J," n times.
std::string JJ(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "J,";
    return s;
}

TEST_F(TrainSettingsTest, SavedSlotsReadBackAsRead) {
    const std::u16string long16 = u"[Tren1]\r\nTitular=" + std::u16string(1022, u'A') +
                                  u"\u20AC\r\n"
                                  u"[Tren2]\r\nComposicion=" +
                                  std::u16string(1020, u'J') + u",\U0001F682,\r\n";
    struct Case {
        const char* what;
        std::string file;
        std::string titular;  // slot 1's, as read first
    };
    const Case cases[] = {
        {"UTF-16 LE, a long value", Utf16File(long16, true), std::string(1022, 'A')},
        {"UTF-16 BE, a long value", Utf16File(long16, false), std::string(1022, 'A')},
        {"blanks in quotes", "[Tren1]\nTitular=\"  311\"\nDT=' 269 '\nComposicion=\" 9000,J,\"\n", "  311"},
        {"quotes in quotes", "[Tren1]\nTitular='\"311\"'\nDT=\"'\"\n", "\"311\""},
        {"blanks in quotes, UTF-16", Utf16File(u"[Tren1]\nTitular=\"  311\"\n", true), "  311"},
        // 1023 bytes, the last name without its comma: closing it would make
        // the list one byte longer than a read gives back.
        {"a list as long as a read, its last comma left out", "[Tren2]\nComposicion=" + JJ(511) + "J\n", ""},
    };
    for (const Case& c : cases) {
        WriteFileBytes(SettingsFile(), c.file);
        TTrainSlots read;
        for (int n = 1; n <= 6; ++n) read[n - 1] = ReadSlot(n, n % 2 ? Dir::Left : Dir::Right);
        EXPECT_EQ(read[0].Titular, c.titular) << c.what;
        Save(read);
        {
            SCOPED_TRACE(c.what);
            ExpectReadsBack(read);
        }
        const std::string once = ReadFileBytes(SettingsFile());
        Save(read);
        EXPECT_EQ(ReadFileBytes(SettingsFile()), once) << c.what << ": the second save changed the file";
    }
}

TEST_F(TrainSettingsTest, OtherSectionsSurviveExtraKeysGo) {
    // The section [tren1] differs from Tren1 just in case, and Tren3 occurs twice. Both must count
    // as the program's own sections and be replaced, or old values would stay beside the new ones.
    WriteFileBytes(SettingsFile(),
                   "; hand-written\r\n[Tren3]\r\nTitular=444\r\nExtra=1\r\n\r\n[Other]\r\nKeep=yes\r\n"
                   "[tren1]\r\nDT=9\r\n[Tren3]\r\nDT=dup\r\n");
    Save(ExampleSlots());
    const std::string once = ReadFileBytes(SettingsFile());
    std::string expected = "; hand-written\r\n[Other]\r\nKeep=yes\r\n";
    // The example has LF ends while this file uses CRLF, so each line feed becomes two characters
    // in the expected bytes.
    for (const char* p = kExampleFile; *p; ++p) expected += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    EXPECT_EQ(once, expected) << "Other first, then Tren1 to Tren6 once each in the file's CRLF";
    ExpectReadsBack(ExampleSlots());
    Save(ExampleSlots());
    EXPECT_EQ(ReadFileBytes(SettingsFile()), once);
}

TEST_F(TrainSettingsTest, EveryWrittenFileReadsBack) {
    // Speeds beyond 1 to 5, empty names in lists, every name shape the
    // catalogue has, both directions in every slot.
    TTrainSlots slots;
    const std::vector<std::vector<std::string>> lists = {
        {}, {""}, {"", "", "J"}, {"269-200", "Ttaller", "9000"}, {std::string(2000, 'A')}, {"X"}};
    const int32_t speeds[] = {INT32_MIN, -1, 0, 5, 65537, INT32_MAX};
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 6; ++n) {
            const auto& wagons = lists[(n + round) % 6];
            slots[n] = Slot(n % 3 ? "269" : "", n % 2 ? "9000" : "", wagons, (n + round) % 2 ? Dir::Left : Dir::Right,
                            speeds[(n + round) % 6]);
        }
        Save(slots);
        TTrainSlots expected = slots;
        for (auto& s : expected)
            if (!s.Composicion.empty() && s.Composicion[0].size() == 2000) s.Composicion.clear();  // cut at 1023
        ExpectReadsBack(expected);
        const std::string once = ReadFileBytes(SettingsFile());
        Save(slots);
        EXPECT_EQ(ReadFileBytes(SettingsFile()), once);
    }
}

TEST_F(TrainSettingsTest, SaveIsOneReplacement) {
    // Thirty-six changes, one new file: nothing half-written is ever on disk.
    struct Counting : TFileSystem {
        int renames = 0;
        // Counts the call and then really renames, so the file's final bytes can be checked as
        // well.
        bool Rename(const std::string& from, const std::string& to) override {
            ++renames;
            return TFileSystem::Rename(from, to);
        }
    } fs;
    WriteFileBytes(SettingsFile(), "[Tren1]\nDT=1\n");
    TIniFile ini(kSettingsFileName, &fs);
    WriteTrainSlots(ini, ExampleSlots());
    EXPECT_EQ(fs.renames, 1);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), kExampleFile);
}

TEST_F(TrainSettingsTest, FailedSaveLeavesTheOldFile) {
    // A disk that fills up halfway through the new file, and a rename that
    // fails: the old file stays as it was, with no temporary file beside it.
    struct FullDisk : TFileSystem {
        bool failRename = false;
        bool Write(int fd, const char* data, size_t size) override {
            if (failRename) return TFileSystem::Write(fd, data, size);
            TFileSystem::Write(fd, data, size / 2);
            errno = ENOSPC;
            return false;
        }
        bool Rename(const std::string& from, const std::string& to) override {
            if (!failRename) return TFileSystem::Rename(from, to);
            errno = EACCES;
            return false;
        }
    };
    Save(ExampleSlots());
    TTrainSlots other = ExampleSlots();
    other[0].Titular = "311";
    other[5].Velocidad = 2;
    for (const bool failRename : {false, true}) {
        FullDisk fs;
        fs.failRename = failRename;
        TIniFile ini(kSettingsFileName, &fs);
        try {
            WriteTrainSlots(ini, other);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Unable to write to Zemtor.INI");
        }
        EXPECT_EQ(ReadFileBytes(SettingsFile()), SystemLines(kExampleFile));
        EXPECT_EQ(OtherEntries(SettingsDir(), "Zemtor.INI"), 0);
    }
}

// Trains composed where the first design kept the file carry over: while
// the user has no file of their own, both readers see the legacy one; the
// first save goes to the user's file (its folder made), with the legacy
// file's other sections, and leaves the legacy file alone; from then on
// only the user's file counts.
TEST_F(TrainSettingsTest, TheLegacyFileCarriesOver) {
    struct LegacyFs : TFileSystem {
        std::string legacy;
        std::string LegacySettingsFolder(const std::string&) override { return legacy; }
    } fs;
    fs.legacy = root_ + zemtor::test::kSeparator + "windows";
    const std::string legacyFile = fs.legacy + zemtor::test::kSeparator + "Zemtor.INI";
    const std::string legacyBytes = std::string("[Other]\nkeep=1\n") + kExampleFile;
    WriteFileBytes(legacyFile, legacyBytes);

    TIniFile ini(kSettingsFileName, &fs);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(ReadTrainSlot(ini, n, Dir::Left), ExampleSlots()[n - 1]) << "slot " << n << ", the dialog's reader";
    EXPECT_EQ(ini.ReadString("Tren6", "Titular", ""), "269-200") << "a key read on its own";
    EXPECT_EQ(ini.ReadInteger("Tren3", "Velocidad", 1), 5);
    EXPECT_EQ(TIniFile(kSettingsFileName).ReadString("Tren6", "Titular", "none"), "none")
        << "without a legacy folder there is nothing to read";

    TTrainSlots other = ExampleSlots();
    other[0].Titular = "311";
    ASSERT_FALSE(std::filesystem::exists(zemtor::test::PathOf(SettingsDir())));
    WriteTrainSlots(ini, other);
    EXPECT_EQ(ReadFileBytes(legacyFile), legacyBytes) << "the legacy file changed";
    const std::string own = ReadFileBytes(SettingsFile());
    EXPECT_EQ(own.substr(0, 15), "[Other]\nkeep=1\n") << own;
    EXPECT_EQ(ReadTrainSlot(ini, 1, Dir::Left).Titular, "311");
    EXPECT_EQ(ReadTrainSlot(TIniFile(kSettingsFileName), 1, Dir::Left).Titular, "311");

    // The user's file wins even when it lacks what the legacy one has.
    WriteFileBytes(SettingsFile(), "[Tren2]\nTitular=444\n");
    EXPECT_EQ(ReadTrainSlot(ini, 1, Dir::Left), Slot("", "", {}, Dir::Left, 1));
    EXPECT_EQ(ReadTrainSlot(ini, 2, Dir::Left).Titular, "444");

    // Saving the legacy file's trains as they are still writes the user's
    // file (an OK that changed nothing), and leaves the legacy one alone.
    std::filesystem::remove(zemtor::test::PathOf(SettingsFile()));
    WriteTrainSlots(ini, ExampleSlots());
    EXPECT_EQ(ReadFileBytes(SettingsFile()), legacyBytes);
    EXPECT_EQ(ReadFileBytes(legacyFile), legacyBytes);

    // A legacy file that cannot be read counts as none.
    std::filesystem::remove(zemtor::test::PathOf(SettingsFile()));
    std::filesystem::remove(zemtor::test::PathOf(legacyFile));
    std::filesystem::create_directories(zemtor::test::PathOf(legacyFile));
    EXPECT_EQ(ReadTrainSlot(ini, 6, Dir::Right), Slot("", "", {}, Dir::Right, 1));
    WriteTrainSlots(ini, other);
    EXPECT_EQ(ReadTrainSlot(ini, 1, Dir::Left).Titular, "311");
}

TEST(TrainSettings, WagonLists) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    // clang-format off
    const Case cases[] = {
        {"", {}},
        {"9000,J,", {"9000", "J"}},
        {"9000,J", {"9000", "J"}},
        {",J,", {"", "J"}},
        {",J", {"", "J"}},
        {",", {""}},
        {"J", {"J"}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(SplitWagonList(c.text), c.names) << c.text;
    EXPECT_EQ(JoinWagonList({"9000", "9001", "J", "J"}), "9000,9001,J,J,");
    EXPECT_EQ(JoinWagonList({"", "", "J"}), ",,J,");
    EXPECT_EQ(JoinWagonList({}), "");
    // At the read's limit: 512 names "J" make 1024 bytes with the last comma,
    // one more than a read gives back, so that comma stays off.
    const std::vector<std::string> atLimit(512, "J");
    EXPECT_EQ(JoinWagonList(atLimit).size(), 1023u);
    EXPECT_EQ(SplitWagonList(JoinWagonList(atLimit)), atLimit);
    EXPECT_EQ(JoinWagonList(std::vector<std::string>(511, "J")).size(), 1022u);
    EXPECT_EQ(TrainSection(6), "Tren6");
    EXPECT_THROW(TrainSection(0), Exception);
    EXPECT_THROW(TrainSection(7), Exception);
}
