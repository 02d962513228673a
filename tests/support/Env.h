#pragma once
// Sets or unsets an environment variable for one scope, and puts back what
// was there when the scope ends, a failed assertion's early return included.
// Names and values are UTF-8; on Windows they reach the system's own
// environment too, which the program reads with GetEnvironmentVariableW.

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zemtor::test {

#ifdef _WIN32
inline std::wstring WideOf(const std::string& utf8) {
    std::wstring w(utf8.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(),
                                      static_cast<int>(w.size()));
    w.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return w;
}
#endif

// nullptr unsets.
inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
    const std::wstring n = WideOf(name), v = value ? WideOf(value) : std::wstring();
    _wputenv_s(n.c_str(), v.c_str());  // the C runtime's copy, for getenv
    SetEnvironmentVariableW(n.c_str(), value ? v.c_str() : nullptr);
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

class TEnv {
public:
    TEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        SetEnv(name, value);
    }
    ~TEnv() { SetEnv(name_, old_ ? old_->c_str() : nullptr); }
    TEnv(const TEnv&) = delete;
    TEnv& operator=(const TEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace zemtor::test
