/*
 * Disk side of the pack tool. CArchiveReader::open comes first: it reads the index through a
 * seek-and-read source and keeps the file open for readEntry, which streams an entry in pieces of
 * at most 1 MiB and removes the payload key. effectiveEntries applies the version's rule for
 * duplicates. extractArchive selects entries by name, vets each path with extractionPath and
 * writes through an atomic writer. verifyArchive reports index problems and reads every entry,
 * duplicates included, discarding the bytes.
 */
#include "fs/archive_reader.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "common/charset.h"
#include "fs/fs_utils.h"
#include "platform/text_codec.h"

namespace velmira {

namespace {
// A piece of 1 MiB bounds the buffer used by each read.
constexpr std::size_t kPiece = 1 << 20;
}  // namespace

ArchiveError CArchiveReader::open(const std::string& systemPath, const CArchiveKey& indexKey) {
    // The index is reset first, so a failed open leaves version -1 and no entries.
    index_ = CArchiveIndex{};
    file_.reset(std::fopen(systemPath.c_str(), "rb"));
    std::error_code ec;
    // A path that is not a regular file is refused even when fopen succeeded.
    if (!file_ || !std::filesystem::is_regular_file(systemPath, ec)) {
        file_.reset();
        return ArchiveError::CannotOpen;
    }
    const std::uintmax_t size = std::filesystem::file_size(systemPath, ec);
    if (ec) return ArchiveError::CannotOpen;
    CArchiveSource source;
    source.size = size;
    // The source captures this and shares file_ with readEntry, so the file position is set by a
    // seek before every read.
    source.readAt = [this](std::uint64_t offset, void* dst, std::size_t count) {
        if (::fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
        return std::fread(dst, 1, count, file_.get()) == count;
    };
    return readArchiveIndex(source, indexKey, index_);
}

std::vector<const CArchiveEntry*> CArchiveReader::effectiveEntries() const {
    // Keys are views into index_.entries. try_emplace keeps the first index for each path, and in
    // version 0 each later duplicate overwrites it. For the paths A, B, A, version 0 yields B then
    // A; other versions yield A then B.
    std::unordered_map<std::string_view, std::size_t> chosen;
    const bool laterWins = index_.laterDuplicateWins();
    for (std::size_t i = 0; i < index_.entries.size(); ++i) {
        const auto [it, added] = chosen.try_emplace(index_.entries[i].path, i);
        if (!added && laterWins) it->second = i;
    }
    std::vector<const CArchiveEntry*> out;
    for (std::size_t i = 0; i < index_.entries.size(); ++i)
        if (chosen[index_.entries[i].path] == i) out.push_back(&index_.entries[i]);
    return out;
}

bool CArchiveReader::readEntry(const CArchiveEntry& entry,
                               const std::function<bool(const void*, std::size_t)>& sink) {
    if (!file_ || ::fseeko(file_.get(), entry.offset, SEEK_SET) != 0) return false;
    // The buffer is min(size, 1 MiB); a zero-size entry skips the loop and returns true without
    // calling sink.
    std::vector<std::uint8_t> piece(std::min<std::size_t>(entry.size, kPiece));
    std::uint64_t done = 0;
    while (done < entry.size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(entry.size - done, kPiece));
        if (std::fread(piece.data(), 1, want, file_.get()) != want) return false;
        // The phase is the byte count from the entry's start, so the key carries across pieces:
        // the second piece begins at 1048576 % 20 = 16.
        if (index_.scrambled) xorWithKey(piece.data(), want, index_.payloadKey, done);
        if (!sink(piece.data(), want)) return false;
        done += want;
    }
    return true;
}

std::string extractionPath(const std::string& entryPath, ArchiveNameCharset charset) {
    std::string path = entryPath;
    if (charset == ArchiveNameCharset::ShiftJis) {
        const std::optional<std::string> utf8 = charsetToUtf8(entryPath, kCharsetShiftJis);
        if (!utf8) return {};
        path = *utf8;
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    // Every component between slashes must be non-empty and not "." or "..". This rejects leading
    // slashes, trailing slashes and "//": "data\..\x" becomes "data/../x" and is refused.
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = std::string_view(path).substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return {};
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return path;
}

std::string extractArchive(CArchiveReader& reader, const std::vector<std::string>& names,
                           const std::string& folder, ArchiveNameCharset charset,
                           const ArchiveProgress& progress) {
    std::vector<const CArchiveEntry*> chosen;
    std::string problems;
    const std::vector<const CArchiveEntry*> all = reader.effectiveEntries();
    if (names.empty()) {
        chosen = all;
    } else {
        std::unordered_map<std::string_view, const CArchiveEntry*> byPath;
        for (const CArchiveEntry* e : all)
            byPath.emplace(e->path, e);
        // Names are looked up only among the effective entries, so a shadowed duplicate cannot be
        // selected; a name listed twice is extracted twice.
        for (std::string name : names) {
            std::replace(name.begin(), name.end(), '/', '\\');
            const auto it = byPath.find(name);
            if (it == byPath.end())
                problems += "no such entry: " + name + "\n";
            else
                chosen.push_back(it->second);
        }
    }
    // Sizes are summed before writing starts; skipped entries leave done below total at the end.
    std::uint64_t total = 0, done = 0;
    for (const CArchiveEntry* e : chosen)
        total += e->size;
    if (progress) progress(0, total);
    for (const CArchiveEntry* e : chosen) {
        const std::string relative = extractionPath(e->path, charset);
        if (relative.empty()) {
            problems += "unsafe or unconvertible entry path, skipped: " + e->path + "\n";
            continue;
        }
        const std::string target = folder + "/" + relative;
        CAtomicFileWriter writer;
        // Here a true result from open, write or commit counts as failure.
        if (writer.open(target, kCharsetUtf8)) {
            problems += "cannot create " + target + "\n";
            continue;
        }
        const bool read = reader.readEntry(*e, [&](const void* data, std::size_t n) {
            done += n;
            if (progress) progress(done, total);
            return !writer.write(data, n);
        });
        // A failed read abandons the partial output with abort instead of committing it.
        if (!read) {
            writer.abort();
            problems += "cannot read the entry " + e->path + "\n";
            continue;
        }
        if (writer.commit()) problems += "cannot write " + target + "\n";
    }
    // Trimming the final newline leaves one message per line with no empty last line.
    if (!problems.empty() && problems.back() == '\n') problems.pop_back();
    return problems;
}

std::vector<std::string> verifyArchive(CArchiveReader& reader, const ArchiveProgress& progress) {
    std::vector<std::string> problems;
    const CArchiveIndex& index = reader.index();
    // Truncation also sets indexDamaged, so for versions 1-9 the more specific message is chosen
    // first.
    if (index.version >= 1 && index.indexBytes < index.headerValue)
        problems.push_back("the index is cut short: " + std::to_string(index.indexBytes) + " of " +
                           std::to_string(index.headerValue) + " bytes are in the file");
    else if (index.indexDamaged)
        problems.push_back("the index is damaged: some entries could not be read");
    if (index.entriesOutsideFile != 0)
        problems.push_back(std::to_string(index.entriesOutsideFile) +
                           " entries point outside the file and are ignored");
    std::unordered_map<std::string_view, int> seen;
    for (const CArchiveEntry& e : index.entries)
        if (++seen[e.path] == 2) problems.push_back("the path appears more than once: " + e.path);
    std::uint64_t total = 0, done = 0;
    for (const CArchiveEntry& e : index.entries)
        total += e.size;
    if (progress) progress(0, total);
    // Every entry is read, duplicates included; the sink only counts bytes for progress.
    for (const CArchiveEntry& e : index.entries) {
        const bool read = reader.readEntry(e, [&](const void*, std::size_t n) {
            done += n;
            if (progress) progress(done, total);
            return true;
        });
        if (!read) problems.push_back("cannot read the entry " + e.path);
    }
    return problems;
}

}  // namespace velmira
