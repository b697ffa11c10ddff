/*
 * Wraps a C stdio stream opened for reading by openFileForRead, with the name taken in the
 * object's charset, and keeps every position within the 32-bit signed range. open() closes any
 * earlier stream first and records the name only on success; seek(), tell() and size() each refuse
 * values above INT32_MAX. clone() and moveStateTo() let a new object take over the stream so it is
 * closed only once, and the open-without-stream mark lets a subclass count as open while handle_
 * is null.
 */
#include "fs/file.h"

#include <sys/stat.h>

#include <cstdint>

#include "common/charset.h"
#include "platform/system_path.h"

namespace velmira {

namespace {
constexpr std::int64_t kMaxPosition = INT32_MAX;
}  // namespace

// The encoding starts as the process charset and is used by each later open().
CFile::CFile() : encoding_(processCharset()) {}

CFile::~CFile() {
    if (handle_) std::fclose(handle_);
}

std::shared_ptr<CFile> CFile::clone(bool copyState) {
    auto copy = std::make_shared<CFile>();
    if (copyState) moveStateTo(*copy);
    return copy;
}

void CFile::moveStateTo(CFile& target) {
    // The target's own stream is closed first so it is not lost when handle_ is overwritten.
    if (target.handle_) std::fclose(target.handle_);
    target.encoding_ = encoding_;
    target.handle_ = handle_;
    target.openWithoutStream_ = openWithoutStream_;
    target.name_ = std::move(name_);
    handle_ = nullptr;
    openWithoutStream_ = false;
    name_.clear();
}

void CFile::markOpenWithoutStream() {
    openWithoutStream_ = true;
}

int CFile::encoding() const {
    return encoding_;
}

void CFile::setEncoding(int encoding) {
    encoding_ = encoding;
}

bool CFile::open(std::string_view name) {
    if (isOpen()) close();
    handle_ = openFileForRead(name, encoding_);
    // Inverted result: true means failure, and handle_ is already null, so the object stays closed
    // with no name.
    if (!handle_) return true;
    name_ = name;
    return false;
}

std::uint32_t CFile::read(void* dst, std::uint32_t count) {
    if (!handle_ || count == 0) return 0;
    return static_cast<std::uint32_t>(std::fread(dst, 1, count, handle_));
}

int CFile::seek(std::int32_t offset, int origin) {
    if (!handle_) return -1;
    int whence;
    // Any origin other than 0, 1 or 2 fails before the stream is touched.
    switch (origin) {
        case 0:
            whence = SEEK_SET;
            break;
        case 1:
            whence = SEEK_CUR;
            break;
        case 2:
            whence = SEEK_END;
            break;
        default:
            return -1;
    }
    const off_t before = ::ftello(handle_);
    if (::fseeko(handle_, offset, whence) != 0) return -1;
    // A 32-bit position cannot go past 2^31-1: such a seek fails and does not move.
    if (::ftello(handle_) > kMaxPosition) {
        // Example: at position 100, a seek of INT32_MAX from the current position lands past
        // 2^31-1, so the stream goes back to 100; when the old position could not be read (before
        // < 0) it stays where fseeko put it.
        if (before >= 0) ::fseeko(handle_, before, SEEK_SET);
        return -1;
    }
    return 0;
}

std::int32_t CFile::tell() {
    if (!handle_) return -1;
    const off_t pos = ::ftello(handle_);
    if (pos < 0 || pos > kMaxPosition) return -1;
    return static_cast<std::int32_t>(pos);
}

std::int32_t CFile::size() {
    if (!handle_) return -1;
    // A stream whose position cannot be read reports -1 as its size as well.
    if (::ftello(handle_) < 0) return -1;
    // The length of the open file itself; unlike seeking to the end and back this keeps
    // the read buffer.
    struct stat st {};
    if (::fstat(::fileno(handle_), &st) != 0) return -1;
    if (st.st_size < 0 || st.st_size > kMaxPosition) return -1;
    return static_cast<std::int32_t>(st.st_size);
}

int CFile::close() {
    if (!isOpen()) return -1;
    // With only the open-without-stream mark there is no stream to close, so the result is 0.
    const int result = handle_ ? std::fclose(handle_) : 0;
    handle_ = nullptr;
    openWithoutStream_ = false;
    name_.clear();
    return result;
}

std::string CFile::fileName() const {
    return name_;
}

}  // namespace velmira
