// zemtor.scr as Windows sees the file: a GUI program that needs no DLL of
// the compiler's, with its icon in every size, its manifest, the project's version
// and the name the Screen Saver Settings list; and, run, it prints its
// version where its standard output leads, and ends at once, silently, on
// the preview switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Program.h"

// After our headers: <windows.h> defines RGB and CreateWindow as macros.
#include <windows.h>

namespace {

// The path is built on the first call and kept for the whole run, so callers may hold the
// reference or its c_str(). ZEMTOR_BINARY_DIR must be a string literal, since it is joined to the
// file name at compile time.
const std::wstring& ScrPath() {
    static const std::wstring path = std::filesystem::path(ZEMTOR_BINARY_DIR "\\zemtor.scr").wstring();
    return path;
}

// zemtor.scr mapped as an image, not run: its headers and resources read
// in place.
struct TMapped {
    // Mapped this way, the sections lie at their virtual addresses, but no imports are loaded and
    // no entry point runs. The handle is null on failure, so a test asserts it before calling the
    // methods below.
    HMODULE module = LoadLibraryExW(ScrPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ~TMapped() {
        if (module) FreeLibrary(module);
    }
    // Adding an RVA to the module handle works because the handle is the image's base address;
    // offsets into the file on disk would not do for section contents.
    const unsigned char* At(DWORD rva) const { return reinterpret_cast<const unsigned char*>(module) + rva; }
    const IMAGE_NT_HEADERS* Headers() const {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
        return reinterpret_cast<const IMAGE_NT_HEADERS*>(At(static_cast<DWORD>(dos->e_lfanew)));
    }
    // Returns a copy of the resource's bytes, which stays valid after the module is freed. A
    // missing resource gives an empty vector, so the callers' size checks fail before any byte is
    // read.
    std::vector<unsigned char> Resource(LPCWSTR name, LPCWSTR type) const {
        HRSRC r = FindResourceW(module, name, type);
        if (!r) return {};
        const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(module, r)));
        return p ? std::vector<unsigned char>(p, p + SizeofResource(module, r)) : std::vector<unsigned char>{};
    }
};

std::string Lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A program that could not be started leaves code 0 and no output, just like a quiet run; only the
// expectation inside RunScr tells the two apart.
struct TRun {
    DWORD code = 0;
    std::string out;
};

// zemtor.scr with these arguments, its output through a pipe.
TRun RunScr(const std::wstring& args) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // The child is to inherit the write end alone, so the read end, created inheritable too, is
    // taken out.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // The quoted path stands as the program's own name, so that args begin at the first real
    // argument. CreateProcessW may write to this buffer, hence a string of our own and
    // line.data().
    std::wstring line = L"\"" + ScrPath() + L"\" " + args;
    PROCESS_INFORMATION pi{};
    TRun run;
    const BOOL started = CreateProcessW(ScrPath().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &si, &pi);
    // Our copy of the write end has to go before reading starts: ReadFile reports the end of the
    // pipe only once every write handle is closed, and the loop below would otherwise never
    // finish.
    CloseHandle(writeEnd);
    EXPECT_TRUE(started) << "cannot start zemtor.scr: error " << GetLastError();
    if (started) {
        char buf[512];
        DWORD n = 0;
        while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) run.out.append(buf, n);
        // Waiting comes after the pipe is drained. A child with more output than the pipe holds
        // would block in its write, and waiting first would then never end.
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &run.code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    return run;
}

}  // namespace

TEST(Program, IsAGuiProgramThatRunsAlone) {
    TMapped scr;
    ASSERT_TRUE(scr.module) << "cannot map zemtor.scr: error " << GetLastError();
    const IMAGE_NT_HEADERS* nt = scr.Headers();
    ASSERT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    std::vector<std::string> dlls;
    // The import table has no count; a descriptor whose Name is zero ends it.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(scr.At(dir.VirtualAddress)); d->Name; ++d)
        dlls.push_back(Lower(reinterpret_cast<const char*>(scr.At(d->Name))));
    // Finding kernel32.dll shows that the walk read a real list. An empty one would pass the loop
    // below without checking anything.
    EXPECT_NE(std::find(dlls.begin(), dlls.end(), "kernel32.dll"), dlls.end());
    for (const std::string& dll : dlls)
        for (const char* compilers : {"libstdc++", "libgcc", "libwinpthread"})
            EXPECT_EQ(dll.find(compilers), std::string::npos) << "zemtor.scr needs " << dll;
}

TEST(Program, TheIconHasEverySizeInFullColourWithAlpha) {
    TMapped scr;
    ASSERT_TRUE(scr.module);
    // The icon group names its images: 16 to 256 pixels, 32 bits each.
    const std::vector<unsigned char> group = scr.Resource(MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    const int sizes[] = {16, 24, 32, 48, 256};
    ASSERT_EQ(group.size(), 6u + 14u * std::size(sizes));
    EXPECT_EQ(group[2] | (group[3] << 8), 1) << "not an icon";
    ASSERT_EQ(group[4] | (group[5] << 8), static_cast<int>(std::size(sizes))) << "images in the group";
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const unsigned char* e = group.data() + 6 + 14 * i;
        const int n = sizes[i];
        SCOPED_TRACE(std::to_string(n) + " pixels");
        EXPECT_EQ(e[0], n == 256 ? 0 : n);
        EXPECT_EQ(e[1], n == 256 ? 0 : n);
        EXPECT_EQ(e[6] | (e[7] << 8), 32) << "bits a pixel";
        const std::vector<unsigned char> image = scr.Resource(MAKEINTRESOURCEW(e[12] | (e[13] << 8)), RT_ICON);
        ASSERT_FALSE(image.empty());
        if (n == 256) {
            // As PNG, RGBA: the signature, then IHDR with its size and colour type.
            ASSERT_GT(image.size(), 33u);
            EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0) << "not PNG";
            EXPECT_EQ(std::memcmp(image.data() + 12, "IHDR", 4), 0);
            EXPECT_EQ((image[16] << 24) | (image[17] << 16) | (image[18] << 8) | image[19], 256);
            EXPECT_EQ(image[25], 6) << "colour type: RGBA";
            continue;
        }
        // A 32-bit picture, its height doubled for the mask, then the mask.
        int32_t width = 0, height = 0;
        std::memcpy(&width, image.data() + 4, 4);
        std::memcpy(&height, image.data() + 8, 4);
        EXPECT_EQ(width, n);
        EXPECT_EQ(height, 2 * n);
        EXPECT_EQ(image[14] | (image[15] << 8), 32);
        const size_t maskStride = (static_cast<size_t>(n) + 31) / 32 * 4;
        ASSERT_EQ(image.size(), 40u + 4u * n * n + maskStride * n);
        // The corners are clear, the middle of the cab opaque.
        auto alpha = [&](int x, int y) { return image[40 + 4 * (static_cast<size_t>(n - 1 - y) * n + x) + 3]; };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(n - 1, 0), 0);
        EXPECT_EQ(alpha(n / 2, n / 2), 255);
    }
    // The system takes the image of the size asked for, not a stretched one.
    for (const int n : {16, 48, 256}) {
        const HICON icon = static_cast<HICON>(LoadImageW(scr.module, MAKEINTRESOURCEW(1), IMAGE_ICON, n, n, 0));
        ASSERT_NE(icon, nullptr) << n;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour{};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, n);
        EXPECT_EQ(colour.bmBitsPixel, 32) << n;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(Program, VersionAndNameAreThere) {
    TMapped scr;
    ASSERT_TRUE(scr.module);
    std::vector<unsigned char> info = scr.Resource(MAKEINTRESOURCEW(1), RT_VERSION);
    ASSERT_FALSE(info.empty()) << "no version resource";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &n));
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS));
    EXPECT_EQ(version, zemtor::kVersion);
    wchar_t* text = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&text), &n));
    EXPECT_EQ(std::filesystem::path(text).string(), zemtor::kVersion);
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\OriginalFilename",
                               reinterpret_cast<void**>(&text), &n));
    EXPECT_EQ(std::wstring(text), L"zemtor.scr");
    wchar_t name[64] = {};
    ASSERT_GT(LoadStringW(scr.module, 1, name, 64), 0) << "no name for the Screen Saver Settings";
    EXPECT_EQ(std::wstring(name), L"Zemtor");
}

// The application manifest, as the system reads it when it starts the
// program: an activation context made from zemtor.scr's resource, which
// fails on a manifest the system cannot parse, and its settings read back.
TEST(Program, TheManifestAsTheSystemReadsIt) {
    ACTCTXW ctx{};
    ctx.cbSize = sizeof ctx;
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = ScrPath().c_str();
    ctx.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
    const HANDLE actx = CreateActCtxW(&ctx);
    ASSERT_NE(actx, INVALID_HANDLE_VALUE) << "no manifest the system can read: error " << GetLastError();
    const wchar_t* windowsSettings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    const wchar_t* windowsSettings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    struct Setting {
        const wchar_t* ns;
        const wchar_t* name;
        std::wstring value;
    };
    const Setting settings[] = {
        {windowsSettings2005, L"dpiAware", L"true/pm"},
        {windowsSettings2016, L"dpiAwareness", L"PerMonitorV2,PerMonitor"},
    };
    for (const Setting& s : settings) {
        wchar_t value[64] = {};
        SIZE_T written = 0;
        EXPECT_TRUE(QueryActCtxSettingsW(0, actx, s.ns, s.name, value, 64, &written))
            << std::filesystem::path(s.name).string() << ": error " << GetLastError();
        EXPECT_EQ(std::wstring(value), s.value) << std::filesystem::path(s.name).string();
    }
    ReleaseActCtx(actx);

    // What the context does not tell: the text itself, blanks made one.
    TMapped scr;
    ASSERT_TRUE(scr.module);
    const std::vector<unsigned char> bytes = scr.Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    std::string text;
    for (const unsigned char c : bytes) {
        if (!std::isspace(c)) text += static_cast<char>(c);
        else if (!text.empty() && text.back() != ' ') text += ' ';
    }
    const std::string version = std::string(zemtor::kVersion) + ".0.0";
    for (const std::string& part : {
             std::string("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
             std::string("publicKeyToken=\"6595b64144ccf1df\""),
             std::string("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
             std::string("<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"),  // 7
             std::string("<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>"),  // 8
             std::string("<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"),  // 8.1
             std::string("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),  // 10 and 11
             "name=\"Zemtor.Screensaver\" version=\"" + version + "\"",
         })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nnot in:\n" << text;
}

TEST(Program, AnswersHelpAndVersionAndEndsAtOnceOnThePreviewSwitch) {
    const TRun version = RunScr(L"--version");
    EXPECT_EQ(version.code, 0u);
    // A text stream, with the line end Windows programs write.
    EXPECT_EQ(version.out, std::string("zemtor ") + zemtor::kVersion + "\r\n");
    // The usage says where a Windows user's settings are, and no Linux
    // manual page.
    const TRun help = RunScr(L"--help");
    EXPECT_EQ(help.code, 0u);
    EXPECT_NE(help.out.find("%APPDATA%\\Zemtor\\Zemtor.INI"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("man zemtor"), std::string::npos) << help.out;
    // Any of these that opened a lasting window would keep RunScr waiting for its end, so a wrong
    // answer can show as a hang and not only as a failed comparison.
    for (const wchar_t* args : {L"/p 1234", L"/a", L"", L"x /s"}) {
        const TRun r = RunScr(args);
        EXPECT_EQ(r.code, 0u) << std::filesystem::path(args).string();
        EXPECT_EQ(r.out, "") << std::filesystem::path(args).string();
    }
}
