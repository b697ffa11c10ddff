#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/instance_lock.h"

namespace velmira {

namespace {

constexpr std::size_t kMaxEscapedLength = 200;
constexpr std::size_t kHashDigits = 16;

bool isKept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

std::uint64_t fnv1a64(std::string_view s) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}

class CFileInstanceLock : public IInstanceLock {
public:
    explicit CFileInstanceLock(std::string folder) : folder_(std::move(folder)) {}
    ~CFileInstanceLock() override { release(); }
    CFileInstanceLock(const CFileInstanceLock&) = delete;
    CFileInstanceLock& operator=(const CFileInstanceLock&) = delete;

    Result acquire(std::string_view name) override {
        release();
        if (folder_.empty()) return Result::Failed;
        const std::string path = folder_ + "/velmira-" + instanceLockFileName(name) + ".lock";
        const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return Result::Failed;
        // The lock belongs to this open file description: it lasts while `fd_` stays open and
        // ends by itself when the process exits, however it exits.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            return err == EWOULDBLOCK ? Result::AlreadyRunning : Result::Failed;
        }
        fd_ = fd;
        return Result::Acquired;
    }

private:
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::string folder_;
    int fd_ = -1;
};

}  // namespace

std::string instanceLockFileName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (isKept(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    // "." and ".." name directories, not files.
    if (out == ".") return "%2E";
    if (out == "..") return "%2E%2E";
    if (out.size() <= kMaxEscapedLength) return out;

    // Too long for a file name: keep a prefix (never cutting an escape in two), then '~'
    // (always escaped elsewhere, so a shortened name never equals a plain one) and a hash of
    // the whole name.
    std::size_t cut = kMaxEscapedLength - 1 - kHashDigits;
    if (out[cut - 1] == '%') {
        cut -= 1;
    } else if (out[cut - 2] == '%') {
        cut -= 2;
    }
    out.resize(cut);
    out += '~';
    const std::uint64_t h = fnv1a64(name);
    for (int shift = 60; shift >= 0; shift -= 4)
        out += kHex[(h >> shift) & 0xF];
    return out;
}

std::unique_ptr<IInstanceLock> createFileInstanceLock(const std::string& folder) {
    return std::make_unique<CFileInstanceLock>(folder);
}

}  // namespace velmira
