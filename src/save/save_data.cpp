/*
 * Gathers and writes the engine's three kinds of save file and reads them back. Saving serializes
 * a body for each kind into a CMemory, wraps it with encodeSaveContainer and writes it with
 * writeSaveFile. Each kind's size hint grows to cover the largest body seen and is handed to the
 * next serializer of that kind. Loading reads the file under a size cap, decodes the container and
 * checks that its kind matches the one the name implies. It then parses every record into local
 * objects before the host changes, and a second serializer pass feeds the variables in. Failures
 * are logged and returned as true.
 */
#include "save/save_data.h"

#include <map>
#include <set>

#include "engine/layer_history.h"
#include "engine/tag_log.h"
#include "fs/game_folders.h"
#include "save/game_save.h"
#include "save/save_files.h"
#include "save/serializer.h"
#include "value/velmira_variables.h"

namespace velmira {

namespace {

using namespace save_container;

// A file larger than this is not a save: the largest body, deflated, with room to spare.
constexpr std::size_t kMaxFileSize = kMaxBodySize + kMaxBodySize / 8 + 64;

// Field 1 of the global file: the already-read marks.
void writeMarks(CSerializer& s, const CAlreadyReadMarks& marks) {
    // Sorted by file name, so the same marks always make the same bytes.
    std::map<std::string, const std::set<std::int32_t>*> sorted;
    // Copying pointers into a std::map gives file-name order without copying the index sets, since
    // the unordered source has no stable order.
    for (const auto& [file, indices] : marks)
        sorted.emplace(file, &indices);
    // Field 1 holds the entry count, and each entry's name and index set follow under field 0.
    s.writeUInt(1, static_cast<std::uint32_t>(sorted.size()));
    for (const auto& [file, indices] : sorted) {
        s.writeString(0, file);
        s.writeIntSet(0, *indices);
    }
}

// Returns false when the count cannot be read and when an entry is damaged. Only the second case
// calls setFailed here, which loadGlobal then sees as damage.
bool readMarks(CSerializer& s, CAlreadyReadMarks& marks) {
    std::uint32_t count = 0;
    if (!s.readCount(1, count, 8)) return false;
    // The marks are built in a local, so a failure midway leaves `marks` unchanged.
    CAlreadyReadMarks result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string file;
        std::set<std::int32_t> indices;
        if (!s.getString(file) || !s.readIntSet(0, indices)) {
            s.setFailed();
            return false;
        }
        // If a file name repeats, the later set wins.
        result[file] = std::move(indices);
    }
    marks = std::move(result);
    return true;
}

// Any name other than the two reserved ones is a game save; for example, "autosave.dat" gives
// kGameKind.
char kindForName(const std::string& name) {
    if (name == CSaveData::kGlobalFile) return kGlobalKind;
    if (name == CSaveData::kSystemFile) return kSystemKind;
    return kGameKind;
}

// decodeSaveContainer admits only three kinds, so the default arm stands for kGameKind.
const char* kindText(char kind) {
    switch (kind) {
        case kGlobalKind:
            return "a global file";
        case kSystemKind:
            return "a system file";
        default:
            return "a game save";
    }
}

// Doubles `hint` until it is at least `size`.
void grow(std::size_t& hint, std::size_t size) {
    // A zero hint starts at 1 so that doubling makes progress. For example, hint 20480 and a
    // 50000-byte body give 40960 and then 81920.
    if (hint == 0) hint = 1;
    while (hint < size)
        hint *= 2;
}

}  // namespace

// Temporaries left by writers that no longer run are removed at startup, except when saving is
// disabled.
CSaveData::CSaveData(ISaveDataHost& host, bool noSave) : host_(host), noSave_(noSave) {
    if (!noSave_) removeStaleTemporaries(systemSaveFolder());
}

void CSaveData::log(int level, const std::string& text) {
    host_.tagLog().log(level, text);
}

CMemory CSaveData::gameBody(bool withBacklog) {
    CGameSaveRecord record;
    record.capture(host_, autosaveMode_, withBacklog);
    // The game hint sizes the serializer's buffer, and writeFile grows the hint after each write.
    CSerializer serializer(false, gameHint_);
    record.write(serializer, host_);
    return serializer.finish();
}

CMemory CSaveData::globalBody() {
    CSerializer serializer(false, globalHint_);
    writeMarks(serializer, host_.alreadyRead());
    // g. variables go under field 2 and s. variables under field 1, matching the fields loadGlobal
    // and loadSystem read back.
    host_.variables().serializeNameSpace(serializer, 2, "g.");
    return serializer.finish();
}

CMemory CSaveData::systemBody() {
    CSerializer serializer(false, systemHint_);
    host_.variables().serializeNameSpace(serializer, 1, "s.");
    return serializer.finish();
}

// True on failure. The hint grows before the path is checked, so it grows even when nothing is
// written.
bool CSaveData::writeFile(const std::string& name, char kind, const CMemory& body,
                          std::size_t& hint) {
    grow(hint, body.size());
    const std::optional<std::string> path = saveFilePath(systemSaveFolder(), name);
    if (!path) {
        log(1, "Save data: \"" + name +
                   "\" is not a name inside the save folder; nothing was written.");
        return true;
    }
    // level_ comes from setCompressionLevel, and the encoder turns out-of-range levels into zlib's
    // default.
    const std::string bytes = encodeSaveContainer(kind, body, level_);
    if (bytes.empty()) {
        log(1, "Save data: \"" + name + "\" could not be compressed; nothing was written.");
        return true;
    }
    if (writeSaveFile(*path, bytes)) {
        log(1, "Save data: \"" + name +
                   "\" could not be written; the previous file, if any, is kept as it was.");
        return true;
    }
    return false;
}

// With noSave set, nothing is written and success is reported. Otherwise `failed` accumulates, so
// a refused game name still lets the global and system files be written.
bool CSaveData::save(bool withBacklog, bool writeSystem, const std::string& fileName) {
    if (noSave_) return false;
    bool failed = false;
    if (!fileName.empty()) {
        // The name is checked before the game is gathered, so a refused name costs nothing.
        if (fileName == kGlobalFile || fileName == kSystemFile) {
            log(1, "Save data: \"" + fileName +
                       "\" is kept for the system; a game cannot be saved under it.");
            failed = true;
        } else if (!saveFilePath(systemSaveFolder(), fileName)) {
            log(1, "Save data: \"" + fileName +
                       "\" is not a name inside the save folder; nothing was written.");
            failed = true;
        } else {
            // The onSave hook runs before the body is gathered, so whatever the hook changes is in
            // the save.
            host_.callLuaSaveHook(false, fileName);
            failed |= writeFile(fileName, kGameKind, gameBody(withBacklog), gameHint_);
        }
    }
    CVelmiraVariables& variables = host_.variables();
    if (writeSystem || variables.changedGlobal()) {
        // The flag is cleared only once the global file is really on the disk: a write that
        // failed is tried again by the next save.
        if (!writeFile(kGlobalFile, kGlobalKind, globalBody(), globalHint_))
            variables.setChangedGlobal(false);
        else
            failed = true;
        // The system file is written whenever the global one is, whatever the global write's
        // outcome.
        failed |= writeFile(kSystemFile, kSystemKind, systemBody(), systemHint_);
    }
    return failed;
}

bool CSaveData::load(const std::string& fileName, bool saveSystemFirst, bool commitDisplay) {
    // The result of this save is ignored here because save logs its own failures.
    if (saveSystemFirst) save(false, true, "");
    const std::optional<std::string> path = saveFilePath(systemSaveFolder(), fileName);
    if (!path) {
        log(1, "Save data: \"" + fileName +
                   "\" is not a name inside the save folder; nothing was loaded.");
        return true;
    }
    std::string bytes;
    // kMaxFileSize caps the read before any buffer is allocated.
    switch (readSaveFile(*path, bytes, kMaxFileSize)) {
        case SaveFileRead::kRead:
            break;
        case SaveFileRead::kMissing:
            // The global and system files are missing until the first save: no message.
            if (kindForName(fileName) == kGameKind)
                log(2, "Save data: \"" + fileName + "\" does not exist; nothing was loaded.");
            return true;
        case SaveFileRead::kUnreadable:
            log(1, "Save data: \"" + fileName + "\" cannot be read; nothing was loaded.");
            return true;
        case SaveFileRead::kTooLarge:
            log(1,
                "Save data: \"" + fileName + "\" is too large to be a save; nothing was loaded.");
            return true;
    }
    std::string error;
    // The expected kind comes from the name, so "system.dat" holding a game save is refused.
    if (loadBytes(bytes, kindForName(fileName), error, commitDisplay)) {
        log(1, "Save data: \"" + fileName + "\" was not loaded: " + error +
                   ". The game goes on unchanged.");
        return true;
    }
    // The onLoad hook runs only for game saves and only after a successful load.
    if (kindForName(fileName) == kGameKind) host_.callLuaSaveHook(true, fileName);
    return false;
}

bool CSaveData::loadBytes(std::string_view bytes, char expectedKind, std::string& error,
                          bool commitDisplay) {
    CSaveContainer file;
    if (decodeSaveContainer(bytes, file, error)) return true;
    // For example, a game save copied to "saveg.dat" is refused with "the file is a game save, not
    // a global file".
    if (file.kind != expectedKind) {
        error =
            std::string("the file is ") + kindText(file.kind) + ", not " + kindText(expectedKind);
        return true;
    }
    // Starting at true makes an unmatched kind count as failure.
    bool failed = true;
    switch (file.kind) {
        case kGameKind:
            failed = loadGame(file, error, commitDisplay);
            break;
        case kGlobalKind:
            failed = loadGlobal(file, error);
            break;
        case kSystemKind:
            failed = loadSystem(file, error);
            break;
        default:
            break;
    }
    // loadedVersion_ changes only when a load succeeds.
    if (!failed) loadedVersion_ = file.version;
    return failed;
}

bool CSaveData::loadGame(const CSaveContainer& file, std::string& error, bool commitDisplay) {
    // The container accepts version 1000, but game saves of that version are refused here; global
    // and system files of version 1000 still load.
    if (file.version == kOldestVersion) {
        error = "game saves of format version 1000 are not supported";
        return true;
    }
    CGameSaveRecord record;
    {
        // The reader is scoped so every record is parsed before the engine is touched, and a
        // damaged record returns with nothing changed.
        CSerializer reader(file.body, file.readMode);
        if (!record.read(reader, host_)) {
            error = "its records are damaged";
            return true;
        }
    }
    // Everything read: now the engine changes.
    if (file.version <= 1002) {
        // Up to version 1002, the layer history passes through CLayerHistory::fixOldColorMultiply
        // and is copied back into the record before apply.
        CLayerHistory history;
        for (auto& [path, records] : record.layerHistory)
            history.set(path, records);
        history.fixOldColorMultiply();
        record.layerHistory.clear();
        for (const auto& [path, records] : history.entries())
            record.layerHistory[path] = records;
    }
    // A fresh serializer starts again at the beginning of the body, because the first reader has
    // already been consumed.
    CSerializer again(file.body, file.readMode);
    CGameSaveRecord::readLiveVariables(again, host_);
    // The autosave mode is taken from the record before the record is applied.
    autosaveMode_ = record.autosaveMode;
    record.apply(host_, commitDisplay);
    return false;
}

bool CSaveData::loadGlobal(const CSaveContainer& file, std::string& error) {
    CAlreadyReadMarks marks;
    bool hasMarks = false;
    {
        // This first pass only validates: the globals are read into a throwaway map so damage in
        // field 2 is found before any variable changes.
        CSerializer reader(file.body, file.readMode);
        hasMarks = readMarks(reader, marks);
        std::map<std::string, std::string> globals;
        reader.readStringMap(2, globals);
        if (reader.failed()) {
            error = "its records are damaged";
            return true;
        }
    }
    // The marks are replaced only when field 1 was read. A damaged entry already failed the reader
    // above, so it never reaches this point.
    if (hasMarks) host_.alreadyRead() = std::move(marks);
    CSerializer again(file.body, file.readMode);
    host_.variables().deserializeNameSpace(again, 2);
    return false;
}

bool CSaveData::loadSystem(const CSaveContainer& file, std::string& error) {
    {
        // Field 1 is validated into a throwaway map the same way before the real deserialization
        // pass.
        CSerializer reader(file.body, file.readMode);
        std::map<std::string, std::string> systems;
        reader.readStringMap(1, systems);
        if (reader.failed()) {
            error = "its records are damaged";
            return true;
        }
    }
    CSerializer again(file.body, file.readMode);
    host_.variables().deserializeNameSpace(again, 1);
    return false;
}

}  // namespace velmira
