// zemtor.scr as Windows sees the file: a GUI program that needs no DLL of
// the compiler's, with the icon made from ICON.bmp, the project's version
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

const std::wstring& ScrPath() {
    static const std::wstring path = std::filesystem::path(ZEMTOR_BINARY_DIR "\\zemtor.scr").wstring();
    return path;
}

// zemtor.scr mapped as an image, not run: its headers and resources read
// in place.
struct TMapped {
    HMODULE module = LoadLibraryExW(ScrPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ~TMapped() {
        if (module) FreeLibrary(module);
    }
    const unsigned char* At(DWORD rva) const { return reinterpret_cast<const unsigned char*>(module) + rva; }
    const IMAGE_NT_HEADERS* Headers() const {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
        return reinterpret_cast<const IMAGE_NT_HEADERS*>(At(static_cast<DWORD>(dos->e_lfanew)));
    }
    std::vector<unsigned char> Resource(LPCWSTR name, LPCWSTR type) const {
        HRSRC r = FindResourceW(module, name, type);
        if (!r) return {};
        const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(module, r)));
        return p ? std::vector<unsigned char>(p, p + SizeofResource(module, r)) : std::vector<unsigned char>{};
    }
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct TRun {
    DWORD code = 0;
    std::string out;
};

// zemtor.scr with these arguments, its output through a pipe.
TRun RunScr(const std::wstring& args) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = L"\"" + ScrPath() + L"\" " + args;
    PROCESS_INFORMATION pi{};
    TRun run;
    const BOOL started = CreateProcessW(ScrPath().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &si, &pi);
    CloseHandle(writeEnd);
    EXPECT_TRUE(started) << "cannot start zemtor.scr: error " << GetLastError();
    if (started) {
        char buf[512];
        DWORD n = 0;
        while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) run.out.append(buf, n);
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
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(scr.At(dir.VirtualAddress)); d->Name; ++d)
        dlls.push_back(Lower(reinterpret_cast<const char*>(scr.At(d->Name))));
    EXPECT_NE(std::find(dlls.begin(), dlls.end(), "kernel32.dll"), dlls.end());
    for (const std::string& dll : dlls)
        for (const char* compilers : {"libstdc++", "libgcc", "libwinpthread"})
            EXPECT_EQ(dll.find(compilers), std::string::npos) << "zemtor.scr needs " << dll;
}

TEST(Program, IconIsTheApplicationIcon) {
    TMapped scr;
    ASSERT_TRUE(scr.module);
    // The icon group names its one image; that image is ICON.bmp's header
    // (height doubled for the mask), palette and pixels, then the mask.
    const std::vector<unsigned char> group = scr.Resource(MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(group[2] | (group[3] << 8), 1) << "not an icon";
    EXPECT_EQ(group[4] | (group[5] << 8), 1) << "images in the group";
    EXPECT_EQ(group[6], 32);
    EXPECT_EQ(group[7], 32);
    const int imageId = group[18] | (group[19] << 8);
    const std::vector<unsigned char> image = scr.Resource(MAKEINTRESOURCEW(imageId), RT_ICON);

    std::ifstream in(std::filesystem::path(ZEMTOR_SOURCE_DIR "\\resources\\ICON.bmp"), std::ios::binary);
    const std::vector<unsigned char> bmp{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bmp.size(), 54u);
    const size_t headerAndPalette = bmp[10] - 14u, pixels = bmp.size() - bmp[10];
    const size_t mask = 4 * 32;  // 32 rows of 32 bits
    ASSERT_EQ(image.size(), headerAndPalette + pixels + mask);
    int32_t height = 0;
    std::memcpy(&height, image.data() + 8, 4);
    EXPECT_EQ(height, 64);
    EXPECT_TRUE(std::equal(image.begin() + 40, image.begin() + static_cast<long>(headerAndPalette + pixels),
                           bmp.begin() + 54))
        << "the icon's palette or pixels are not ICON.bmp's";
    EXPECT_TRUE(std::all_of(image.end() - static_cast<long>(mask), image.end(), [](unsigned char b) { return b == 0; }))
        << "the icon's mask hides pixels";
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
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(&text), &n));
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
    for (const wchar_t* args : {L"/p 1234", L"/a", L"", L"x /s"}) {
        const TRun r = RunScr(args);
        EXPECT_EQ(r.code, 0u) << std::filesystem::path(args).string();
        EXPECT_EQ(r.out, "") << std::filesystem::path(args).string();
    }
}
