#include "sound/wave.h"

#include <algorithm>
#include <cstring>

#include "fs/file.h"

namespace velmira {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Reads chunk headers from the file's position until one tagged `tag`, skipping the others
// and the pad byte that follows a chunk of odd length. Leaves the position at the chunk's
// body and gives its length; true when the file ends first.
bool findChunk(CFile& file, const char* tag, std::uint32_t& length) {
    for (;;) {
        std::uint8_t header[8];
        if (file.read(header, 8) != 8) return true;
        length = le32(header + 4);
        if (std::memcmp(header, tag, 4) == 0) return false;
        const std::int32_t here = file.tell();
        if (here < 0) return true;
        const std::int64_t next = std::int64_t{here} + length + (length & 1);
        if (next > INT32_MAX || file.seek(static_cast<std::int32_t>(next), 0) != 0) return true;
    }
}

}  // namespace

CWave::CWave() = default;

CWave::~CWave() {
    close();
}

bool CWave::open(std::shared_ptr<CFile> file) {
    close();
    if (!file || file->seek(0, 0) != 0) return true;

    std::uint8_t riff[12];
    if (file->read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return true;

    std::uint32_t length = 0;
    if (findChunk(*file, "fmt ", length) || length < 16) return true;
    const std::int32_t formatStart = file->tell();
    std::uint8_t format[16];
    if (formatStart < 0 || file->read(format, 16) != 16) return true;
    const std::uint16_t tag = le16(format), channels = le16(format + 2);
    const std::uint32_t rate = le32(format + 4), bytesPerSecond = le32(format + 8);
    const std::uint16_t blockAlign = le16(format + 12), bits = le16(format + 14);
    if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return true;
    // A rate of 0 (or one past 32 bits of bytes per second) would give the player a buffer
    // of no length.
    if (rate == 0 || rate > INT32_MAX / 4) return true;
    if (blockAlign != channels * (bits / 8) || bytesPerSecond != blockAlign * rate) return true;

    const std::int64_t afterFormat = std::int64_t{formatStart} + length + (length & 1);
    if (afterFormat > INT32_MAX || file->seek(static_cast<std::int32_t>(afterFormat), 0) != 0)
        return true;
    if (findChunk(*file, "data", length)) return true;
    const std::int32_t dataOffset = file->tell();
    if (dataOffset < 0) return true;

    // A "data" length past the end of the file (a file cut short, or a length field never
    // filled in by the program that wrote it) is cut to the bytes that are there, so the
    // player's end detection sees the real end.
    std::uint32_t dataSize = length;
    if (const std::int32_t fileSize = file->size(); fileSize >= dataOffset)
        dataSize =
            std::min<std::uint32_t>(dataSize, static_cast<std::uint32_t>(fileSize - dataOffset));
    dataSize -= dataSize % blockAlign;

    file_ = std::move(file);
    sampleRate_ = static_cast<std::int32_t>(rate);
    bitsPerSample_ = static_cast<std::int16_t>(bits);
    channels_ = static_cast<std::int16_t>(channels);
    dataSize_ = dataSize;
    dataOffset_ = static_cast<std::uint32_t>(dataOffset);
    bytesRead_ = 0;
    openLoopPart(*file_);
    return false;
}

void CWave::close() {
    closeLoopPart();
    if (file_) file_->close();
    file_.reset();
    sampleRate_ = 0;
    bitsPerSample_ = 0;
    channels_ = 0;
    dataSize_ = dataOffset_ = bytesRead_ = 0;
}

std::int32_t CWave::readPart(std::uint8_t* destination, std::int32_t byteCount) {
    if (!file_) return 0;
    const std::uint32_t wanted =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(byteCount), dataSize_ - bytesRead_);
    if (wanted == 0) return 0;
    if (file_->seek(static_cast<std::int32_t>(dataOffset_ + bytesRead_), 0) != 0) return -1;
    std::uint32_t got = file_->read(destination, wanted);
    if (got < wanted) {
        // The file shrank under us: what is there is the end.
        dataSize_ = bytesRead_ + got;
        dataSize_ -= dataSize_ % static_cast<std::uint32_t>(frameBytes());
        got = dataSize_ - bytesRead_;
    }
    bytesRead_ += got;
    return static_cast<std::int32_t>(got);
}

void CWave::rewindPart() {
    bytesRead_ = 0;
}

std::shared_ptr<CSoundWithLoopPart> CWave::makeLoopPart() const {
    return std::make_shared<CWave>();
}

}  // namespace velmira
