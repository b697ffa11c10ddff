/*
 * Turns the bytes of a pack archive into a CArchiveIndex. readArchiveIndex finds the archive
 * start, either 0 or a position named inside an "MZ" file, and checks the 7-byte header. It then
 * either parses fixed version-0 records, or reads the index block, removes the index key, derives
 * the payload key and hands the block to decodeArchiveIndexBlock, which picks the serializer table
 * layout by version. Entries whose bytes would leave the file are counted and dropped, and partial
 * damage is flagged instead of failing. The in-memory overload wraps a buffer as a CArchiveSource.
 */
#include "fs/archive_index.h"

#include <algorithm>
#include <cstring>

#include "fs/pack_file.h"
#include "save/serializer.h"

namespace velmira {

namespace {

// The smallest encodings of one entry, used to reject counts the block cannot hold.
constexpr std::size_t kMinV1Entry = 12;  // empty path, offset, size
constexpr std::size_t kMinObjectEntry = 4;

// Reads the entry map of an index block with the serializer in the layout of `version`.
ArchiveError decodeEntries(CSerializer& in, int version, std::vector<CArchiveEntry>& out,
                           bool& damaged) {
    // Version 1 stores each entry as a path followed by two raw 32-bit values; the other versions
    // wrap each entry's file info in a record.
    std::uint32_t count = 0;
    const bool counted = version == 1 ? in.readCount(0, count, kMinV1Entry)
                                      : in.readRecordCount(0, count, kMinObjectEntry);
    // Only an unreadable count fails the whole index; after that, every problem is reported
    // through damaged.
    if (!counted) return ArchiveError::DamagedIndex;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CArchiveEntry entry;
        if (!in.getString(entry.path)) {
            damaged = true;  // the rest of the block is unreadable
            break;
        }
        if (version == 1) {
            // A version-1 entry whose offset or size fails to read is still kept, and the loop
            // goes on.
            if (!in.getU32(entry.offset) || !in.getU32(entry.size)) damaged = true;
        } else {
            if (!in.enterRecord(0)) {
                damaged = true;
                break;
            }
            CPackFile::CFileInfo info;
            info.deserialize(in);
            in.leaveRecord();
            // The serialized offset and size are narrowed to 32 bits.
            entry.offset = static_cast<std::uint32_t>(info.dataOffset);
            entry.size = static_cast<std::uint32_t>(info.dataSize);
        }
        out.push_back(std::move(entry));
    }
    // A serializer failure anywhere in the loop also marks damage, yet the result stays None, so
    // the entries that were read are kept.
    if (in.failed()) damaged = true;
    return ArchiveError::None;
}

}  // namespace

std::string_view archiveErrorText(ArchiveError error) {
    switch (error) {
        case ArchiveError::None:
            return "no error";
        case ArchiveError::CannotOpen:
            return "the file cannot be opened";
        case ArchiveError::NotAnArchive:
            return "not a pack archive (no \"pf\" header)";
        case ArchiveError::BadVersion:
            return "unknown archive version (not a digit)";
        case ArchiveError::BadStart:
            return "the archive start lies outside the file";
        case ArchiveError::ShortRecords:
            return "the index records run past the end of the file";
        case ArchiveError::DamagedIndex:
            return "the index is damaged";
    }
    // Reached only for values outside the enumerators.
    return "unknown error";
}

ArchiveError decodeArchiveIndexBlock(const CMemory& block, int version,
                                     std::vector<CArchiveEntry>& out, bool& damaged) {
    // Versions 1-5 use the inline table layout, versions 6-9 the trailer layout.
    CSerializer in(block, archiveIndexIsInline(version) ? CSerializer::kInlineTable
                                                        : CSerializer::kTrailerTable);
    return decodeEntries(in, version, out, damaged);
}

ArchiveError readArchiveIndex(const CArchiveSource& source, const CArchiveKey& indexKey,
                              CArchiveIndex& out) {
    out = CArchiveIndex{};
    const std::uint64_t fileSize = source.size;
    out.fileSize = fileSize;
    // Refusing files above INT32_MAX keeps every position that passes the later checks within the
    // 32 bits that start and CArchiveEntry::offset hold.
    if (fileSize > static_cast<std::uint64_t>(INT32_MAX)) return ArchiveError::CannotOpen;

    std::uint8_t head[kArchiveHeaderSize];
    if (fileSize < 2 || !source.readAt(0, head, 2)) return ArchiveError::NotAnArchive;
    std::uint64_t start = 0;
    // In an "MZ" file, the 32-bit value at byte 28 names the archive start; if it is 0, the file's
    // last four bytes name it instead.
    if (head[0] == 'M') {
        // An executable with the archive appended: the start is named by the file.
        if (head[1] != 'Z') return ArchiveError::NotAnArchive;
        std::uint8_t word[4];
        if (fileSize < 32 || !source.readAt(28, word, 4)) return ArchiveError::BadStart;
        start = loadLe32(word);
        if (start == 0) {
            if (!source.readAt(fileSize - 4, word, 4)) return ArchiveError::BadStart;
            start = loadLe32(word);
        }
    }
    // start is compared with fileSize before the unsigned subtraction, so the subtraction cannot
    // wrap; the 7-byte header must also fit.
    if (start > fileSize || fileSize - start < kArchiveHeaderSize) return ArchiveError::BadStart;
    if (!source.readAt(start, head, kArchiveHeaderSize)) return ArchiveError::BadStart;
    if (head[0] != 'p' || head[1] != 'f') return ArchiveError::NotAnArchive;
    if (head[2] < '0' || head[2] > '9') return ArchiveError::BadVersion;
    out.version = head[2] - '0';
    out.start = static_cast<std::uint32_t>(start);
    out.headerValue = loadLe32(head + 3);
    const std::uint64_t indexStart = start + kArchiveHeaderSize;
    const std::uint64_t available = fileSize - indexStart;

    // offset + size is summed in 64 bits, so it cannot wrap. Entries reaching past the end are
    // only counted, and kept entries get the absolute offset.
    auto keepIfInside = [&](CArchiveEntry&& entry, std::uint64_t offset) {
        if (offset + entry.size > fileSize) {
            ++out.entriesOutsideFile;
            return;
        }
        entry.offset = static_cast<std::uint32_t>(offset);
        out.entries.push_back(std::move(entry));
    };

    if (out.version == 0) {
        const std::uint64_t count = out.headerValue;
        // The comparison divides instead of multiplying, so a huge count cannot overflow: 2680
        // available bytes hold at most 10 records, and a count of 11 fails.
        if (count > available / kArchiveV0RecordSize) return ArchiveError::ShortRecords;
        const std::size_t bytes = static_cast<std::size_t>(count * kArchiveV0RecordSize);
        std::vector<std::uint8_t> records(bytes);
        if (bytes != 0 && !source.readAt(indexStart, records.data(), bytes))
            return ArchiveError::ShortRecords;
        out.indexBytes = static_cast<std::uint32_t>(bytes);
        out.entries.reserve(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* r = records.data() + i * kArchiveV0RecordSize;
            const auto* path = reinterpret_cast<const char*>(r);
            CArchiveEntry entry;
            // A path fills at most 260 bytes, NUL-terminated unless full; the offset sits at byte
            // 260 and the size at byte 264.
            entry.path.assign(path, strnlen(path, kArchiveV0PathSize));
            entry.size = loadLe32(r + kArchiveV0PathSize + 4);
            // Version-0 offsets count from the archive start, so start is added here; versions 1-9
            // already store file positions.
            keepIfInside(std::move(entry), start + loadLe32(r + kArchiveV0PathSize));
        }
        return ArchiveError::None;
    }

    // A block longer than the file is read as far as it goes; what is missing decodes as
    // damaged.
    const std::size_t blockSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.headerValue, available));
    // A truncated block is flagged but still decoded.
    if (blockSize < out.headerValue) out.indexDamaged = true;
    CMemory block(blockSize);
    if (blockSize != 0 && !source.readAt(indexStart, block.data(), blockSize))
        return ArchiveError::DamagedIndex;
    out.indexBytes = static_cast<std::uint32_t>(blockSize);
    // The index key comes off first, at phase 0, because the payload key is the digest of the
    // unkeyed block; swapping these steps would change the payload key.
    if (archiveIndexIsKeyed(out.version)) xorWithKey(block.data(), blockSize, indexKey, 0);
    if (archivePayloadIsScrambled(out.version)) {
        out.scrambled = true;
        out.payloadKey = sha1Digest(block.data(), blockSize);
    }
    std::vector<CArchiveEntry> decoded;
    bool damaged = false;
    const ArchiveError error = decodeArchiveIndexBlock(block, out.version, decoded, damaged);
    if (error != ArchiveError::None) return error;
    if (damaged) out.indexDamaged = true;
    out.entries.reserve(decoded.size());
    for (CArchiveEntry& entry : decoded) {
        const std::uint64_t offset = entry.offset;  // stored as file positions
        keepIfInside(std::move(entry), offset);
    }
    return ArchiveError::None;
}

ArchiveError readArchiveIndex(const std::uint8_t* data, std::size_t size,
                              const CArchiveKey& indexKey, CArchiveIndex& out) {
    CArchiveSource source;
    source.size = size;
    // The bounds test checks offset against size before subtracting, so it cannot wrap.
    source.readAt = [data, size](std::uint64_t offset, void* dst, std::size_t count) {
        if (offset > size || size - offset < count) return false;
        if (count != 0) std::memcpy(dst, data + offset, count);
        return true;
    };
    return readArchiveIndex(source, indexKey, out);
}

}  // namespace velmira
