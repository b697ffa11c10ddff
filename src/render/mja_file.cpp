#include "render/mja_file.h"

#include <climits>
#include <cstring>

namespace velmira {

namespace {

std::uint32_t readLittleEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

constexpr std::uint32_t kHeaderSize = 8;

}  // namespace

bool CMjaFile::open(std::shared_ptr<CFile> file) {
    close();
    if (!file || !file->isOpen()) return true;
    const std::int32_t fileSize = file->size();
    if (fileSize < static_cast<std::int32_t>(kHeaderSize) || file->seek(0, 0) != 0) return true;
    const auto size = static_cast<std::uint32_t>(fileSize);
    std::uint8_t header[kHeaderSize];
    if (file->read(header, kHeaderSize) != kHeaderSize || std::memcmp(header, "MJA", 3) != 0)
        return true;
    const bool alpha = (header[3] & 1) != 0;
    const std::uint32_t fps = readLittleEndian32(header + 4);
    // A rate of 0 would divide by zero; above 1000 a frame would last less than a millisecond.
    if (fps == 0 || fps > kMaxFramesPerSecond) return true;

    std::vector<CFrame> frames;
    std::uint32_t largestColour = 0;
    std::uint32_t largestAlpha = 0;
    std::uint32_t pos = kHeaderSize;
    // Reads a count at pos and checks that its bytes lie inside the file.
    auto readPart = [&](std::uint32_t& offset, std::uint32_t& length) {
        std::uint8_t bytes[4];
        if (size - pos < 4 || file->seek(static_cast<std::int32_t>(pos), 0) != 0 ||
            file->read(bytes, 4) != 4)
            return false;
        pos += 4;
        length = readLittleEndian32(bytes);
        if (length > size - pos) return false;
        offset = pos;
        pos += length;
        return true;
    };
    while (pos < size) {
        CFrame frame;
        if (!readPart(frame.colourOffset, frame.colourSize)) return true;
        if (alpha && !readPart(frame.alphaOffset, frame.alphaSize)) return true;
        if (frame.colourSize > largestColour) largestColour = frame.colourSize;
        if (frame.alphaSize > largestAlpha) largestAlpha = frame.alphaSize;
        frames.push_back(frame);
    }
    if (frames.empty()) return true;

    file_ = std::move(file);
    frames_ = std::move(frames);
    framesPerSecond_ = static_cast<int>(fps);
    hasAlpha_ = alpha;
    colourBuffer_.resize(largestColour);
    alphaBuffer_.resize(largestAlpha);
    return false;
}

bool CMjaFile::open(std::string_view name, CFileFactory& factory) {
    close();
    std::shared_ptr<CFile> file = factory.create();
    if (!file || file->open(name)) return true;
    return open(std::move(file));
}

void CMjaFile::close() {
    file_.reset();
    frames_.clear();
    framesPerSecond_ = 0;
    hasAlpha_ = false;
}

bool CMjaFile::decodeFrame(int index, ISurface& surface) {
    if (!file_ || index < 0 || index >= frameCount()) return true;
    const CFrame& frame = frames_[static_cast<std::size_t>(index)];
    if (file_->seek(static_cast<std::int32_t>(frame.colourOffset), 0) != 0 ||
        file_->read(colourBuffer_.data(), frame.colourSize) != frame.colourSize)
        return true;
    if (hasAlpha_ && (file_->seek(static_cast<std::int32_t>(frame.alphaOffset), 0) != 0 ||
                      file_->read(alphaBuffer_.data(), frame.alphaSize) != frame.alphaSize))
        return true;
    // With the alpha flag every frame has an alpha image, so the result is always format 2;
    // an empty alpha image cannot be decoded and fails the frame.
    if (hasAlpha_ && frame.alphaSize == 0) return true;
    return jpg_.decode(surface, colourBuffer_.data(), frame.colourSize,
                       hasAlpha_ ? alphaBuffer_.data() : nullptr, hasAlpha_ ? frame.alphaSize : 0);
}

int CMjaFile::frameForTime(std::uint32_t now, std::uint32_t start, int framesPerSecond) {
    if (framesPerSecond <= 0) return 0;
    // The clock wraps at 32 bits: the difference is taken modulo 2^32, and a start in the
    // future shows the first frame.
    const auto elapsed = static_cast<std::int32_t>(now - start);
    if (elapsed <= 0) return 0;
    const std::int64_t frame = std::int64_t{elapsed} * framesPerSecond / 1000;
    return frame > INT_MAX ? INT_MAX : static_cast<int>(frame);
}

}  // namespace velmira
