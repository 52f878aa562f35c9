#pragma once
// The environment of a process that no one gave a locale (a service, cron, a container, a
// plain ssh command): no LANG, LANGUAGE, LC_ALL or other LC_* variable at all, so that
// setlocale(LC_ALL, "") selects the C locale. The variables come back when the scope goes.

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tessuro::test {

class NoLocaleEnvironment {
public:
    NoLocaleEnvironment() {
        std::vector<std::string> names;
        for (char** e = environ; e && *e; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (!eq) continue;
            std::string name(*e, static_cast<std::size_t>(eq - *e));
            if (name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0) {
                names.push_back(name);
                saved.emplace_back(name, eq + 1);
            }
        }
        for (const std::string& name : names)
            unsetenv(name.c_str());
    }
    ~NoLocaleEnvironment() {
        for (const auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    NoLocaleEnvironment(const NoLocaleEnvironment&) = delete;
    NoLocaleEnvironment& operator=(const NoLocaleEnvironment&) = delete;

    // True when no locale variable is left in the environment.
    static bool Clean() {
        for (char** e = environ; e && *e; ++e) {
            if (std::strncmp(*e, "LANG=", 5) == 0 || std::strncmp(*e, "LANGUAGE=", 9) == 0 ||
                std::strncmp(*e, "LC_", 3) == 0)
                return false;
        }
        return true;
    }

private:
    std::vector<std::pair<std::string, std::string>> saved;
};

// An environment whose only locale variable is LC_ALL, naming one locale (installed or
// not). The conversions make the user's locale once, so a program sets it before main.
class OneLocaleEnvironment : public NoLocaleEnvironment {
public:
    explicit OneLocaleEnvironment(const char* lcAll) { setenv("LC_ALL", lcAll, 1); }
    ~OneLocaleEnvironment() { unsetenv("LC_ALL"); }
};

// A folder of the test's own holding a copy of the installed C.UTF-8 locale under another
// name, which only LOCPATH (set by Use) makes the C library find. Removed with the scope,
// or earlier by Remove.
class CopiedLocale {
public:
    explicit CopiedLocale(const std::string& name) {
        char pattern[] = "/tmp/tessuro-locale-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder_ = pattern;
        std::error_code e;
        std::filesystem::copy("/usr/lib/locale/C.utf8", folder_ + "/" + name,
                              std::filesystem::copy_options::recursive, e);
        copied_ = !e;
    }
    ~CopiedLocale() {
        unsetenv("LOCPATH");
        Remove();
    }
    CopiedLocale(const CopiedLocale&) = delete;
    CopiedLocale& operator=(const CopiedLocale&) = delete;

    bool Copied() const { return copied_; }
    const std::string& Folder() const { return folder_; }
    void Use() const { setenv("LOCPATH", folder_.c_str(), 1); }
    void Remove() const {
        std::error_code e;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, e);
    }

private:
    std::string folder_;
    bool copied_ = false;
};

}  // namespace tessuro::test
