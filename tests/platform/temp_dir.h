#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmira::test {

// A fresh directory under the system's temporary folder, removed with its contents.
class CTempDir {
public:
    CTempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmira-platform-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~CTempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    // Creates a file (and its parent folders) below the directory holding `content`.
    void write(const std::string& rel, const std::string& content = "x") const {
        const std::filesystem::path p = std::filesystem::path(path_) / rel;
        std::filesystem::create_directories(p.parent_path());
        const int fd = ::open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        if (fd < 0) return;
        [[maybe_unused]] const auto n = ::write(fd, content.data(), content.size());
        ::close(fd);
    }
    void mkdir(const std::string& rel) const {
        std::filesystem::create_directories(std::filesystem::path(path_) / rel);
    }

private:
    std::string path_;
};

// Sets (or with nullptr unsets) an environment variable for the lifetime of the object.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CScopedEnv() {
        if (hadOld_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace velmira::test
