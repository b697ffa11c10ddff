/*
 * Converts a parsed scenario to and from its compact binary form. The reader walks a CReader over
 * the bytes after the five-byte header, and every read checks the remaining length first, so a
 * short or damaged file ends in an error carrying an absolute offset instead of a read past the
 * end. The writer emits each label as its own record, interleaved with the tags it stands before.
 * This is how the reader rebuilds label indices from the count of tags read so far.
 */
#include "script/compiled_scenario.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "common/int32.h"

namespace velmira {

namespace {

constexpr std::size_t kHeaderSize = 5;
constexpr std::int32_t kKindTag = 0;
constexpr std::int32_t kKindLabel = 1;

// Bounded little-endian reading over the file's bytes.
class CReader {
public:
    explicit CReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    bool readInt(std::int32_t& value) {
        if (remaining() < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos_);
        const std::uint32_t u =
            static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        value = static_cast<std::int32_t>(u);
        pos_ += 4;
        return true;
    }

    // A 32-bit length n, then n + 1 bytes; the text is used up to its first NUL.
    bool readString(std::string& value) {
        // Example: n = 3 over the bytes "ab\0x" yields "ab" and consumes 4 bytes. With no NUL
        // among the n + 1 bytes, all of them become the text. A negative length fails.
        std::int32_t n = 0;
        if (!readInt(n) || n < 0) return false;
        const std::size_t size = static_cast<std::size_t>(n) + 1;
        if (remaining() < size) return false;
        const char* p = bytes_.data() + pos_;
        const void* nul = std::memchr(p, '\0', size);
        value.assign(p, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : size);
        pos_ += size;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

void putInt(std::string& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                           static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
    out.append(bytes, 4);
}

void putString(std::string& out, std::string_view s) {
    putInt(out, static_cast<std::int32_t>(s.size()));
    out.append(s);
    out.push_back('\0');
}

}  // namespace

bool isCompiledScenario(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 3) == "VSB" &&
           (bytes.size() == 4 || bytes[4] == '\0');
}

bool readCompiledScenario(std::string_view bytes, CScenario& scenario, std::string* error) {
    // Returns true to signal damage, matching the function's true-on-failure result, so every
    // error path can be written as return fail(offset).
    const auto fail = [&](std::size_t offset) {
        if (error)
            *error = "コンパイル済みシナリオが壊れています（オフセット " +
                     int32ToString(static_cast<std::int32_t>(offset)) + "）。";
        return true;
    };
    if (!isCompiledScenario(bytes)) return fail(0);
    // Offsets inside the reader are relative to the end of the header; kHeaderSize is added back
    // wherever an error offset is reported.
    CReader in(bytes.size() > kHeaderSize ? bytes.substr(kHeaderSize) : std::string_view());
    std::int32_t count = 0;
    if (!in.readInt(count) || count < 0) return fail(kHeaderSize);
    // Every record takes at least 9 bytes; a count the data cannot hold reserves nothing.
    scenario.blocks.reserve(
        scenario.blocks.size() +
        std::min<std::size_t>(static_cast<std::size_t>(count), in.remaining() / 9));
    for (std::int32_t i = 0; i < count; ++i) {
        // The offset of this record's kind field, reported for any failure within the record,
        // including one in its attributes.
        const std::size_t recordStart = kHeaderSize + in.position();
        std::int32_t kind = 0;
        std::string text;
        if (!in.readInt(kind) || !in.readString(text)) return fail(recordStart);
        if (kind == kKindLabel) {
            // The label takes the index the next tag will get; a repeated label name keeps its
            // last position.
            scenario.labels.insert_or_assign(std::move(text),
                                             static_cast<std::int32_t>(scenario.blocks.size()));
            continue;
        }
        // An unknown kind has consumed only its kind and text.
        if (kind != kKindTag) continue;
        CScriptBlock block(std::move(text));
        std::int32_t attributeCount = 0;
        if (!in.readInt(block.line) || !in.readInt(attributeCount) || attributeCount < 0)
            return fail(recordStart);
        for (std::int32_t a = 0; a < attributeCount; ++a) {
            std::string key, value;
            if (!in.readString(key) || !in.readString(value)) return fail(recordStart);
            // A repeated key keeps its last value.
            block.attributes.insert_or_assign(std::move(key), std::move(value));
        }
        scenario.blocks.push_back(std::move(block));
    }
    return false;
}

std::string writeCompiledScenario(const CScenario& scenario) {
    // Labels go before the tag they stand before; labels at the same place by name.
    std::vector<std::pair<std::int32_t, const std::string*>> labels;
    labels.reserve(scenario.labels.size());
    for (const auto& [name, index] : scenario.labels)
        labels.emplace_back(index, &name);
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });

    std::string out("VSB\x01", 4);
    out.push_back('\0');
    putInt(out, static_cast<std::int32_t>(scenario.blocks.size() + labels.size()));
    std::size_t next = 0;
    // Emits, in sorted order, every label not yet written whose index is at or below `index`.
    // `next` only moves forward, so each label is written once.
    const auto putLabelsBefore = [&](std::int64_t index) {
        for (; next < labels.size() && labels[next].first <= index; ++next) {
            putInt(out, kKindLabel);
            putString(out, *labels[next].second);
        }
    };
    for (std::size_t i = 0; i < scenario.blocks.size(); ++i) {
        putLabelsBefore(static_cast<std::int64_t>(i));
        const CScriptBlock& block = scenario.blocks[i];
        putInt(out, kKindTag);
        putString(out, block.name);
        putInt(out, block.line);
        putInt(out, static_cast<std::int32_t>(block.attributes.size()));
        for (const auto& [key, value] : block.attributes) {
            putString(out, key);
            putString(out, value);
        }
    }
    // Flushes labels whose index is at or past the last tag, such as one at blocks.size(). With
    // two tags and labels b:0, a:0 and end:2, the output order is a, b, tag 0, tag 1, end, with a
    // count of 5.
    putLabelsBefore(INT64_MAX);
    return out;
}

}  // namespace velmira
