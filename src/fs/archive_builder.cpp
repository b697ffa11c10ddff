/*
 * Builds archives from entries given either as bytes in memory or as files on disk with a known
 * size. write() checks the options, then sends to a sink, in order: a header ("pf" plus the
 * version digit), an index laid out according to the version, and every entry's data. For versions
 * 1-9 the index is built twice: once with zero offsets to measure it, then with the real offsets.
 * Depending on the version, the index is XORed with a configured key and the data with a digest of
 * the plain index. writeFile streams into an atomic file writer, build collects everything into a
 * string, and addFolderToArchive adds a folder's files in sorted order.
 */
#include "fs/archive_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "fs/fs_utils.h"
#include "fs/pack_file.h"
#include "platform/text_codec.h"
#include "save/serializer.h"

namespace velmira {

namespace {

// Files are read and scrambled in pieces of 1 << 20 = 1048576 bytes, so a large file is never held
// in memory whole.
constexpr std::size_t kCopyPiece = 1 << 20;

// Appends the four bytes storeLe32 produces for v.
void appendU32(std::string& out, std::uint32_t v) {
    std::uint8_t b[4];
    storeLe32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

// Length-prefixed, with no terminator: four bytes of length, then the bytes; an empty string gives
// just the length 0.
void appendString(std::string& out, std::string_view s) {
    appendU32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

}  // namespace

CArchiveBuilder::CArchiveBuilder(CArchiveBuildOptions options) : options_(options) {}

// The size is taken from the bytes before they are moved into the entry.
void CArchiveBuilder::addBytes(std::string path, std::string bytes) {
    Input in;
    in.path = std::move(path);
    in.size = bytes.size();
    in.bytes = std::move(bytes);
    entries_.push_back(std::move(in));
}

// The size is recorded now; write() later reads exactly this many bytes, so a file that has become
// shorter fails the pack.
void CArchiveBuilder::addFile(std::string path, std::string systemPath, std::uint64_t size) {
    Input in;
    in.path = std::move(path);
    in.systemPath = std::move(systemPath);
    in.size = size;
    entries_.push_back(std::move(in));
}

// Returns an empty string when all is well. The version must fit the single digit the header
// stores. A version 0 path must leave at least one zero byte in its fixed field.
std::string CArchiveBuilder::check() const {
    if (options_.version < 0 || options_.version > 9) return "the version must be 0 to 9";
    for (const Input& in : entries_) {
        if (in.path.find('\0') != std::string::npos)
            return "entry path with a zero byte: " + in.path;
        if (options_.version == 0 && in.path.size() >= kArchiveV0PathSize)
            return "entry path too long for version 0 (at most 259 bytes): " + in.path;
    }
    return {};
}

// The plain index block of versions 1-9, with the data offsets given.
std::string CArchiveBuilder::indexBlock(const std::vector<std::uint32_t>& offsets) const {
    const int version = options_.version;
    std::string out;
    if (archiveIndexIsInline(version)) {
        // Top-level table: one field, the entry count right after the table.
        appendU32(out, 1);
        appendU32(out, 1);
        appendU32(out, 12);
        appendU32(out, static_cast<std::uint32_t>(entries_.size()));
        // Each entry is its length-prefixed path, followed by the offset and size (version 1) or a
        // sized record (later inline versions).
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            appendString(out, entries_[i].path);
            const auto size = static_cast<std::uint32_t>(entries_[i].size);
            if (version == 1) {
                appendU32(out, offsets[i]);
                appendU32(out, size);
                continue;
            }
            // One CFileInfo record: its length, a table of three fields (positions counted
            // from the byte after the length), an empty name, the offset and the size.
            appendU32(out, 40);
            // Worked layout: the count (4 bytes) and three 8-byte field entries end at 28; the
            // empty name takes 28-31, the offset 32-35 and the size 36-39, which matches the
            // record length of 40.
            appendU32(out, 3);
            appendU32(out, 1);
            appendU32(out, 28);
            appendU32(out, 2);
            appendU32(out, 32);
            appendU32(out, 3);
            appendU32(out, 36);
            appendString(out, "");
            appendU32(out, offsets[i]);
            appendU32(out, size);
        }
        return out;
    }
    // Trailer layout: the serializer's own encoding of the entry map, each entry's record
    // starting right after its path.
    CSerializer writer(false, std::max<std::size_t>(4096, entries_.size() * 64));
    // The count goes in under field 1, and each path and each record under field 0, alternating in
    // entry order.
    writer.writeUInt(1, static_cast<std::uint32_t>(entries_.size()));
    // One record is reused, so its other fields keep their default values for every entry.
    CPackFile::CFileInfo info;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        writer.writeString(0, entries_[i].path);
        // The cast to int32 stays non-negative because write() rejects archives that reach
        // INT32_MAX.
        info.dataOffset = static_cast<std::int32_t>(offsets[i]);
        info.dataSize = static_cast<std::int32_t>(entries_[i].size);
        writer.writeObject(0, info);
    }
    const CMemory body = writer.finish();
    return std::string(reinterpret_cast<const char*>(body.data()), body.size());
}

std::string CArchiveBuilder::write(const std::function<bool(const void*, std::size_t)>& sink,
                                   const ArchiveProgress& progress) const {
    // A bad version or path stops everything before any byte reaches the sink.
    if (std::string error = check(); !error.empty()) return error;
    const int version = options_.version;
    const std::uint64_t count = entries_.size();

    // Where the data begins, relative to the archive start.
    std::string index;
    std::uint64_t dataStart;
    if (version == 0) {
        // The version 0 index has fixed-size records, so its size follows from the count alone.
        dataStart = kArchiveHeaderSize + count * kArchiveV0RecordSize;
    } else {
        // The data start depends on the index size, and the offsets depend on the data start; the
        // code relies on the second build, with the real offsets, having this same length.
        index = indexBlock(std::vector<std::uint32_t>(entries_.size(), 0));  // for its size
        dataStart = kArchiveHeaderSize + index.size();
    }
    std::uint64_t total = 0;
    for (const Input& in : entries_)
        total += in.size;
    // Offsets in versions 1-9 include options_.archiveStart; version 0 offsets do not.
    const std::uint64_t base = version == 0 ? 0 : options_.archiveStart;
    // The limit includes archiveStart for every version, so all offsets and sizes fit in their
    // 32-bit fields.
    if (options_.archiveStart + dataStart + total > static_cast<std::uint64_t>(INT32_MAX))
        return "the archive would be larger than 2 GiB";

    std::vector<std::uint32_t> offsets;
    offsets.reserve(entries_.size());
    // The data is laid out back to back in entry order: with base 0, a data start of 100 and sizes
    // 10 and 5, the offsets are 100 and 110.
    std::uint64_t at = base + dataStart;
    for (const Input& in : entries_) {
        offsets.push_back(static_cast<std::uint32_t>(at));
        at += in.size;
    }

    // For example "pf3" for version 3, followed by the count (version 0) or the index length.
    std::string head = "pf";
    head += static_cast<char>('0' + version);
    // Stays all zero for versions whose payload is not scrambled.
    CArchiveKey payloadKey{};
    if (version == 0) {
        appendU32(head, static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            // A zero-filled path field, with the offset and the size stored right after it.
            std::string record(kArchiveV0RecordSize, '\0');
            std::copy(entries_[i].path.begin(), entries_[i].path.end(), record.begin());
            storeLe32(reinterpret_cast<std::uint8_t*>(record.data()) + kArchiveV0PathSize,
                      offsets[i]);
            storeLe32(reinterpret_cast<std::uint8_t*>(record.data()) + kArchiveV0PathSize + 4,
                      static_cast<std::uint32_t>(entries_[i].size));
            index += record;
        }
    } else {
        index = indexBlock(offsets);
        auto* bytes = reinterpret_cast<std::uint8_t*>(index.data());
        // The digest is taken from the plain index before the index key is applied, so the order
        // of these two steps matters.
        if (archivePayloadIsScrambled(version)) payloadKey = sha1Digest(bytes, index.size());
        if (archiveIndexIsKeyed(version)) xorWithKey(bytes, index.size(), options_.indexKey, 0);
        appendU32(head, static_cast<std::uint32_t>(index.size()));
    }
    if (!sink(head.data(), head.size()) || !sink(index.data(), index.size()))
        return "cannot write the archive";

    const bool scramble = archivePayloadIsScrambled(version);
    std::uint64_t done = 0;
    if (progress) progress(0, total);
    std::vector<std::uint8_t> piece;
    for (const Input& in : entries_) {
        // The bytes are copied into the buffer so scrambling leaves the stored entry unchanged and
        // write() can stay const.
        if (in.systemPath.empty()) {
            piece.assign(in.bytes.begin(), in.bytes.end());
            if (scramble) xorWithKey(piece.data(), piece.size(), payloadKey, 0);
            if (!sink(piece.data(), piece.size())) return "cannot write the archive";
            done += piece.size();
            if (progress) progress(done, total);
            continue;
        }
        // fclose runs at the end of each iteration and on every early return.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            std::fopen(in.systemPath.c_str(), "rb"), &std::fclose);
        if (!file) return "cannot read " + in.systemPath;
        piece.resize(kCopyPiece);
        std::uint64_t left = in.size;
        while (left != 0) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyPiece));
            const std::size_t n = std::fread(piece.data(), 1, want, file.get());
            // A short read fails the whole pack; bytes past the recorded size are never read.
            if (n != want) return "the file changed while it was packed: " + in.systemPath;
            // The key position counts from the start of this entry: the second piece of a file
            // starts at 1048576, and every entry starts at 0.
            if (scramble) xorWithKey(piece.data(), n, payloadKey, in.size - left);
            if (!sink(piece.data(), n)) return "cannot write the archive";
            left -= n;
            done += n;
            if (progress) progress(done, total);
        }
    }
    return {};
}

std::string CArchiveBuilder::writeFile(const std::string& systemPath,
                                       const ArchiveProgress& progress) const {
    CAtomicFileWriter writer;
    // open, write and commit report failure as true, which is why the sink inverts write's result.
    if (writer.open(systemPath, kCharsetUtf8)) return "cannot create " + systemPath;
    std::string error =
        write([&](const void* data, std::size_t n) { return n == 0 || !writer.write(data, n); },
              progress);
    if (!error.empty()) {
        // On any error the writer is aborted instead of committed.
        writer.abort();
        return error;
    }
    if (writer.commit()) return "cannot write " + systemPath;
    return {};
}

// Builds the whole archive in memory. On failure it returns nullopt and passes the message through
// error when error is given.
std::optional<std::string> CArchiveBuilder::build(std::string* error) const {
    std::string out;
    std::string message = write([&](const void* data, std::size_t n) {
        out.append(static_cast<const char*>(data), n);
        return true;
    });
    if (!message.empty()) {
        if (error) *error = std::move(message);
        return std::nullopt;
    }
    return out;
}

std::string addFolderToArchive(CArchiveBuilder& builder, const std::string& folder,
                               ArchiveNameCharset charset) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return "not a folder: " + folder;
    std::vector<std::pair<std::string, fs::path>> files;
    fs::recursive_directory_iterator it(folder, ec), end;
    if (ec) return "cannot read the folder " + folder + ": " + ec.message();
    // Incrementing with an error code turns iteration errors into a message instead of an
    // exception.
    for (; it != end; it.increment(ec)) {
        if (ec) return "cannot read the folder " + folder + ": " + ec.message();
        // Only regular files are taken; directories and other kinds are skipped.
        if (!it->is_regular_file(ec)) continue;
        std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        if (ec) return "cannot name " + it->path().string();
        files.emplace_back(std::move(relative), it->path());
    }
    // Sorting by relative name makes the entry order independent of the directory iteration order.
    std::sort(files.begin(), files.end());
    for (const auto& [relative, path] : files) {
        std::string entry = relative;
        // generic_string gave forward slashes; entry names use backslashes.
        std::replace(entry.begin(), entry.end(), '/', '\\');
        if (charset == ArchiveNameCharset::ShiftJis) {
            const std::optional<std::string> converted = utf8ToCharset(entry, kCharsetShiftJis);
            // A single name that cannot be converted fails the whole folder, even though earlier
            // files may already have been added.
            if (!converted) return "the name cannot be written in Shift_JIS: " + relative;
            entry = *converted;
        }
        // The size is read here and recorded; the pack later reads exactly this many bytes from
        // the file.
        const std::uintmax_t size = fs::file_size(path, ec);
        if (ec) return "cannot read " + path.string();
        builder.addFile(std::move(entry), path.string(), size);
    }
    return {};
}

}  // namespace velmira
