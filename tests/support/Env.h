#pragma once
// Sets or unsets an environment variable for one scope, and puts back what
// was there when the scope ends, a failed assertion's early return included.
// Names and values are UTF-8; on Windows they reach the system's own
// environment too (the C runtime's wide calls set both), which the program
// reads with GetEnvironmentVariableW. No <windows.h> here: its macros would
// clash with the program's own names in a test that includes both.

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <filesystem>
#endif

namespace zemtor::test {

#ifdef _WIN32
inline std::wstring WideOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}
#endif

inline std::optional<std::string> GetEnv(const char* name) {
#ifdef _WIN32
    const wchar_t* v = _wgetenv(WideOf(name).c_str());
    if (!v) return std::nullopt;
    const std::u8string u = std::filesystem::path(v).u8string();
    return std::string(u.begin(), u.end());
#else
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
#endif
}

// nullptr unsets.
inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
    // An empty value unsets, as on Windows a variable is never empty.
    _wputenv_s(WideOf(name).c_str(), value ? WideOf(value).c_str() : L"");
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

class TEnv {
public:
    TEnv(const char* name, const char* value) : name_(name), old_(GetEnv(name)) { SetEnv(name, value); }
    ~TEnv() { SetEnv(name_, old_ ? old_->c_str() : nullptr); }
    TEnv(const TEnv&) = delete;
    TEnv& operator=(const TEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace zemtor::test
