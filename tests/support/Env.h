#pragma once
// Sets or unsets an environment variable for one scope, and puts back what
// was there when the scope ends, a failed assertion's early return included.

#include <cstdlib>
#include <optional>
#include <string>

namespace zemtor::test {

class TEnv {
public:
    TEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~TEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    TEnv(const TEnv&) = delete;
    TEnv& operator=(const TEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace zemtor::test
