// TIniFile: what the profile functions read from odd files, where writes put
// their lines, and that a failed write leaves the old file whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "tests/support/Settings.h"
#ifndef _WIN32
#include "tests/support/AsUser.h"
#endif
#include "platform/files/FileSystem.h"
#include "platform/files/IniFile.h"
#include "platform/files/IniText.h"

using namespace zemtor;
using namespace std::string_literals;
using zemtor::test::OtherEntries;
using zemtor::test::ReadFileBytes;
using zemtor::test::SystemLines;
using zemtor::test::Utf16File;
using zemtor::test::WriteFileBytes;

namespace {

class IniTest : public zemtor::test::SettingsDirTest {
protected:
    // Puts `bytes` in the settings file and reads one key of it.
    std::string ReadFrom(const std::string& bytes, const std::string& section, const std::string& key,
                         const std::string& def = "<default>") {
        WriteFileBytes(SettingsFile(), bytes);
        return TIniFile("Zemtor.INI").ReadString(section, key, def);
    }
    // Puts `bytes` in the settings file, runs `change` and gives the file back.
    std::string AfterChange(const std::string& bytes, const std::function<void(TIniFile&)>& change) {
        WriteFileBytes(SettingsFile(), bytes);
        TIniFile ini("Zemtor.INI");
        change(ini);
        return ReadFileBytes(SettingsFile());
    }
};

// A file system that fails one step of a save, and counts the saves.
class FailingFs : public TFileSystem {
public:
    std::string failAt;  // "writable", "open", "read", "open-temp", "mode", "write", "sync", "close", "rename",
                         // "syncdir", "mkdir"
    int renames = 0;

    bool Writable(const std::string& path) override {
        return failAt == "writable" ? Fail(false) : TFileSystem::Writable(path);
    }
    int Open(const std::string& path, TOpenFor how) override {
        if (failAt == (how == TOpenFor::NewFile ? "open-temp" : "open")) return Fail(-1);
        return TFileSystem::Open(path, how);
    }
    ssize_t Read(int fd, char* buffer, size_t size) override {
        return failAt == "read" ? Fail(-1) : TFileSystem::Read(fd, buffer, size);
    }
    bool Write(int fd, const char* data, size_t size) override {
        if (failAt == "write") {
            // A full disk: half of it went out before the error.
            TFileSystem::Write(fd, data, size / 2);
            errno = ENOSPC;
            return false;
        }
        return TFileSystem::Write(fd, data, size);
    }
    bool SetMode(int fd, mode_t mode) override {
        return failAt == "mode" ? Fail(false) : TFileSystem::SetMode(fd, mode);
    }
    bool Sync(int fd) override { return failAt == "sync" ? Fail(false) : TFileSystem::Sync(fd); }
    bool Close(int fd) override {
        const bool ok = TFileSystem::Close(fd);
        return failAt == "close" ? Fail(false) : ok;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        if (failAt == "rename") return Fail(false);
        ++renames;
        return TFileSystem::Rename(from, to);
    }
    bool SyncDir(const std::string& dir) override {
        return failAt == "syncdir" ? Fail(false) : TFileSystem::SyncDir(dir);
    }
    bool MakeDir(const std::string& path, mode_t mode) override {
        return failAt == "mkdir" ? Fail(false) : TFileSystem::MakeDir(path, mode);
    }

private:
    // Gives the failure value in the type the call needs, false or -1, and sets errno as a failed
    // system call would. It must be evaluated only on the failing branch, or errno would be spoilt
    // for calls that pass.
    template <class T>
    T Fail(T v) {
        errno = EIO;
        return v;
    }
};

// Passes only if f throws an Exception whose message is exact, ending in the name the TIniFile was
// made with: the bare "Zemtor.INI", or the whole path if a path was given. An exception of another
// type is not caught here and fails the test by itself.
void ExpectWriteError(const std::function<void()>& f, const std::string& name = "Zemtor.INI") {
    try {
        f();
        ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + name);
    }
}

}  // namespace

// --- Reading ------------------------------------------------------------

TEST_F(IniTest, ReadsTheWayTheProfileFunctionsDo) {
    struct Case {
        const char* what;
        std::string file, section, key, expected;
    };
    const std::string big(1500, 'x');
    // clang-format off
    const Case cases[] = {
        {"plain", "[Tren1]\nDT=269\n", "Tren1", "DT", "269"},
        {"key in capitals", "[Tren1]\nDT=269\n", "Tren1", "dt", "269"},
        {"key in lower case", "[Tren1]\ndt=269\n", "Tren1", "DT", "269"},
        {"first letter a capital", "[Tren1]\nDt=269\n", "Tren1", "DT", "269"},
        {"section in other case", "[TREN1]\nDT=269\n", "tren1", "DT", "269"},
        {"blanks around = and name", "[Tren1]\n \t DT \t=  269 \t\n", "Tren1", "DT", "269"},
        {"blanks in the header", "  [ Tren1 ]  \nDT=269\n", "Tren1", "DT", "269"},
        {"text after the ]", "[Tren1] ; the first train\nDT=269\n", "Tren1", "DT", "269"},
        {"CRLF line ends", "[Tren0]\r\nDT=1\r\n[Tren1]\r\nDT=269\r\n", "Tren1", "DT", "269"},
        {"no line end at the end", "[Tren1]\nDT=269", "Tren1", "DT", "269"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Tren1]\nDT=269\n", "Tren1", "DT", "269"},
        {"double quotes", "[Tren1]\nDT=\"269 \"\n", "Tren1", "DT", "269 "},
        {"single quotes", "[Tren1]\nDT='269'\n", "Tren1", "DT", "269"},
        {"unmatched quote stays", "[Tren1]\nDT=\"269\n", "Tren1", "DT", "\"269"},
        {"= inside the value", "[Tren1]\nDT=a=b\n", "Tren1", "DT", "a=b"},
        {"empty value is no default", "[Tren1]\nDT=\n", "Tren1", "DT", ""},
        {"blank lines and comments", "\n; c\n[Tren1]\n\n;DT=1\n\nDT=269\n", "Tren1", "DT", "269"},
        {"comment is a key of its own", "[Tren1]\n;DT=1\n", "Tren1", "DT", "<default>"},
        {"line without =", "[Tren1]\nDT\nDT=269\n", "Tren1", "DT", "<default>"},
        {"first of duplicate keys", "[Tren1]\nDT=1\nDT=2\n", "Tren1", "DT", "1"},
        {"first of duplicate sections", "[Tren1]\nDT=1\n[Tren1]\nDT=2\n", "Tren1", "DT", "1"},
        {"key only in a later duplicate", "[Tren1]\nX=1\n[tren1]\nDT=2\n", "Tren1", "DT", "<default>"},
        {"key of another section", "[Tren2]\nDT=269\n", "Tren1", "DT", "<default>"},
        {"key before any section", "DT=269\n[Tren1]\n", "Tren1", "DT", "<default>"},
        {"[ without ] is no header", "[Tren1]\nDT=1\n[Tren2\nDT=2\n", "Tren2", "DT", "<default>"},
        {"[ in a value is no header", "[Tren1]\nX=[Tren2]\nDT=1\n", "Tren1", "DT", "1"},
        {"NUL bytes around", std::string("\0\0\n[Tren1]\nA=\0\nDT=269\n", 22), "Tren1", "DT", "269"},
        {"1023 characters at most", "[Tren1]\nDT=" + big + "\n", "Tren1", "DT", big.substr(0, 1023)},
        {"UTF-16 LE", std::string("\xFF\xFE[\0T\0]\0\r\0\n\0D\0T\0=\0\xE9\0\n\0", 22), "T", "DT", "\xC3\xA9"},
        {"UTF-16 BE", std::string("\xFE\xFF\0[\0T\0]\0\n\0D\0T\0=\0" "4", 18), "T", "DT", "4"},
        // A value ends at a NUL, as a C string; what is left is read as usual.
        {"a NUL ends the value", "[Tren1]\nDT=269\0junk\nX=1\n"s, "Tren1", "DT", "269"},
        {"blanks before the NUL go", "[Tren1]\nDT= 269 \0 x\n"s, "Tren1", "DT", "269"},
        {"quotes before the NUL", "[Tren1]\nDT=\" 269\"\0x\n"s, "Tren1", "DT", " 269"},
        {"a NUL first: empty", "[Tren1]\nDT=\0" "269\n"s, "Tren1", "DT", ""},
        {"UTF-16: a NUL ends the value", Utf16File(u"[T]\r\nDT=4\0x\r\n"s, true), "T", "DT", "4"},
        // A CR alone ends a line as LF does.
        {"bare CR line ends", "[Tren0]\rDT=1\r[Tren1]\rX=2\rDT=269\r", "Tren1", "DT", "269"},
        {"bare CR, no line end at the end", "[Tren1]\rDT=269", "Tren1", "DT", "269"},
        {"a CR alone between CRLF lines", "[Tren1]\r\nX=1\rDT=269\r\n", "Tren1", "DT", "269"},
        {"CR CR LF: a blank line between", "[Tren1]\r\r\nDT=269\r\r\n", "Tren1", "DT", "269"},
        {"a header after a CR alone", "[Tren0]\nDT=1\r[Tren1]\nDT=269\n", "Tren1", "DT", "269"},
        {"a CR inside a header ends its line", "[Tren\r1]\nDT=2\n", "Tren1", "DT", "<default>"},
        {"UTF-16: bare CR line ends", Utf16File(u"[T]\rDT=4\rE=5", false), "T", "DT", "4"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(ReadFrom(c.file, c.section, c.key), c.expected) << c.what;
}

// A long value in a UTF-16 file is cut before the character the 1023rd byte
// falls in, never inside it: read from the file and inside an Update alike.
TEST_F(IniTest, Utf16ValuesAreCutBetweenCharacters) {
    struct Case {
        const char* what;
        std::u16string value;
        std::string expected;
    };
    // Room for exactly one four-byte character: 1019 + 4 = 1023.
    const std::string a1019(1019, 'A');
    const Case cases[] = {
        {"euro at bytes 1023-1025", std::u16string(1022, u'A') + u"\u20AC", std::string(1022, 'A')},
        {"euro just fits", std::u16string(1020, u'A') + u"\u20ACB", a1019 + "A\xE2\x82\xAC"},
        {"two-byte letter across the end", std::u16string(1022, u'A') + u"\u00E9", std::string(1022, 'A')},
        {"surrogate pair across the end", std::u16string(1020, u'A') + u"\U0001F682", std::string(1020, 'A')},
        {"surrogate pair just fits", std::u16string(1019, u'A') + u"\U0001F682x", a1019 + "\xF0\x9F\x9A\x82"},
        {"lone surrogate across the end", std::u16string(1021, u'A') + u"\xD800", std::string(1021, 'A')},
        {"quoted, blanks kept", u"'  311 '", "  311 "},
    };
    for (const bool le : {true, false}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (le ? " (LE)" : " (BE)");
            WriteFileBytes(SettingsFile(), Utf16File(u"[Tren1]\r\nTitular=" + c.value + u"\r\n", le));
            TIniFile ini("Zemtor.INI");
            EXPECT_EQ(ini.ReadString("Tren1", "Titular", "?"), c.expected) << what;
            std::string inside;
            // The names are in another case here, so the lookup inside an Update is also shown to
            // ignore case. Nothing is changed in it; only the read matters.
            ini.Update([&] { inside = ini.ReadString("tren1", "TITULAR", "?"); });
            EXPECT_EQ(inside, c.expected) << what << ", inside an Update";
        }
    }
    // Plain files are bytes: the cut falls where the count ends.
    WriteFileBytes(SettingsFile(), "[Tren1]\nTitular=" + std::string(1022, 'A') + "\xE2\x82\xAC\n");
    // The 1022 letters leave room for one byte, so only the first of the euro sign's three comes
    // back, although that is no valid UTF-8 by itself.
    EXPECT_EQ(TIniFile("Zemtor.INI").ReadString("Tren1", "Titular", "?"), std::string(1022, 'A') + "\xE2");
}

// Whoever splits a value must know when its end is the read's cut and not
// the file's: from the file and inside an Update alike.
TEST_F(IniTest, ReadValueSaysWhetherTheValueWasCut) {
    struct Case {
        const char* what;
        std::string file;
        size_t length;
        bool cut;
    };
    const std::string a(1023, 'A');
    // clang-format off
    const Case cases[] = {
        {"1023 bytes", "[S]\nx=" + a + "\n", 1023, false},
        {"1024 bytes", "[S]\nx=" + a + "B\n", 1023, true},
        {"1023 in quotes", "[S]\nx=\"" + a + "\"\n", 1023, false},
        {"1023 and blanks", "[S]\nx=" + a + "   \n", 1023, false},
        {"1023 and a NUL", "[S]\nx=" + a + "\0" "BBB\n"s, 1023, false},
        {"UTF-16, 1023", Utf16File(u"[S]\nx=" + std::u16string(1023, u'A'), true), 1023, false},
        {"UTF-16, a character across the end", Utf16File(u"[S]\nx=" + std::u16string(1022, u'A') + u"\u00E9", true),
         1022, true},
        {"missing", "[S]\n", 1, false},  // the default, "?"
    };
    // clang-format on
    for (const Case& c : cases) {
        WriteFileBytes(SettingsFile(), c.file);
        TIniFile ini("Zemtor.INI");
        const TIniFile::TValue v = ini.ReadValue("S", "x", "?");
        EXPECT_EQ(v.Text.size(), c.length) << c.what;
        EXPECT_EQ(v.Cut, c.cut) << c.what;
        TIniFile::TValue inside;
        ini.Update([&] { inside = ini.ReadValue("S", "x", "?"); });
        EXPECT_EQ(inside.Text, v.Text) << c.what << ", inside an Update";
        EXPECT_EQ(inside.Cut, c.cut) << c.what << ", inside an Update";
    }
}

TEST_F(IniTest, ReadIntegerRules) {
    struct Case {
        std::string value;
        int32_t expected;  // 77: the default
    };
    // clang-format off
    const Case cases[] = {
        {"4", 4},           {"0x4", 4},        {"0X4", 4},          {"$4", 4},
        {"0xff", 255},      {"$Ff", 255},      {"0", 0},            {"9", 9},
        {"-5", -5},         {"+5", 5},         {"-$4", -4},         {"0004", 4},
        {"4a", 77},         {"", 77},          {"12345678901", 77}, {"x", 77},
        {"2147483647", INT32_MAX},             {"-2147483648", INT32_MIN},
        {"2147483648", 77}, {"$FFFFFFFF", -1}, {"0x100000000", 77}, {"0x", 77},
        {"$", 77},          {"-", 77},         {"0x-4", 77},        {"-0x4", 77},
        {"4 4", 77},        {"\" 4\"", 4},     {"\"4 \"", 77},      {"\" 0x4\"", 77},
        {"1.5", 77},        {"٤", 77},
    };
    // clang-format on
    for (const Case& c : cases) {
        WriteFileBytes(SettingsFile(), "[Tren1]\nVelocidad=" + c.value + "\n");
        EXPECT_EQ(TIniFile("Zemtor.INI").ReadInteger("Tren1", "Velocidad", 77), c.expected) << "Velocidad=" << c.value;
    }
    EXPECT_EQ(TIniFile("Zemtor.INI").ReadInteger("Tren1", "Missing", 77), 77);
}

TEST_F(IniTest, BadFilesGiveDefaults) {
    const std::string path = SettingsFile();
    TIniFile ini("Zemtor.INI");
    EXPECT_EQ(ini.ReadString("Tren1", "DT", "d"), "d") << "no folder, no file";

    std::filesystem::create_directories(path);  // a directory where the file should be
    EXPECT_EQ(ini.ReadString("Tren1", "DT", "d"), "d") << "directory";
    EXPECT_EQ(ini.ReadInteger("Tren1", "Velocidad", 1), 1);
    std::filesystem::remove(path);

#ifndef _WIN32
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);  // must not block
    EXPECT_EQ(ini.ReadString("Tren1", "DT", "d"), "d") << "FIFO";
    std::filesystem::remove(path);
#endif

    std::string junk;
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) junk += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    WriteFileBytes(path, junk + "\n[Tren1]\nDT=269\n");
    EXPECT_EQ(ini.ReadString("Tren1", "DT", "d"), "269") << "binary junk before";

    WriteFileBytes(path, "[Tren1]\nX=" + std::string(1 << 20, '[') + "\nDT=269\n" + std::string(1 << 20, 'y'));
    EXPECT_EQ(ini.ReadString("Tren1", "DT", "d"), "269") << "lines of a megabyte";

    std::string many;
    for (int i = 0; i < 20000; ++i) many += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    WriteFileBytes(path, many + "[Tren1]\nDT=269\n");
    EXPECT_EQ(ini.ReadString("Tren1", "DT", "d"), "269") << "thousands of sections";
    EXPECT_EQ(ini.ReadString("S19999", "k", "d"), "19999");

    WriteFileBytes(path, "[Tren1]\nDT=269\n");
    FailingFs fs;
    fs.failAt = "read";
    EXPECT_EQ(TIniFile("Zemtor.INI", &fs).ReadString("Tren1", "DT", "d"), "d") << "read error";
    fs.failAt = "open";  // no read permission
    EXPECT_EQ(TIniFile("Zemtor.INI", &fs).ReadString("Tren1", "DT", "d"), "d") << "open error";
}

TEST_F(IniTest, HundredMegabyteFile) {
    // Junk with line breaks, then the section at the very end.
    std::string chunk;
    // The literal holds 11 characters, counting the NUL written as \0 before the x, so i % 11 goes
    // through all of them and never reaches the terminator. Brackets, "=", ";" and both line-end
    // characters keep the parser busy.
    for (int i = 0; i < 4096; ++i) chunk += static_cast<char>("ab=[]\n \r;\0x"[i % 11]);
    std::string file;
    file.reserve(100u << 20);
    while (file.size() < (100u << 20)) file += chunk;
    file += "\n[Tren1]\nVelocidad=3\n";
    WriteFileBytes(SettingsFile(), file);
    file.clear();
    // clear() alone keeps the memory; this asks for it back, so that the test does not hold its
    // own hundred megabytes while the reader works on the file.
    file.shrink_to_fit();
    TIniFile ini("Zemtor.INI");
    EXPECT_EQ(ini.ReadInteger("Tren1", "Velocidad", 1), 3);
    // A section that does not exist can only be ruled out by going through the whole file.
    EXPECT_EQ(ini.ReadString("Tren2", "DT", "none"), "none");
}

// --- Writing ------------------------------------------------------------

TEST_F(IniTest, FirstWriteCreatesFolderAndFile) {
    TIniFile ini("Zemtor.INI");
    ASSERT_FALSE(std::filesystem::exists(SettingsDir()));
    ini.WriteString("Tren1", "Titular", "269");
    ini.WriteInteger("Tren1", "Velocidad", -2147483647 - 1);
    ini.WriteInteger("Tren2", "Velocidad", 0);
    EXPECT_EQ(ReadFileBytes(SettingsFile()),
              SystemLines("[Tren1]\nTitular=269\nVelocidad=-2147483648\n[Tren2]\nVelocidad=0\n"));
    EXPECT_EQ(ini.ReadInteger("Tren1", "Velocidad", 1), INT32_MIN);
    EXPECT_EQ(OtherEntries(SettingsDir(), "Zemtor.INI"), 0) << "temporary file left";
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(stat(SettingsDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
}

TEST_F(IniTest, WritesTouchOnlyTheirLines) {
    // Comments, blank lines, blanks, CRLF, a mark and a foreign key spelling
    // all survive; new lines take the file's CRLF.
    const std::string before =
        "\xEF\xBB\xBF; my trains\r\n"
        "\r\n"
        "[Tren1]\r\n"
        "  titular = 311  \r\n"
        "DT\r\n"
        "Odd line without equals\r\n"
        "\r\n"
        "[Other]\r\n"
        "x=1\r\n";
    const std::string after = AfterChange(before, [](TIniFile& ini) {
        ini.WriteString("TREN1", "Titular", "269");     // existing key: keeps its place and spelling
        ini.WriteString("Tren1", "DT", "269");          // line without "=" gets its value
        ini.WriteString("Tren1", "Composicion", "J,");  // new key: end of the section, before the blank
        ini.WriteString("Tren2", "Velocidad", "3");     // new section: end of file
    });
    EXPECT_EQ(after,
              "\xEF\xBB\xBF; my trains\r\n"
              "\r\n"
              "[Tren1]\r\n"
              "  titular =269\r\n"
              "DT=269\r\n"
              "Odd line without equals\r\n"
              "Composicion=J,\r\n"
              "\r\n"
              "[Other]\r\n"
              "x=1\r\n"
              "[Tren2]\r\n"
              "Velocidad=3\r\n");

    EXPECT_EQ(AfterChange("[A]\nx=1", [](TIniFile& ini) { ini.WriteString("A", "y", "2"); }), "[A]\nx=1\ny=2\n")
        << "last line without line end";
    EXPECT_EQ(AfterChange("[A]", [](TIniFile& ini) { ini.WriteString("A", "y", "2"); }), SystemLines("[A]\ny=2\n"))
        << "a file without a line end gets the system's";
    EXPECT_EQ(AfterChange("x", [](TIniFile& ini) { ini.WriteString("A", "y", "2"); }), SystemLines("x\n[A]\ny=2\n"));
    EXPECT_EQ(AfterChange("x\r", [](TIniFile& ini) { ini.WriteString("A", "y", "2"); }), "x\r\n[A]\r\ny=2\r\n")
        << "a bare CR at the end becomes a CRLF, and so the file's line end";
    EXPECT_EQ(AfterChange("[A]\nx=1\n[a]\nx=2\n", [](TIniFile& ini) { ini.WriteString("A", "x", "3"); }),
              "[A]\nx=3\n[a]\nx=2\n")
        << "the first of duplicate sections";
    EXPECT_EQ(AfterChange("[A]\nx=1\n", [](TIniFile& ini) { ini.WriteString("A", "y", ""); }), "[A]\nx=1\ny=\n")
        << "empty value: the key and = alone";

    // A CR alone ends a line: the lines keep their ends, and a file of bare
    // CRs gets CRLF for the lines added to it (and so its last CR an LF).
    struct Case {
        const char* what;
        std::string before, section, key, value, after;
    };
    const Case cases[] = {
        {"a value between bare CRs", "[A]\rx=1\ry=2\r", "A", "x", "3", "[A]\rx=3\ry=2\r"},
        {"a key added to bare CRs", "[A]\rx=1\r", "A", "y", "2", "[A]\rx=1\r\ny=2\r\n"},
        {"a section added to bare CRs", "[A]\rx=1", "B", "y", "2", "[A]\rx=1\r\n[B]\r\ny=2\r\n"},
        {"a key after a line ending in a CR alone", "[A]\nx=1\r[B]\ny=1\n", "A", "z", "2", "[A]\nx=1\rz=2\n[B]\ny=1\n"},
        {"a CR alone in a CRLF file", "[A]\r\nx=1\r[B]\r\n", "A", "x", "3", "[A]\r\nx=3\r[B]\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfterChange(c.before, [&](TIniFile& ini) { ini.WriteString(c.section, c.key, c.value); }), c.after)
            << c.what;
}

// Whatever a read gave, a write takes back: a NUL or a CR alone in the file
// is no reason for a save to fail. The write puts the value as read.
TEST_F(IniTest, WhatAReadGaveCanBeWrittenBack) {
    struct Case {
        const char* what;
        std::string before, after;
    };
    // clang-format off
    const Case cases[] = {
        {"a NUL in the value", "[A]\nx=1\0junk\ny=2\n"s, "[A]\nx=1\ny=2\n"},
        {"a NUL at the start of the value", "[A]\nx=\0" "1\n"s, "[A]\nx=\n"},
        {"bare CR line ends", "[A]\rx=1\ry=2\r", "[A]\rx=1\ry=2\r"},
        {"bare CRs and a NUL", "[A]\rx=1\0\ry=2\r"s, "[A]\rx=1\ry=2\r"},
        {"UTF-16 with a NUL", Utf16File(u"[A]\nx=1\0j\n"s, true), Utf16File(u"[A]\nx=1\n", true)},
    };
    // clang-format on
    for (const Case& c : cases) {
        WriteFileBytes(SettingsFile(), c.before);
        TIniFile ini("Zemtor.INI");
        const std::string x = ini.ReadString("A", "x", "?");
        EXPECT_NO_THROW(ini.WriteString("A", "x", x)) << c.what;
        EXPECT_EQ(ReadFileBytes(SettingsFile()), c.after) << c.what;
        EXPECT_EQ(ini.ReadString("A", "x", "?"), x) << c.what;
    }
}

// A save keeps the line ends a file has, and gives a file that has none
// yet the system's own: on Windows CRLF, as Notepad and the profile
// functions write; on Linux LF.
TEST_F(IniTest, LineEndsOfASave) {
    struct Case {
        const char* what;
        std::optional<std::string> before;  // nullopt: no file
        std::string after;
    };
    const Case cases[] = {
        {"first save", std::nullopt, SystemLines("[Tren1]\nTitular=269\nVelocidad=3\n")},
        {"over an empty file", "", SystemLines("[Tren1]\nTitular=269\nVelocidad=3\n")},
        {"over an LF file", "[Other]\nx=1\n[Tren1]\nTitular=311\n",
         "[Other]\nx=1\n[Tren1]\nTitular=269\nVelocidad=3\n"},
        {"over a CRLF file", "[Other]\r\nx=1\r\n[Tren1]\r\nTitular=311\r\n",
         "[Other]\r\nx=1\r\n[Tren1]\r\nTitular=269\r\nVelocidad=3\r\n"},
        // The save erases the only section first: the text is empty on the
        // way, and the file's style must survive that.
        {"over an LF file of that section alone", "[Tren1]\nTitular=311\n", "[Tren1]\nTitular=269\nVelocidad=3\n"},
        {"over a CRLF file of that section alone", "[Tren1]\r\nTitular=311\r\n",
         "[Tren1]\r\nTitular=269\r\nVelocidad=3\r\n"},
        // Mixed line ends, the erased section's LF first: the lines kept set
        // the style, or a second save would choose again (the fuzzer's find).
        {"over a mixed file whose LF lines go", "[Tren1]\nTitular=311\n[Other]\r\nx=1\r\n",
         "[Other]\r\nx=1\r\n[Tren1]\r\nTitular=269\r\nVelocidad=3\r\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(zemtor::test::PathOf(SettingsFile()));
        if (c.before) WriteFileBytes(SettingsFile(), *c.before);
        TIniFile ini("Zemtor.INI");
        ini.Update([&] {
            ini.EraseSection("Tren1");
            ini.WriteString("Tren1", "Titular", "269");
            ini.WriteInteger("Tren1", "Velocidad", 3);
        });
        EXPECT_EQ(ReadFileBytes(SettingsFile()), c.after) << c.what;
        // The next save of the same file keeps what the first one chose.
        ini.WriteInteger("Tren1", "Velocidad", 4);
        std::string again = c.after;
        again.replace(again.find("Velocidad=3"), 11, "Velocidad=4");
        EXPECT_EQ(ReadFileBytes(SettingsFile()), again) << c.what << ", saved again";
    }
}

// A value whose reading would change it goes out in double quotes, and
// only such a value: each reads back as itself, and writing it again leaves
// the file as it is.
TEST_F(IniTest, WritesQuotesWhereTheReadingNeedsThem) {
    struct Case {
        std::string value, line;
    };
    const Case cases[] = {
        {"311", "x=311"},
        {"  311", "x=\"  311\""},
        {"311\t", "x=\"311\t\""},
        {" ", "x=\" \""},
        {"\"269\"", "x=\"\"269\"\""},
        {"'269'", "x=\"'269'\""},
        {"''", "x=\"''\""},
        {"\"", "x=\""},
        {"'269\"", "x='269\""},
        {"a \"b\" c", "x=a \"b\" c"},
        {"", "x="},
    };
    for (const Case& c : cases) {
        const std::string file = AfterChange("[A]\nx=old\n",
                                             [&](TIniFile& ini) { ini.WriteString("A", "x", c.value); });
        EXPECT_EQ(file, "[A]\n" + c.line + "\n") << "[" << c.value << "]";
        TIniFile ini("Zemtor.INI");
        EXPECT_EQ(ini.ReadString("A", "x", "?"), c.value) << "[" << c.value << "]";
        ini.WriteString("A", "x", c.value);
        EXPECT_EQ(ReadFileBytes(SettingsFile()), file) << "[" << c.value << "] written twice";
    }
}

TEST_F(IniTest, EraseSection) {
    EXPECT_EQ(AfterChange("; top\n[Tren1]\nA=1\n; belongs to Tren1\n\n[Other]\nx=1\n[tren1]\nB=2\n",
                          [](TIniFile& ini) { ini.EraseSection("Tren1"); }),
              "; top\n[Other]\nx=1\n")
        << "every section of the name goes, with all its lines";

    // Nothing to erase: the file is not even rewritten.
    WriteFileBytes(SettingsFile(), "[Other]\nx=1\n");
    FailingFs counting;
    TIniFile("Zemtor.INI", &counting).EraseSection("Tren1");
    EXPECT_EQ(counting.renames, 0);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[Other]\nx=1\n");

    EXPECT_EQ(AfterChange("[A]\rx=1\r[B]\ry=2\r", [](TIniFile& ini) { ini.EraseSection("A"); }), "[B]\ry=2\r")
        << "sections between bare CRs";

    std::filesystem::remove_all(SettingsDir());
    TIniFile("Zemtor.INI").EraseSection("Tren1");
    EXPECT_FALSE(std::filesystem::exists(SettingsDir())) << "no file: nothing is created";
}

TEST_F(IniTest, UnchangedLinesKeepTheirBytesInUtf16) {
    // UTF-16 LE with a lone surrogate and an odd last byte: written back as
    // UTF-16, everything but the new key as it was.
    const std::string head("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8\n\0", 18);
    const std::string after = AfterChange(head + "Z", [](TIniFile& ini) { ini.WriteString("A", "n", "\xC3\xA9"); });
    EXPECT_EQ(after, head + std::string("n\0=\0\xE9\0\n\0Z", 9));
    EXPECT_EQ(TIniFile("Zemtor.INI").ReadString("A", "n", ""), "\xC3\xA9");
}

TEST_F(IniTest, LineBreaksCannotBeWritten) {
    WriteFileBytes(SettingsFile(), "[A]\nx=1\n");
    TIniFile ini("Zemtor.INI");
    // Written as it is, this value would turn into two lines, the second of them a section header.
    // The same goes for a section or key name, so each of the three arguments is tried, with a
    // line feed, a carriage return and a NUL.
    ExpectWriteError([&] { ini.WriteString("A", "x", "1\n[Tren1]"); });
    ExpectWriteError([&] { ini.WriteString("A\r", "x", "1"); });
    ExpectWriteError([&] { ini.WriteString("A", std::string("x\0", 2), "1"); });
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[A]\nx=1\n");
}

#ifndef _WIN32
TEST_F(IniTest, KeepsModeAndWritesThroughLinks) {
    const std::string real = root_ + "/elsewhere/real.ini";
    WriteFileBytes(real, "[A]\nx=1\n");
    ASSERT_EQ(chmod(real.c_str(), 0604), 0);
    std::filesystem::create_directories(SettingsDir());
    // The settings file leads to the real one over two links, the second of them relative to the
    // folder it stands in. A rename onto the settings path itself would replace the link with a
    // plain file and leave the real one old.
    std::filesystem::create_symlink("../../elsewhere/real.ini", SettingsDir() + "/hop");
    std::filesystem::create_symlink("hop", SettingsFile());

    TIniFile("Zemtor.INI").WriteString("A", "x", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile()));
    EXPECT_EQ(ReadFileBytes(real), "[A]\nx=2\n");
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // 0604 is a mode that a newly created file would hardly get by default, so finding it again
    // shows that it was carried over from the old file.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // Looks for strays beside the real file, not beside the link.
    EXPECT_EQ(OtherEntries(root_ + "/elsewhere", "real.ini"), 0);

    std::filesystem::remove(SettingsFile());
    std::filesystem::create_symlink("Zemtor.INI", SettingsFile());  // a loop
    ExpectWriteError([] { TIniFile("Zemtor.INI").WriteString("A", "x", "3"); });
}

TEST_F(IniTest, PathsAndTheSettingsDirectory) {
    EXPECT_EQ(TIniFile("Zemtor.INI").Path(), SettingsFile());
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    setenv("HOME", (root_ + "/home/").c_str(), 1);
    EXPECT_EQ(SettingsDirectory(), root_ + "/home/.config/zemtor");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TIniFile("Zemtor.INI").Path(), root_ + "/home/.config/zemtor/Zemtor.INI");
    setenv("HOME", "/", 1);
    EXPECT_EQ(SettingsDirectory(), "/.config/zemtor");
    setenv("XDG_CONFIG_HOME", "/", 1);
    EXPECT_EQ(SettingsDirectory(), "/zemtor");

    // A name with a directory is a path; its folder is not ours to create.
    const std::string named = root_ + "/given/my.ini";
    ExpectWriteError([&] { TIniFile(named).WriteString("A", "x", "1"); }, named);
    std::filesystem::create_directories(root_ + "/given");
    TIniFile(named).WriteString("A", "x", "1");
    EXPECT_EQ(ReadFileBytes(named), SystemLines("[A]\nx=1\n"));
}

// While the user has no file, the system's is read: the first folder of
// XDG_CONFIG_DIRS that holds zemtor/NAME, /etc/xdg when the list is unset
// or empty, relative entries ignored.
TEST_F(IniTest, TheSystemsFileByTheXdgRules) {
    const struct Case {
        const char* dirs;  // nullptr: unset
        std::set<std::string> files;
        std::string folder;
    } cases[] = {
        {nullptr, {"/etc/xdg/zemtor/Zemtor.INI"}, "/etc/xdg/zemtor"},
        {"", {"/etc/xdg/zemtor/Zemtor.INI"}, "/etc/xdg/zemtor"},
        {nullptr, {}, ""},
        {nullptr, {"/etc/xdg/zemtor/Other.INI"}, ""},
        {"/a:/b", {"/b/zemtor/Zemtor.INI"}, "/b/zemtor"},
        {"/a:/b", {"/a/zemtor/Zemtor.INI", "/b/zemtor/Zemtor.INI"}, "/a/zemtor"},
        {"/a", {"/etc/xdg/zemtor/Zemtor.INI"}, ""},  // a list of its own replaces the default
        {"a:/b", {"a/zemtor/Zemtor.INI", "/b/zemtor/Zemtor.INI"}, "/b/zemtor"},
        {"zemtor", {"zemtor/zemtor/Zemtor.INI", "/etc/xdg/zemtor/Zemtor.INI"}, ""},
        {"::/a//::/b/", {"/a/zemtor/Zemtor.INI"}, "/a/zemtor"},
        {"/", {"/zemtor/Zemtor.INI"}, "/zemtor"},
    };
    for (const Case& c : cases) {
        const auto exists = [&](const std::string& path) { return c.files.count(path) > 0; };
        EXPECT_EQ(XdgConfigFolder(c.dirs, "Zemtor.INI", exists), c.folder)
            << "XDG_CONFIG_DIRS=" << (c.dirs ? c.dirs : "(unset)");
    }

    // The same through the environment and the disk: the file is read,
    // and the first write goes to the user's file, starting from it.
    const std::string empty = root_ + "/empty", system = SystemHome();
    WriteFileBytes(SystemFile(), "[Other]\nkeep=1\n[Tren1]\nTitular=269\n");
    WriteFileBytes(empty + "/zemtor/Else.INI", "");
    setenv("XDG_CONFIG_DIRS", ("relative:" + empty + ":" + system + "/").c_str(), 1);
    EXPECT_EQ(LegacySettingsDirectory("Zemtor.INI"), system + "/zemtor");
    TIniFile ini("Zemtor.INI");
    EXPECT_EQ(ini.ReadString("Tren1", "Titular", ""), "269");
    ini.WriteString("Tren1", "Titular", "311");
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[Other]\nkeep=1\n[Tren1]\nTitular=311\n");
    EXPECT_EQ(ReadFileBytes(SystemFile()), "[Other]\nkeep=1\n[Tren1]\nTitular=269\n");
    EXPECT_EQ(TIniFile("Zemtor.INI").ReadString("Other", "keep", ""), "1");
}

#else
// %APPDATA%\Zemtor, by the variable while it names a folder, else by the
// shell; the Windows directory for the legacy file.
TEST_F(IniTest, PathsAndTheSettingsDirectory) {
    EXPECT_EQ(SettingsDirectory(), SettingsDir());
    EXPECT_EQ(TIniFile("Zemtor.INI").Path(), SettingsFile());
    zemtor::test::SetEnv("APPDATA", (root_ + "\\home\\").c_str());
    EXPECT_EQ(SettingsDirectory(), root_ + "\\home\\Zemtor");
    for (const char* ignored : {"relative\\ignored", "", static_cast<const char*>(nullptr)}) {
        zemtor::test::SetEnv("APPDATA", ignored);
        const std::string shell = SettingsDirectory();
        EXPECT_TRUE(shell.size() > 10 && shell[1] == ':' && shell.ends_with("\\Zemtor")) << shell;
    }
    const std::string windows = LegacySettingsDirectory("Zemtor.INI");
    EXPECT_TRUE(std::filesystem::is_directory(zemtor::test::PathOf(windows + "\\system32"))) << windows;

    struct Case {
        std::string path, dir, base;
    };
    const Case cases[] = {
        {"C:\\Users\\ana\\Zemtor.INI", "C:\\Users\\ana", "Zemtor.INI"},
        {"C:\\Zemtor.INI", "C:\\", "Zemtor.INI"},
        {"C:/Users/ana/Zemtor.INI", "C:/Users/ana", "Zemtor.INI"},
        {"C:Zemtor.INI", "C:", "Zemtor.INI"},
        {"\\\\server\\share\\Zemtor.INI", "\\\\server\\share", "Zemtor.INI"},
        {"Zemtor.INI", ".", "Zemtor.INI"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirName(c.path), c.dir) << c.path;
        EXPECT_EQ(BaseName(c.path), c.base) << c.path;
        EXPECT_EQ(HasFolder(c.path), c.path != "Zemtor.INI") << c.path;
    }
    EXPECT_EQ(JoinPath("C:\\", "x"), "C:\\x");
    EXPECT_EQ(JoinPath("C:\\a", "x"), "C:\\a\\x");

    // A name with a directory is a path; its folder is not ours to create.
    const std::string named = root_ + "\\given\\my.ini";
    ExpectWriteError([&] { TIniFile(named).WriteString("A", "x", "1"); }, named);
    std::filesystem::create_directories(zemtor::test::PathOf(root_ + "\\given"));
    TIniFile(named).WriteString("A", "x", "1");
    EXPECT_EQ(ReadFileBytes(named), SystemLines("[A]\nx=1\n"));
}

// A user name in any script: the path goes to the system as UTF-16, and
// every folder on the way that is not there yet is made.
TEST_F(IniTest, UserNamesInAnyScript) {
    for (const std::string user : {"Zoë Núñez", "山田", "Иван", "🚂"}) {
        const std::string home = root_ + "\\Users\\" + user + "\\AppData\\Roaming";
        zemtor::test::SetEnv("APPDATA", home.c_str());
        ASSERT_EQ(SettingsDirectory(), home + "\\Zemtor") << user;
        TIniFile ini("Zemtor.INI");
        ini.WriteString("Tren1", "Titular", "269");
        ini.WriteString("Tren1", "DT", user);
        const std::filesystem::path file = zemtor::test::PathOf(home + "\\Zemtor\\Zemtor.INI");
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << user;
        EXPECT_EQ(ReadFileBytes(zemtor::test::Utf8Of(file)), SystemLines("[Tren1]\nTitular=269\nDT=" + user + "\n"))
            << user;
        EXPECT_EQ(ini.ReadString("Tren1", "DT", "?"), user);
        EXPECT_EQ(OtherEntries(home + "\\Zemtor", "Zemtor.INI"), 0) << user;
    }
    // A profile deeper than the old 260 characters of a path.
    std::string deep = root_;
    while (deep.size() < 300) deep += "\\carpeta-de-configuracion";
    zemtor::test::SetEnv("APPDATA", deep.c_str());
    TIniFile ini("Zemtor.INI");
    ini.WriteString("Tren1", "Titular", "269");
    ini.WriteString("Tren1", "DT", "269");
    EXPECT_EQ(ini.ReadString("Tren1", "Titular", "?"), "269");
    // (The C++ library lists no folder this deep, so no count of strays.)
    EXPECT_TRUE(std::filesystem::is_regular_file(zemtor::test::PathOf(deep + "\\Zemtor\\Zemtor.INI")));
    EXPECT_EQ(TIniFile(deep + "\\Zemtor\\Zemtor.INI").ReadString("Tren1", "DT", "?"), "269");
}

// A file with the read-only attribute stays as it is, attribute and all.
TEST_F(IniTest, ReadOnlyFileStaysReadOnly) {
    WriteFileBytes(SettingsFile(), "[A]\nx=1\n");
    const auto file = zemtor::test::PathOf(SettingsFile());
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    ExpectWriteError([] { TIniFile("Zemtor.INI").WriteString("A", "x", "2"); });
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[A]\nx=1\n");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    EXPECT_EQ(OtherEntries(SettingsDir(), "Zemtor.INI"), 0);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    TIniFile("Zemtor.INI").WriteString("A", "x", "2");
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[A]\nx=2\n");
}
#endif

TEST_F(IniTest, FailedWriteLeavesTheOldFile) {
    const std::string old = "[Tren1]\nDT=1\n; keep me\n";
    const char* steps[] = {"writable", "open", "read",  "mkdir",  "open-temp", "mode",
                           "write",    "sync", "close", "rename", "syncdir"};
    for (const char* step : steps) {
        WriteFileBytes(SettingsFile(), old);
        FailingFs fs;
        fs.failAt = step;
        TIniFile ini("Zemtor.INI", &fs);
        ExpectWriteError([&] { ini.WriteString("Tren1", "DT", "2"); });
        ExpectWriteError([&] {
            ini.Update([&] {
                ini.EraseSection("Tren1");
                ini.WriteString("Tren1", "DT", "3");
            });
        });
        EXPECT_EQ(ReadFileBytes(SettingsFile()), old) << "failing " << step;
        EXPECT_EQ(OtherEntries(SettingsDir(), "Zemtor.INI"), 0) << "temporary file left, failing " << step;
    }
}

TEST_F(IniTest, WriteErrorsOnTheRealDisk) {
    // Folder not creatable: the settings home is a regular file.
    WriteFileBytes(root_ + "/config", "not a folder");
    ExpectWriteError([] { TIniFile("Zemtor.INI").WriteString("A", "x", "1"); });
    std::filesystem::remove(root_ + "/config");

    std::filesystem::create_directories(SettingsFile());  // a directory in the file's place
    ExpectWriteError([] { TIniFile("Zemtor.INI").WriteString("A", "x", "1"); });
    EXPECT_EQ(OtherEntries(SettingsDir(), "Zemtor.INI"), 0);
    std::filesystem::remove(SettingsFile());
}

#ifndef _WIN32
// What the modes forbid, for a user they bind (root writes regardless).
TEST_F(IniTest, WriteErrorsOfReadOnlyAndUnreadableFiles) {
    ZEMTOR_AS_ORDINARY_USER();
    WriteFileBytes(SettingsFile(), "[A]\nx=1\n");
    ASSERT_EQ(chmod(SettingsFile().c_str(), 0200), 0);  // unreadable: must not be overwritten blind
    ExpectWriteError([] { TIniFile("Zemtor.INI").WriteString("A", "x", "2"); });
    ASSERT_EQ(chmod(SettingsFile().c_str(), 0444), 0);  // read-only file in a writable folder
    ExpectWriteError([] { TIniFile("Zemtor.INI").WriteString("A", "x", "2"); });
    ASSERT_EQ(chmod(SettingsFile().c_str(), 0644), 0);
    ASSERT_EQ(chmod(SettingsDir().c_str(), 0500), 0);  // read-only folder
    ExpectWriteError([] { TIniFile("Zemtor.INI").WriteString("A", "x", "2"); });
    ASSERT_EQ(chmod(SettingsDir().c_str(), 0700), 0);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[A]\nx=1\n");
}
#endif

TEST_F(IniTest, UpdateIsOneSave) {
    WriteFileBytes(SettingsFile(), "[A]\nx=1\n");
    FailingFs fs;
    TIniFile ini("Zemtor.INI", &fs);
    // The section is erased, found missing by the read, and then added again with x=2; the inner
    // Update adds [B]. All of it works on the copy in memory, and the single rename comes when the
    // outer call ends.
    ini.Update([&] {
        ini.EraseSection("A");
        EXPECT_EQ(ini.ReadString("A", "x", "gone"), "gone") << "reads inside see the changes";
        ini.WriteString("A", "x", "2");
        ini.Update([&] { ini.WriteInteger("B", "y", 3); });  // nested: joins the outer one
        EXPECT_EQ(ReadFileBytes(SettingsFile()), "[A]\nx=1\n") << "nothing on disk before the end";
    });
    EXPECT_EQ(fs.renames, 1);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[A]\nx=2\n[B]\ny=3\n");

    // An exception has to leave Update unchanged in type and without a save. The count of renames
    // checked at the end covers this too: it is still 1 after both the aborted update and the one
    // that changed nothing.
    EXPECT_THROW(ini.Update([&] {
        ini.WriteString("A", "x", "4");
        throw Exception("stop");
    }),
                 Exception);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[A]\nx=2\n[B]\ny=3\n");
    EXPECT_EQ(ini.ReadString("A", "x", ""), "2") << "an aborted update leaves no trace in reads";

    ini.Update([&] { ini.WriteString("A", "x", "2"); });
    EXPECT_EQ(fs.renames, 1) << "a save that changes nothing writes nothing";
}

TEST(IniText, DecodeEncodeGivesTheSameBytes) {
    const std::string cases[] = {
        "",
        "plain\r\n[x]\n",
        "\xEF\xBB\xBF[A]\n",
        std::string("\xFF\xFE", 2),
        std::string("\xFF\xFE\x00\xDC\x00\xD8\x41", 7),      // lone surrogates, odd byte
        std::string("\xFE\xFF\xD8\x3D\xDE\x00\x00\x0A", 8),  // a pair: U+1F600
        std::string("\xFF\xFE\xFF\xFE\x00\x00\x80\x00", 8),  // BOM as text, NUL, U+0080
        "\xFF",
        "\x80\xC0\xFF\xEF\xBB",
    };
    for (const std::string& c : cases) EXPECT_EQ(ini::Encode(ini::Decode(c)), c) << ::testing::PrintToString(c);
    // Bytes the program writes into a UTF-16 file that are no UTF-8 land as
    // their Latin-1 characters.
    ini::TDocument doc{ini::TEncoding::Utf16LE, "\xE9", ""};
    EXPECT_EQ(ini::Encode(doc), std::string("\xFF\xFE\xE9\x00", 4));
}
