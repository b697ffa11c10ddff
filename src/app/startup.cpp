#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/charset.h"
#include "fs/file.h"
#include "fs/fs_utils.h"
#include "fs/game_folders.h"
#include "fs/pack_path.h"
#include "fs/velmira_pack_file.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/system_folders.h"
#include "platform/system_path.h"
#include "platform/text_codec.h"
#include "script/ini.h"
#include "script/scenario_loader.h"
#include "value/dynamic_variables.h"

namespace velmira {

namespace {

// Second root archive candidate, looked for in the game folder.
constexpr const char* kBuiltInPackName = "root.pfs";

bool isDirectory(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string absolutePath(const std::string& p) {
    if (char* real = ::realpath(p.c_str(), nullptr)) {
        std::string r(real);
        std::free(real);
        return r;
    }
    return p;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// `path` is a system path (UTF-8), whatever the game's charset.
bool canOpenPlainFile(const std::string& path) {
    CFile f;
    f.setEncoding(kCharsetUtf8);
    return !f.open(path);
}

// The game's view of UTF-8 text from the system (a path, a command-line argument): the text
// in the process charset, each character it has no form for as '?'. The engine itself keeps
// using system paths as they are.
std::string gameView(const std::string& utf8) {
    if (processCharset() == kCharsetUtf8) return utf8;
    return textCodec().convertLossy(utf8, Encoding::Utf8, encodingOfCharset(processCharset()));
}

// A name from game data (in the process charset) as a UTF-8 system path with '/'
// separators; bytes that are not valid in the charset become '?'.
std::string systemPathOf(const std::string& name) {
    if (auto path = toSystemPath(name, processCharset())) return *path;
    return charsetToUtf8Lossy(replaceChar(name, '\\', '/', processCharset()), processCharset());
}

std::string toUtf8ForPeople(const std::string& s) {
    return charsetToUtf8Lossy(s, processCharset());
}

// The pack named by the boot-failure text (GameLocation::reportedPack), set by start-up.
std::string& reportedPackPath() {
    static std::string path;
    return path;
}

// The `system.ini` keys in the order they are read, with their defaults.
enum class KeyType { Int, Bool, String };
struct IniKey {
    const char* file;
    const char* name;
    KeyType type;
    std::int32_t intDefault;
    const char* stringDefault;
};
constexpr IniKey kIniKeys[] = {
    {"WIDTH", "ini.Width", KeyType::Int, 800, nullptr},
    {"HEIGHT", "ini.Height", KeyType::Int, 600, nullptr},
    {"SIDECUT", "ini.SideCut", KeyType::Bool, 0, nullptr},
    {"SIDE_PICTURE", "ini.SidePicture", KeyType::String, 0, ""},
    {"SURFACE_CACHE_SIZE", "ini.SurfaceCacheSize", KeyType::Int, 0, nullptr},
    {"FONT_CACHE_SIZE", "ini.FontCacheSize", KeyType::Int, 0, nullptr},
    {"POWER_SAVING", "ini.PowerSaving", KeyType::Int, 0, nullptr},
    {"BOOT", "ini.Boot", KeyType::String, 0, "main.iet"},
    {"CHARSET", "ini.Charset", KeyType::String, 0, "SHIFT_JIS"},
    {"NO_SAVE", "ini.NoSave", KeyType::Bool, 0, nullptr},
    {"DEBUG_MODE", "ini.DebugMode", KeyType::Int, 0, nullptr},
    {"DEBUG_LEVEL", "ini.DebugLevel", KeyType::Int, 0, nullptr},
    {"SCREEN_SAVER", "ini.ScreenSaver", KeyType::Bool, 0, nullptr},
    {"SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle", KeyType::String, 0, ""},
    {"SAVEPATH", "ini.SavePath", KeyType::String, 0, ""},
    {"SAVEPATH_CSIDL", "ini.SavePathCSIDL", KeyType::Int, -1, nullptr},
    {"FRAMELESS", "ini.Frameless", KeyType::Bool, 0, nullptr},
    {"RESIZABLE", "ini.Resizable", KeyType::Bool, 0, nullptr},
    {"FIXED_ASPECT_RATIO", "ini.FixedAspectRatio", KeyType::Bool, 0, nullptr},
    {"FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender", KeyType::Bool, 0, nullptr},
    {"PREVENT_MULTIPLE_PROCESS", "ini.PreventMultipleProcess", KeyType::String, 0, ""},
};

void readSystemIni() {
    auto& vars = CDynamicVariables::instance();
    for (const auto& k : kIniKeys) {
        // FONT_CACHE_SIZE has no stored default; it is read with 0 below.
        if (std::string_view(k.file) == "FONT_CACHE_SIZE") continue;
        switch (k.type) {
            case KeyType::Int:
                vars.set(k.name, k.intDefault);
                break;
            case KeyType::Bool:
                vars.set(k.name, k.intDefault != 0);
                break;
            case KeyType::String:
                vars.set(k.name, std::string(k.stringDefault));
                break;
        }
    }

    const auto text = readWholeFile("system.ini");
    if (!text) return;  // no system.ini: the defaults stand
    CIni ini;
    if (looksLikeUtf8(*text)) ini.charsetMode = kCharsetUtf8;
    ini.read(*text);

    const std::string section = "WINDOWS";
    for (const auto& k : kIniKeys) {
        switch (k.type) {
            case KeyType::Int:
                vars.set(k.name, ini.getInt(section, k.file, vars.getInt(k.name, 0)));
                break;
            case KeyType::Bool:
                vars.set(k.name, ini.getBool(section, k.file, vars.getBool(k.name)));
                break;
            case KeyType::String:
                vars.set(k.name, ini.getString(section, k.file, vars.getString(k.name)));
                break;
        }
    }
}

}  // namespace

bool locateGame(const std::string& executablePath, const std::string* game, GameLocation& out,
                std::string& error) {
    if (game) {
        const std::string path = absolutePath(*game);
        if (isDirectory(path)) {
            out.folder = path;
            const std::string candidate = path + "/" + kBuiltInPackName;
            out.packPath = canOpenPlainFile(candidate) ? candidate : executablePath;
            out.reportedPack = candidate;
            out.name = baseName(path);
        } else if (isRegularFile(path)) {
            out.folder = folderOf(path);
            out.packPath = path;
            out.reportedPack = path;
            out.name = baseName(withoutExtension(path));
        } else {
            error = "no game folder or .pfs file at '" + *game + "'";
            return true;
        }
    } else {
        out.folder = folderOf(executablePath);
        out.name = baseName(withoutExtension(executablePath));
        const std::string first = withoutExtension(executablePath) + ".pfs";
        const std::string second = out.folder + "/" + kBuiltInPackName;
        if (canOpenPlainFile(first)) {
            out.packPath = first;
        } else if (canOpenPlainFile(second)) {
            out.packPath = second;
        } else {
            out.packPath = executablePath;
        }
        out.reportedPack = out.packPath == executablePath ? second : out.packPath;
    }
    if (out.name.empty() || out.name == "." || out.name == "..") out.name = "game";
    return false;
}

std::string chooseSaveFolder(const GameLocation& game, const std::string& savePath, int csidl,
                             ISystemFolders& folders) {
    // The game folder may be read-only (an installed game): its saves then go to the
    // game's own folder under the user's data folder.
    const auto defaultBase = [&]() -> std::string {
        const std::string userData = folders.userDataFolder();
        if (folders.isWritableDirectory(game.folder) || userData.empty()) return game.folder;
        return userData + "/velmira/" + game.name;
    };
    std::string base;
    if (savePath.empty() || csidl < 0) {
        base = defaultBase();
    } else if (auto special = folders.specialFolder(csidl)) {
        base = *special;
    } else {
        // A special folder that cannot be found must not put the saves at the root of the
        // file system.
        base = defaultBase();
    }
    if (savePath.empty()) return base;
    return base + "/" + systemPathOf(savePath);
}

std::string bootFailureText() {
    auto& vars = CDynamicVariables::instance();
    // Without a root archive the pack path stays the executable's path for the archive
    // lookup; the text names the archive that was looked for instead.
    const std::string reported = reportedPackPath();
    const std::string pack = reported.empty() ? packPath() : reported;
    std::string text = "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: ";
    text += pack;
    text += canOpenPlainFile(pack) ? " <OK>" : " <NG>";
    text += "\nパッチファイル状況: ";
    for (int i = 0; i < 1000; ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", i);
        if (canOpenPlainFile(pack + suffix)) text += std::to_string(i) + " ";
    }
    // The folders as the system names them; the published variables are only the game's
    // view of them.
    text += "\nホームディレクトリ: " + systemGameFolder();
    text += "\nセーブディレクトリ: " + systemSaveFolder();
    text += "\n起動スクリプトパス: " + toUtf8ForPeople(vars.getString("ini.Boot")) + "\n";
    return text;
}

StartupResult startUp(const LauncherOptions& options, StartupServices& services) {
    StartupResult result;
    auto& vars = CDynamicVariables::instance();
    setProcessCharset(kCharsetUtf8);  // paths are computed in UTF-8

    vars.set("ApplicationArguments",
             parseApplicationArguments(joinCommandLine(options.gameArguments)));

    const std::string exePath = services.folders->executablePath();
    GameLocation game;
    if (locateGame(exePath, options.game ? &*options.game : nullptr, game, result.error)) {
        result.outcome = StartupOutcome::BadGamePath;
        return result;
    }
    // Relative game file names resolve against the game folder from here on.
    if (::chdir(game.folder.c_str()) != 0) {
        result.outcome = StartupOutcome::BadGamePath;
        result.error = "cannot enter the game folder '" + game.folder + "'";
        return result;
    }
    setPackPath(game.packPath);
    reportedPackPath() = game.reportedPack;

    readSystemIni();
    setProcessCharset(charsetOfSetting(vars.getString("ini.Charset")));
    // The command line arrives in UTF-8; the game reads its arguments in its own charset.
    if (processCharset() != kCharsetUtf8) {
        std::map<std::string, std::string> converted;
        for (const auto& [key, value] : vars.getMap("ApplicationArguments"))
            converted[gameView(key)] = gameView(value);
        vars.set("ApplicationArguments", std::move(converted));
    }

    const std::string instanceName = vars.getString("ini.PreventMultipleProcess");
    if (!instanceName.empty()) {
        if (!services.instanceLock)
            services.instanceLock = createFileInstanceLock(services.folders->runtimeFolder());
        if (services.instanceLock->acquire(instanceName) == IInstanceLock::Result::AlreadyRunning) {
            result.outcome = StartupOutcome::QuietExit;
            return result;
        }
    }

    vars.set("ApplicationPath", gameView(exePath));
    vars.set("GameDataPath", gameView(game.folder));
    const std::string saveFolder =
        chooseSaveFolder(game, vars.getString("ini.SavePath"), vars.getInt("ini.SavePathCSIDL", -1),
                         *services.folders);
    const bool mustCreate = !vars.getBool("ini.NoSave") &&
                            (!vars.getString("ini.SavePath").empty() || saveFolder != game.folder);
    if (mustCreate) {
        // Every missing folder on the way is created; files already there are never
        // touched. Failure is reported later by whatever tries to save.
        std::error_code ignored;
        std::filesystem::create_directories(saveFolder, ignored);
    }
    vars.set("SaveDataPath", gameView(saveFolder));
    setSystemGameFolders(game.folder, saveFolder);
    result.published = true;

    if (vars.getBool("ini.ScreenSaver")) {
        const auto args = vars.getMap("ApplicationArguments");
        if (args.count("p") || args.count("P")) {
            result.outcome = StartupOutcome::QuietExit;
            return result;
        }
        if (!args.count("s") && !args.count("S")) {
            services.messageBox->show("", toUtf8ForPeople(vars.getString("ini.ScreenSaverTitle")),
                                      MessageIcon::None);
            result.outcome = StartupOutcome::QuietExit;
            return result;
        }
    }

    // The same lookup the engine's start makes, so that what starts here also loads there.
    const std::string boot = CScenarioLoader::bootScenarioName(vars.getString("ini.Boot"));
    if (!CScenarioLoader::scenarioFileExists(boot)) {
        services.messageBox->show("起動エラー", bootFailureText(), MessageIcon::Error);
        result.outcome = StartupOutcome::BootFailed;
    }
    return result;
}

}  // namespace velmira
