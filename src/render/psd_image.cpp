#include "render/psd_image.h"

#include <cstring>
#include <memory>
#include <new>

namespace velmira {

namespace {

std::uint32_t readU16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t readU32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

constexpr std::size_t kHeaderSize = 26;
// Where each channel (red, green, blue, alpha) goes in a blue, green, red, alpha pixel.
constexpr int kChannelByte[4] = {2, 1, 0, 3};

// Unpacks one PackBits row of `width` bytes from `in` (exactly `inSize` bytes) into every
// fourth byte of `out`. A control byte n < 128 is followed by n + 1 literal bytes; n >= 128
// repeats the next byte 257 - n times. False when the row would overrun `out` or `in`, or
// leaves bytes of either unused.
bool unpackRow(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t width) {
    std::size_t x = 0;
    std::size_t i = 0;
    while (i < inSize) {
        const unsigned n = in[i++];
        if (n < 128) {
            const std::size_t count = n + 1;
            if (count > inSize - i || count > width - x) return false;
            for (std::size_t k = 0; k < count; ++k)
                out[(x + k) * 4] = in[i + k];
            i += count;
            x += count;
        } else {
            const std::size_t count = 257 - n;
            if (i >= inSize || count > width - x) return false;
            const std::uint8_t value = in[i++];
            for (std::size_t k = 0; k < count; ++k)
                out[(x + k) * 4] = value;
            x += count;
        }
    }
    return x == width;
}

}  // namespace

void CPsdLoader::extensions(std::vector<std::string>& out) const {
    out.emplace_back("psd");
    out.emplace_back("PSD");
}

bool CPsdLoader::load(ISurface& surface, CFile& file) {
    const std::int32_t start = file.tell();
    const std::int32_t end = file.size();
    if (start < 0 || end < start) return true;
    const auto length = static_cast<std::uint32_t>(end - start);
    std::uint8_t head[4];
    if (length < kHeaderSize || file.read(head, 4) != 4 || std::memcmp(head, "8BPS", 4) != 0)
        return true;
    // Not zero-filled first: every byte is read over at once.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length]);
    if (!bytes) return true;
    std::memcpy(bytes.get(), head, 4);
    if (file.read(bytes.get() + 4, length - 4) != length - 4) return true;
    return decode(surface, bytes.get(), length);
}

bool CPsdLoader::decode(ISurface& surface, const std::uint8_t* data, std::size_t size) {
    if (!data || size < kHeaderSize || std::memcmp(data, "8BPS", 4) != 0) return true;
    const std::uint32_t channels = readU16(data + 12);
    const std::uint32_t height = readU32(data + 14);
    const std::uint32_t width = readU32(data + 18);
    const std::uint32_t depth = readU16(data + 22);
    const std::uint32_t mode = readU16(data + 24);
    if ((channels != 3 && channels != 4) || depth != 8 || mode != 3) return true;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return true;

    std::size_t pos = kHeaderSize;
    // Colour mode data, image resources, layer and mask information.
    for (int section = 0; section < 3; ++section) {
        if (size - pos < 4) return true;
        const std::uint32_t length = readU32(data + pos);
        pos += 4;
        if (length > size - pos) return true;
        pos += length;
    }
    if (size - pos < 2) return true;
    const std::uint32_t compression = readU16(data + pos);
    pos += 2;
    const std::size_t rows = std::size_t{channels} * height;
    const std::uint8_t* counts = nullptr;
    if (compression == 0) {
        // Every plane must be there before anything is allocated.
        if (rows * width > size - pos) return true;
    } else if (compression == 1) {
        if (rows * 2 > size - pos) return true;
        counts = data + pos;
        pos += rows * 2;
        // Every row's bytes must be there, and enough of them to fill the row (a run
        // unpacks to at most 129 bytes from 2), so a small file cannot claim a huge image.
        const std::size_t leastRowBytes = (std::size_t{width} + 128) / 129 * 2;
        std::size_t total = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t count = readU16(counts + r * 2);
            if (count < leastRowBytes) return true;
            total += count;
        }
        if (total > size - pos) return true;
    } else {
        return true;
    }

    const int format = channels == 4 ? kSurfaceFormatAlpha : kSurfaceFormatOpaque;
    if (surface.create(static_cast<int>(width), static_cast<int>(height), format, false))
        return true;
    surface.lock();
    for (std::uint32_t c = 0; c < channels; ++c) {
        const int byte = kChannelByte[c];
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* row = surface.row(static_cast<int>(y));
            if (!row) return true;
            if (counts) {
                const std::size_t count = readU16(counts + (std::size_t{c} * height + y) * 2);
                if (!unpackRow(data + pos, count, row + byte, width)) return true;
                pos += count;
            } else {
                const std::uint8_t* in = data + pos;
                std::uint8_t* out = row + byte;
                for (std::uint32_t x = 0; x < width; ++x)
                    out[std::size_t{x} * 4] = in[x];
                pos += width;
            }
            // Three channels: the unused fourth byte is kept at 255, whatever the surface
            // held before.
            if (channels == 3 && c == 0)
                for (std::uint32_t x = 0; x < width; ++x)
                    row[std::size_t{x} * 4 + 3] = 0xFF;
        }
    }
    return false;
}

}  // namespace velmira
