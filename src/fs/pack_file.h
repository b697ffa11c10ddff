#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/charset.h"
#include "fs/archive_format.h"
#include "fs/file.h"
#include "save/serializable.h"

namespace velmira {

// A file object that reads plain files and entries of `.pfs` pack archives. Names are
// normalised to backslash separators and looked up in this order: the plain file; the root
// archive; archives named after a leading part of the path that are already loaded (for
// bg\a.png: bg or bg.pfs holding a.png, then bg\a.png or bg\a.png.pfs holding the empty
// name); the same archives loaded from disk. An archive's numbered patches (NAME.000 to
// NAME.999) replace its entries, a higher number winning. A plain file always wins over an
// archive entry of the same name; entry names are case-sensitive.
//
// An open entry reads straight from the archive file, in entry coordinates: positions run
// from 0 to the entry size and never leave the entry. The archive file is opened once, when
// the first of its entries is opened, and shared by every object reading its entries; each
// object reads at its own position (and through its own small buffer), so entries of one
// archive can be read from several threads at once.
class CPackFile : public CFile {
public:
    // Where the bytes of the open file lie. For a plain file: no archive name, offset 0,
    // and the file's length. In an archive index it is the record of one entry (archive
    // name, data offset, data size); the name is ignored when read, since an entry always
    // belongs to the archive whose index holds it.
    struct CFileInfo : ISerializable {
        std::string archiveName;
        std::int32_t dataOffset = 0;
        std::int32_t dataSize = 0;

        // Fields 1, 2, 3: name, offset, size.
        void serialize(CSerializer& serializer) const override;
        // Reads name, offset and size in that order from the record's position; values
        // that cannot be read keep their defaults.
        void deserialize(CSerializer& serializer) override;
    };

    // An open archive file, shared by the archive record and the objects reading its
    // entries; closed with its last holder.
    class CArchiveFile {
    public:
        explicit CArchiveFile(int descriptor) : descriptor_(descriptor) {}
        ~CArchiveFile();
        CArchiveFile(const CArchiveFile&) = delete;
        CArchiveFile& operator=(const CArchiveFile&) = delete;
        // Copies up to `count` bytes at `offset` of the file; fewer only at its end or on
        // an error.
        std::uint32_t readAt(std::uint64_t offset, void* dst, std::uint32_t count) const;

    private:
        int descriptor_;
    };

    // One loaded archive, with its patches applied. Never changed once it is cached, so
    // readers need no lock; only its open file is set, once, under the archive lock.
    struct CPackFileInfo {
        struct CEntry {
            std::uint32_t dataOffset = 0;
            std::uint32_t dataSize = 0;
            // The archive holding the bytes: 0 this one, k the patch patches[k-1].
            std::uint32_t holder = 0;
        };
        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view s) const noexcept {
                return std::hash<std::string_view>{}(s);
            }
        };
        using EntryMap = std::unordered_map<std::string, CEntry, Hash, std::equal_to<>>;

        std::string name;  // the name the archive was loaded under
        // The charset `name` is in: the root archive is a system path (UTF-8) whatever the
        // game's charset; other archives are named by game data.
        int nameCharset = kCharsetUtf8;
        EntryMap entries;
        bool scrambled = false;
        CArchiveKey payloadKey{};
        std::vector<std::shared_ptr<const CPackFileInfo>> patches;
        // The archive file, opened for the first entry read from it; guarded by the
        // archive lock.
        mutable std::shared_ptr<const CArchiveFile> file;

        const CEntry* find(std::string_view path) const;
        // The archive that holds the bytes of `entry`.
        const CPackFileInfo* holderOf(const CEntry& entry) const;
    };

    CPackFile() = default;
    ~CPackFile() override;

    std::shared_ptr<CFile> clone(bool copyState) override;
    // Opens `name` (every '/' turned into a backslash) through the lookup above; false on
    // success. fileName() is then the normalised name, size() the entry size, position 0.
    // Fails when the archive holding the entry cannot be opened (its first entry opened
    // after the file went away).
    bool open(std::string_view name) override;
    // At most the bytes left in the entry; a scrambled entry comes out plain unless raw
    // reads are on.
    std::uint32_t read(void* dst, std::uint32_t count) override;
    // Entry coordinates. Origin 0 from the entry start, 2 from its end: a target outside the
    // entry fails (-1) without moving. Origin 1 moves only when the target stays inside the
    // entry, else returns 0 without moving. Any other origin fails without moving. -1 when
    // closed.
    int seek(std::int32_t offset, int origin) override;
    std::int32_t tell() override;
    std::int32_t size() override;
    int close() override;
    std::string fileName() const override;

    // The name of the archive holding the open entry; empty for a plain file.
    virtual std::string archiveName() const;
    // Loads `archive` (with its patches) and appends every entry path to `out`, in no
    // particular order; false on success, true when the archive does not load.
    virtual bool listEntries(std::string_view archive, std::vector<std::string>& out);
    // Nonzero: entries of scrambled archives are read as stored.
    virtual void setRawRead(int raw);
    // The archive loaded under `name`, from the cache or from disk (with its patches unless
    // `nested`); nullptr when it does not load. Takes the archive lock.
    virtual std::shared_ptr<const CPackFileInfo> loadArchive(std::string_view name, bool nested);
    virtual std::shared_ptr<const CPackFileInfo> loadArchive(std::string_view name);

    const CFileInfo& currentEntry() const { return entry_; }
    // The archive holding the open entry; nullptr for a plain file or when closed.
    const std::shared_ptr<const CPackFileInfo>& archive() const { return archive_; }

protected:
    void moveStateTo(CPackFile& target);

private:
    bool openArchiveEntry(const std::string& normalisedName, bool hasSeparator);
    bool openEntry(const std::shared_ptr<const CPackFileInfo>& archive,
                   const CPackFileInfo::CEntry& entry, const std::string& name);
    std::uint32_t readEntry(std::uint8_t* dst, std::uint32_t count);
    void forgetEntry();

    CFileInfo entry_;
    std::shared_ptr<const CPackFileInfo> archive_;  // set while an archive entry is open
    std::shared_ptr<const CArchiveFile> file_;      // the file holding the open entry
    std::string entryName_;                         // the requested name of the open entry
    std::uint32_t position_ = 0;                    // entry position of the next read
    // Bytes of the entry as stored (before descrambling), read ahead for small reads.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t bufferStart_ = 0;   // entry position of buffer_[0]
    std::uint32_t bufferLength_ = 0;  // valid bytes in buffer_
    bool rawRead_ = false;
};

// The process-wide archive state, guarded by one lock. The root archive name is "root.pfs"
// until start-up names the chosen root archive (setPackPath does so). The name is opened in
// its own charset, a system path (UTF-8) unless told otherwise, and so are its numbered
// patches, whatever the encoding of the file object looking an entry up.
std::string rootArchiveName();
void setRootArchiveName(std::string_view name, int charset = kCharsetUtf8);
// Forgets every cached archive (its file closes once no open entry reads it any more),
// every name known to be missing and the cached directory listings.
void clearArchiveCache();

}  // namespace velmira
