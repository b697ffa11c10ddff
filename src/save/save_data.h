#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/memory.h"
#include "save/save_container.h"
#include "save/save_data_host.h"

namespace velmira {

// The engine's save files: game saves (one file per name, "autosave.dat" among them), the
// global file "saveg.dat" (g. variables and the already-read marks) and the system file
// "system.dat" (s. variables), all in the save folder.
//
// Writes are atomic (a temporary file renamed over the old one): a failed write is logged and
// leaves the previous file whole. Reads check everything: a file is read whole, its
// container, its compressed body and every record in it, before any of it reaches the
// engine; a damaged file changes nothing and is reported in the log.
class CSaveData {
public:
    static constexpr const char* kGlobalFile = "saveg.dat";
    static constexpr const char* kSystemFile = "system.dat";
    static constexpr const char* kAutosaveFile = "autosave.dat";
    // The first minimum chunk sizes of the byte buffers each kind is written into.
    static constexpr std::size_t kGameHint = 20480;
    static constexpr std::size_t kGlobalHint = 2048;
    static constexpr std::size_t kSystemHint = 10240;

    // `noSave` (ini.NoSave): nothing is ever written.
    CSaveData(ISaveDataHost& host, bool noSave);

    // Writes the game save `fileName` when it is not empty (with the backlog's pages when
    // `withBacklog`), then the global and system files when `writeSystem` is set or a g.
    // variable changed since they were last written. True when a file that should have been
    // written was not (the reason is logged).
    bool save(bool withBacklog, bool writeSystem, const std::string& fileName);
    // Loads the file `fileName`: "saveg.dat" and "system.dat" must be the global and system
    // files, any other name a game save. `saveSystemFirst` writes the global and system files
    // first. True when nothing was loaded (a missing file silently, a damaged one with a log
    // line); the running game is then untouched. A loaded game's layer tree is shown at once
    // unless `commitDisplay` is false (a transition will show it).
    bool load(const std::string& fileName, bool saveSystemFirst, bool commitDisplay = true);

    // The autosave mode: 0 off, 1 on exit, 2 also at every click wait and stop.
    std::int32_t autosaveMode() const { return autosaveMode_; }
    void setAutosaveMode(std::int32_t mode) { autosaveMode_ = mode; }
    bool noSave() const { return noSave_; }
    // The format version of the last file loaded (0 before any).
    std::int32_t loadedVersion() const { return loadedVersion_; }
    std::size_t gameHint() const { return gameHint_; }
    std::size_t globalHint() const { return globalHint_; }
    std::size_t systemHint() const { return systemHint_; }
    // The deflate level of the files written (0-9).
    void setCompressionLevel(int level) { level_ = level; }

    // The bodies the files hold, without the container (tests, benchmarks).
    CMemory gameBody(bool withBacklog);
    CMemory globalBody();
    CMemory systemBody();
    // Applies a file's bytes as load() does after reading it; true (and a reason in `error`)
    // when the bytes were refused and nothing changed.
    bool loadBytes(std::string_view bytes, char expectedKind, std::string& error,
                   bool commitDisplay = true);

private:
    bool writeFile(const std::string& name, char kind, const CMemory& body, std::size_t& hint);
    bool loadGame(const CSaveContainer& file, std::string& error, bool commitDisplay);
    bool loadGlobal(const CSaveContainer& file, std::string& error);
    bool loadSystem(const CSaveContainer& file, std::string& error);
    void log(int level, const std::string& text);

    ISaveDataHost& host_;
    bool noSave_ = false;
    std::int32_t autosaveMode_ = 0;
    std::int32_t loadedVersion_ = 0;
    std::size_t gameHint_ = kGameHint;
    std::size_t globalHint_ = kGlobalHint;
    std::size_t systemHint_ = kSystemHint;
    int level_ = save_container::kDefaultLevel;
};

}  // namespace velmira
