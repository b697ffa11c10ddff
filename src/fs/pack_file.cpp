/*
 * Resolves names to plain files or to entries of pack archives, and reads entries straight from
 * the archive file. Archive indexes are read once into records kept in a process-wide cache under
 * one lock, beside the names known to be missing; a non-nested archive's numbered patches are
 * loaded as nested archives and merged into its entry map, each entry noting which archive holds
 * its bytes. open() tries the plain file, then openArchiveEntry(), and openEntry() binds the
 * object to the holder's shared file, which reads then go through via readEntry()'s read-ahead
 * buffer.
 */
#include "fs/pack_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "common/charset.h"
#include "fs/archive_index.h"
#include "platform/system_path.h"
#include "save/serializer.h"

namespace velmira {

namespace {

using CPackFileInfo = CPackFile::CPackFileInfo;
using ArchivePtr = std::shared_ptr<const CPackFileInfo>;

// Reads smaller than this go through the object's buffer, one file read per buffer.
constexpr std::uint32_t kEntryBufferSize = 4096;

// The archive caches shared by every file object. Loading, lookups and clearing hold the
// lock; reads of open entries do not, since a cached archive never changes.
struct ArchiveState {
    // Guards every other field here and the file member of cached archive records.
    std::mutex mutex;
    std::string rootArchiveName = "root.pfs";
    int rootArchiveCharset = kCharsetUtf8;
    // Keyed by the name an archive was loaded under, so bg and bg.pfs are separate keys; the
    // transparent hash lets string_view lookups skip building a string.
    std::unordered_map<std::string, ArchivePtr, CPackFileInfo::Hash, std::equal_to<>> cache;
    // Full normalised names that no archive held, kept until the cache is cleared.
    std::unordered_set<std::string, CPackFileInfo::Hash, std::equal_to<>> missingNames;
};

ArchiveState& archiveState() {
    static ArchiveState state;
    return state;
}

ArchivePtr findCached(ArchiveState& state, std::string_view name) {
    const auto it = state.cache.find(name);
    return it == state.cache.end() ? nullptr : it->second;
}

// Reads the index of the archive file `name` into a new archive record; nullptr when the
// file is missing or is no readable archive.
std::shared_ptr<CPackFileInfo> readArchive(std::string_view name, int encoding) {
    CFile file;
    file.setEncoding(encoding);
    // CFile::open returns false on success, so true means the file did not open.
    if (file.open(name)) return nullptr;
    const std::int32_t size = file.size();
    if (size < 0) return nullptr;
    CArchiveSource source;
    source.size = static_cast<std::uint64_t>(size);
    // The reader seeks, then reads until all count bytes are in, so a read cut short by the end of
    // the file fails instead of returning part of the data; offsets past INT32_MAX fail because
    // seek takes an int32.
    source.readAt = [&file](std::uint64_t offset, void* dst, std::size_t count) {
        if (offset > static_cast<std::uint64_t>(INT32_MAX) || count > INT32_MAX) return false;
        if (file.seek(static_cast<std::int32_t>(offset), 0) != 0) return false;
        auto* out = static_cast<std::uint8_t*>(dst);
        while (count != 0) {
            const std::uint32_t n = file.read(out, static_cast<std::uint32_t>(count));
            if (n == 0) return false;
            out += n;
            count -= n;
        }
        return true;
    };
    CArchiveIndex index;
    // Any error from the index reader makes the whole archive count as unreadable.
    if (readArchiveIndex(source, packIndexKey(), index) != ArchiveError::None) return nullptr;

    auto archive = std::make_shared<CPackFileInfo>();
    archive->name = name;
    archive->nameCharset = encoding;
    archive->scrambled = index.scrambled;
    archive->payloadKey = index.payloadKey;
    archive->entries.reserve(index.entries.size());
    // When the index lists a path twice, laterDuplicateWins() picks the rule: insert_or_assign
    // keeps the last record, try_emplace keeps the first.
    const bool laterWins = index.laterDuplicateWins();
    for (CArchiveEntry& e : index.entries) {
        const CPackFileInfo::CEntry entry{e.offset, e.size, 0};
        if (laterWins)
            archive->entries.insert_or_assign(std::move(e.path), entry);
        else
            archive->entries.try_emplace(std::move(e.path), entry);
    }
    return archive;
}

ArchivePtr loadArchiveLocked(ArchiveState& state, std::string_view name, bool nested,
                             int encoding) {
    if (ArchivePtr cached = findCached(state, name)) return cached;
    std::shared_ptr<CPackFileInfo> archive = readArchive(name, encoding);
    if (!archive) return nullptr;
    // Patches are loaded nested, so a patch's own numbered files are never searched; each patch is
    // also cached under its own name.
    if (!nested) {
        // Every number is tried; a higher one replaces the entries of lower ones.
        std::string patchName;
        for (int n = 0; n < kArchivePatchCount; ++n) {
            char suffix[8];
            // Example: name data.pfs and n 7 give data.pfs.007.
            std::snprintf(suffix, sizeof suffix, ".%03d", n);
            patchName.assign(name);
            patchName += suffix;
            const ArchivePtr patch = loadArchiveLocked(state, patchName, true, encoding);
            if (!patch) continue;
            archive->patches.push_back(patch);
            // The holder is the patch's 1-based index, which holderOf() maps back to
            // patches[holder - 1]; patches are pushed in number order, so a later patch overwrites
            // entries set by an earlier one.
            const auto holder = static_cast<std::uint32_t>(archive->patches.size());
            for (const auto& [path, entry] : patch->entries)
                archive->entries.insert_or_assign(
                    path, CPackFileInfo::CEntry{entry.dataOffset, entry.dataSize, holder});
        }
    }
    ArchivePtr stored = std::move(archive);
    state.cache.emplace(std::string(name), stored);
    return stored;
}

}  // namespace

// ---- CFileInfo ----

void CPackFile::CFileInfo::serialize(CSerializer& serializer) const {
    serializer.writeString(1, archiveName);
    serializer.writeInt(2, dataOffset);
    serializer.writeInt(3, dataSize);
}

void CPackFile::CFileInfo::deserialize(CSerializer& serializer) {
    // An index is read in order; its field table is not consulted.
    std::string name;
    std::uint32_t offset = 0, size = 0;
    // Each failed read stops here, leaving that field and the ones after it at their current
    // values.
    if (!serializer.getString(name)) return;
    archiveName = std::move(name);
    if (!serializer.getU32(offset)) return;
    dataOffset = static_cast<std::int32_t>(offset);
    if (!serializer.getU32(size)) return;
    dataSize = static_cast<std::int32_t>(size);
}

// ---- CArchiveFile ----

CPackFile::CArchiveFile::~CArchiveFile() {
    ::close(descriptor_);
}

// Loops because pread may return fewer bytes than asked; an interrupted call (EINTR) is retried,
// while 0 (end of file) or any other error stops with the bytes copied so far.
std::uint32_t CPackFile::CArchiveFile::readAt(std::uint64_t offset, void* dst,
                                              std::uint32_t count) const {
    auto* out = static_cast<std::uint8_t*>(dst);
    std::uint32_t done = 0;
    while (done < count) {
        // Positioned reads leave the shared descriptor's offset alone.
        const ssize_t n =
            ::pread(descriptor_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

// ---- CPackFileInfo ----

const CPackFileInfo::CEntry* CPackFileInfo::find(std::string_view path) const {
    const auto it = entries.find(path);
    return it == entries.end() ? nullptr : &it->second;
}

const CPackFileInfo* CPackFileInfo::holderOf(const CEntry& entry) const {
    // A holder of 0, or one beyond the patch list, maps to this archive. Example: holder 2 gives
    // patches[1].
    if (entry.holder == 0 || entry.holder > patches.size()) return this;
    return patches[entry.holder - 1].get();
}

// ---- Process-wide state ----

std::string rootArchiveName() {
    ArchiveState& state = archiveState();
    const std::lock_guard lock(state.mutex);
    return state.rootArchiveName;
}

void setRootArchiveName(std::string_view name, int charset) {
    ArchiveState& state = archiveState();
    const std::lock_guard lock(state.mutex);
    state.rootArchiveName = name;
    state.rootArchiveCharset = charset;
}

void clearArchiveCache() {
    ArchiveState& state = archiveState();
    const std::lock_guard lock(state.mutex);
    // Open entries hold their own shared_ptr to the record and its file, so they keep reading
    // after this.
    state.cache.clear();
    state.missingNames.clear();
    clearDirectoryCache();
}

// ---- CPackFile ----

CPackFile::~CPackFile() = default;

std::shared_ptr<CFile> CPackFile::clone(bool copyState) {
    // With copyState the open entry moves to the copy and this object forgets it; nothing is
    // shared between the two.
    auto copy = std::make_shared<CPackFile>();
    if (copyState) moveStateTo(*copy);
    return copy;
}

void CPackFile::moveStateTo(CPackFile& target) {
    CFile::moveStateTo(target);
    target.entry_ = std::move(entry_);
    target.archive_ = std::move(archive_);
    target.file_ = std::move(file_);
    target.entryName_ = std::move(entryName_);
    target.position_ = position_;
    // The buffer moves together with bufferStart_ and bufferLength_, so the target keeps serving
    // buffered bytes; the source's buffer_ is left empty and is allocated again on its next small
    // read.
    target.buffer_ = std::move(buffer_);
    target.bufferStart_ = bufferStart_;
    target.bufferLength_ = bufferLength_;
    target.rawRead_ = rawRead_;
    forgetEntry();
}

// Leaves buffer_ allocated and rawRead_ as set; bufferLength_ 0 keeps stale bytes from being
// served after a reopen.
void CPackFile::forgetEntry() {
    entry_ = CFileInfo{};
    archive_.reset();
    file_.reset();
    entryName_.clear();
    position_ = 0;
    bufferStart_ = 0;
    bufferLength_ = 0;
}

bool CPackFile::open(std::string_view name) {
    forgetEntry();
    std::string normalised(name);
    // Separators are normalised before both the plain-file open and the archive lookup, so a/b and
    // a\b find the same entry.
    std::replace(normalised.begin(), normalised.end(), '/', '\\');
    const bool hasSeparator = findFirstChar(normalised, '\\', encoding()) != std::string::npos;

    if (!CFile::open(normalised)) {
        // archive_ stays null after forgetEntry(), so read, seek, tell, size and fileName all
        // defer to CFile.
        entry_.dataSize = CFile::size();
        return false;
    }
    return openArchiveEntry(normalised, hasSeparator);
}

bool CPackFile::openArchiveEntry(const std::string& name, bool hasSeparator) {
    ArchiveState& state = archiveState();
    // The whole lookup holds the archive lock, including every archive it loads from disk, so
    // lookups from other threads wait for it.
    const std::lock_guard lock(state.mutex);
    const int charset = encoding();

    if (!state.rootArchiveName.empty()) {
        const std::string root = state.rootArchiveName;
        if (const ArchivePtr archive =
                loadArchiveLocked(state, root, false, state.rootArchiveCharset)) {
            if (const CPackFileInfo::CEntry* entry = archive->find(name))
                return openEntry(archive, *entry, name);
        } else {
            // Clearing the name turns the root lookup off for later opens until
            // setRootArchiveName() sets a name again.
            state.rootArchiveName.clear();  // not probed again
        }
    }
    // A name without a backslash is looked up only in the root archive; true means not found.
    if (!hasSeparator) return true;
    if (state.missingNames.contains(name)) return true;

    // The whole-character backslashes split the name into prefix (archive) and rest
    // (entry); the last split has the whole name as prefix and the empty rest.
    std::vector<std::size_t> splits;
    // Example: bg\a.png gives the split at 2 and then 8 (the name size), so prefixes bg and
    // bg\a.png with rests a.png and the empty name.
    for (std::size_t at = findFirstChar(name, '\\', charset); at != std::string::npos;
         at = findFirstChar(name, '\\', charset, at + 1))
        splits.push_back(at);
    splits.push_back(name.size());
    auto prefixOf = [&](std::size_t split) { return std::string_view(name).substr(0, split); };
    auto restOf = [&](std::size_t split) {
        return split >= name.size() ? std::string_view() : std::string_view(name).substr(split + 1);
    };

    std::string withSuffix;
    // The first pass only consults the cache, trying each prefix as given and then with
    // kArchiveSuffix appended, shortest prefix first, so archives already loaded are found without
    // touching the disk.
    for (const std::size_t split : splits) {
        const std::string_view prefix = prefixOf(split);
        ArchivePtr archive = findCached(state, prefix);
        if (!archive) {
            withSuffix.assign(prefix);
            withSuffix += kArchiveSuffix;
            archive = findCached(state, withSuffix);
        }
        if (!archive) continue;
        if (const CPackFileInfo::CEntry* entry = archive->find(restOf(split)))
            return openEntry(archive, *entry, name);
    }
    // The second pass loads from disk in the same order, with patches; prefixes that do not load
    // are not remembered, only the full name goes into missingNames below.
    for (const std::size_t split : splits) {
        const std::string_view prefix = prefixOf(split);
        ArchivePtr archive = loadArchiveLocked(state, prefix, false, charset);
        if (!archive) {
            withSuffix.assign(prefix);
            withSuffix += kArchiveSuffix;
            archive = loadArchiveLocked(state, withSuffix, false, charset);
        }
        if (!archive) continue;
        if (const CPackFileInfo::CEntry* entry = archive->find(restOf(split)))
            return openEntry(archive, *entry, name);
    }
    state.missingNames.insert(name);
    return true;
}

bool CPackFile::openEntry(const ArchivePtr& archive, const CPackFileInfo::CEntry& entry,
                          const std::string& name) {
    const CPackFileInfo* holder = archive->holderOf(entry);
    // The holder is kept alive by the archive that lists it; share ownership through it.
    ArchivePtr association = holder == archive.get() ? archive : archive->patches[entry.holder - 1];
    // The archive file is opened once, for the first entry read from it (the caller holds
    // the archive lock), and stays open while the archive is cached or read.
    if (!holder->file) {
        const int descriptor = openDescriptorForRead(holder->name, holder->nameCharset);
        if (descriptor < 0) {
            forgetEntry();
            return true;  // the archive is gone since its index was read
        }
        // Setting the mutable file member is the one change a cached record sees, made under the
        // lock the caller holds.
        holder->file = std::make_shared<const CArchiveFile>(descriptor);
    }
    file_ = holder->file;
    entry_.archiveName = holder->name;
    entry_.dataOffset = static_cast<std::int32_t>(entry.dataOffset);
    entry_.dataSize = static_cast<std::int32_t>(entry.dataSize);
    archive_ = std::move(association);
    entryName_ = name;
    position_ = 0;
    bufferStart_ = 0;
    bufferLength_ = 0;
    markOpenWithoutStream();
    return false;
}

std::uint32_t CPackFile::readEntry(std::uint8_t* dst, std::uint32_t count) {
    std::uint32_t done = 0;
    // The buffer is used first; position_ >= bufferStart_ is checked before the unsigned
    // subtraction, so it cannot wrap.
    if (position_ >= bufferStart_ && position_ - bufferStart_ < bufferLength_) {
        const std::uint32_t n = std::min(count, bufferStart_ + bufferLength_ - position_);
        std::memcpy(dst, buffer_.get() + (position_ - bufferStart_), n);
        done = n;
        position_ += n;
        if (done == count) return done;
    }
    const std::uint32_t rest = count - done;
    // Archive offset of the next unbuffered byte, summed in 64 bits.
    const std::uint64_t at =
        static_cast<std::uint32_t>(entry_.dataOffset) + std::uint64_t{position_};
    // Large remainders bypass the buffer and go straight into dst.
    if (rest >= kEntryBufferSize) {
        const std::uint32_t n = file_->readAt(at, dst + done, rest);
        position_ += n;
        return done + n;
    }
    if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(kEntryBufferSize);
    // Read-ahead stops at the entry's end, never running into the next entry.
    const std::uint32_t left = static_cast<std::uint32_t>(entry_.dataSize) - position_;
    // Example: a 10000-byte entry with bytes 0 to 4095 buffered and position 4090: a 20-byte read
    // takes 6 from the buffer, then refills it from 4096 with min(4096, 5904) = 4096 bytes and
    // copies the other 14.
    bufferStart_ = position_;
    bufferLength_ = file_->readAt(at, buffer_.get(), std::min(kEntryBufferSize, left));
    const std::uint32_t n = std::min(rest, bufferLength_);
    std::memcpy(dst + done, buffer_.get(), n);
    position_ += n;
    return done + n;
}

std::uint32_t CPackFile::read(void* dst, std::uint32_t count) {
    if (!archive_) return CFile::read(dst, count);
    if (!isOpen() || count == 0) return 0;
    const std::uint32_t left = static_cast<std::uint32_t>(entry_.dataSize) - position_;
    count = std::min(count, left);
    if (count == 0) return 0;
    const std::uint32_t start = position_;
    const std::uint32_t n = readEntry(static_cast<std::uint8_t*>(dst), count);
    // Descrambling runs after the copy, on the caller's memory, so buffer_ keeps bytes as stored
    // and switching raw reads never invalidates it; xorWithKey is given the entry position where
    // these bytes start.
    if (archive_->scrambled && !rawRead_)
        xorWithKey(static_cast<std::uint8_t*>(dst), n, archive_->payloadKey, start);
    return n;
}

int CPackFile::seek(std::int32_t offset, int origin) {
    if (!archive_) return CFile::seek(offset, origin);
    if (!isOpen()) return -1;
    const std::int64_t size = entry_.dataSize;
    std::int64_t target;
    switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            target = static_cast<std::int64_t>(position_) + offset;
            // Example: at position 5 of a 10-byte entry, offset -6 returns 0 and leaves the
            // position at 5.
            if (target < 0 || target > size) return 0;  // stays where it is
            break;
        case 2:
            target = size + offset;
            break;
        default:
            return -1;
    }
    if (target < 0 || target > size) return -1;
    position_ = static_cast<std::uint32_t>(target);
    return 0;
}

std::int32_t CPackFile::tell() {
    if (!archive_) return CFile::tell();
    if (!isOpen()) return -1;
    return static_cast<std::int32_t>(position_);
}

std::int32_t CPackFile::size() {
    if (!archive_) return CFile::size();
    if (!isOpen()) return -1;
    return entry_.dataSize;
}

int CPackFile::close() {
    forgetEntry();
    return CFile::close();
}

std::string CPackFile::fileName() const {
    if (archive_) return entryName_;
    return CFile::fileName();
}

std::string CPackFile::archiveName() const {
    return entry_.archiveName;
}

bool CPackFile::listEntries(std::string_view archiveName, std::vector<std::string>& out) {
    ArchiveState& state = archiveState();
    const std::lock_guard lock(state.mutex);
    // Loaded with patches, in this object's encoding rather than the root archive's charset.
    const ArchivePtr archive = loadArchiveLocked(state, archiveName, false, encoding());
    if (!archive) return true;
    out.reserve(out.size() + archive->entries.size());
    for (const auto& [path, entry] : archive->entries)
        out.push_back(path);
    return false;
}

void CPackFile::setRawRead(int raw) {
    // Takes effect on the next read, even in the middle of an entry, since the buffer holds bytes
    // as stored.
    rawRead_ = raw != 0;
}

std::shared_ptr<const CPackFile::CPackFileInfo> CPackFile::loadArchive(std::string_view name,
                                                                       bool nested) {
    ArchiveState& state = archiveState();
    const std::lock_guard lock(state.mutex);
    return loadArchiveLocked(state, name, nested, encoding());
}

std::shared_ptr<const CPackFile::CPackFileInfo> CPackFile::loadArchive(std::string_view name) {
    return loadArchive(name, false);
}

}  // namespace velmira
