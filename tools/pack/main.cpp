// velmira-pack: builds, lists, extracts and checks `.pfs` pack archives.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/charset.h"
#include "fs/archive_builder.h"
#include "fs/archive_reader.h"
#include "platform/text_codec.h"

namespace {

using namespace velmira;

// Printed by -h and --help, and every usage error points to it. The exit statuses it lists are
// those returned by usage (2) and by the run functions (1).
constexpr const char* kHelp = R"(Usage: velmira-pack COMMAND [OPTIONS] ARGUMENTS

Creates, lists, extracts and verifies the .pfs pack archives of a game.

Commands:
  create FOLDER ARCHIVE      Pack every file below FOLDER into ARCHIVE. Entry paths are
                             the paths relative to FOLDER with backslash separators.
  list ARCHIVE               Print each entry: size, offset and path.
  extract ARCHIVE [ENTRY...] Write the named entries (all when none are named) below the
                             output folder. Scrambled entries come out plain.
  verify ARCHIVE             Check the header and index, that every entry lies inside the
                             file, that no path appears twice and that every entry reads.

Options:
  --format N        Archive version to create, 0 to 9 (default 9). Versions 3, 5, 7, 9
                    scramble the index with the index key; 4, 5, 8, 9 scramble entry data
                    with a key derived from the index; 0 limits paths to 259 bytes.
  --key HEX         The 20-byte index key as 40 hexadecimal digits (default: the
                    engine's built-in key, or VELMIRA_PACK_KEY when it is set). Must
                    match the engine's key for versions 3, 5, 7 and 9.
  --charset NAME    Charset of the entry paths inside the archive: "utf8" (default,
                    names as they are) or "sjis" (names converted to Shift_JIS on create,
                    and back to UTF-8 on list and extract).
  -o, --output DIR  Folder that extract writes to (default: the current folder).
  --no-progress     No progress bar (it is shown on stderr only when stderr is a
                    terminal).
  -h, --help        Show this help.

Exit status: 0 on success, 1 when the command failed or verify found problems, 2 on
a usage error.
)";

// Settings that main collects from argv before any command runs, so options may come before or
// after the command and its arguments.
struct Options {
    std::string command;
    std::vector<std::string> args;
    int format = 9;
    // The index key used when no --key is given; a parsed --key replaces it whole.
    CArchiveKey key = packIndexKey();
    // Unchanged stores and shows entry paths as given. ShiftJis converts them on the way into the
    // archive and back to UTF-8 on the way out.
    ArchiveNameCharset charset = ArchiveNameCharset::Unchanged;
    std::string output = ".";
    bool progress = true;
};

// Writes the message and a hint to stderr and returns exit status 2, so callers end with return
// usage(...).
int usage(const std::string& message) {
    std::cerr << "velmira-pack: " << message << "\nTry 'velmira-pack --help'.\n";
    return 2;
}

// A one-line progress bar on stderr, redrawn when the shown percentage changes.
class ProgressBar {
public:
    // The bar is drawn only when it is wanted and stderr is a terminal, so a redirected stderr
    // never gets carriage-return redraws.
    explicit ProgressBar(bool enabled) : enabled_(enabled && ::isatty(STDERR_FILENO)) {}
    // Ends the bar's line only if something was drawn. Callers scope the bar in a block, so this
    // newline comes before any error message they then print.
    ~ProgressBar() {
        if (drawn_) std::fputc('\n', stderr);
    }
    // Without a bar this returns a default-constructed callback. The lambda captures this, so the
    // bar must outlive every call the archive code makes through it.
    ArchiveProgress callback() {
        if (!enabled_) return {};
        return [this](std::uint64_t done, std::uint64_t total) { draw(done, total); };
    }

private:
    // Redraws only when the whole percentage changes; last_ starts at -1, so the first call always
    // draws. An empty total counts as done, which avoids a division by zero. Example: 3 MiB done
    // of 8 gives 37%, then 37 × 40 / 100 = 14 hashes and 26 dots. The leading carriage return
    // overwrites the previous bar.
    void draw(std::uint64_t done, std::uint64_t total) {
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (percent == last_) return;
        last_ = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%% %.1f/%.1f MiB", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '.').c_str(), percent,
                     static_cast<double>(done) / 1048576.0, static_cast<double>(total) / 1048576.0);
        std::fflush(stderr);
        drawn_ = true;
    }
    bool enabled_;
    bool drawn_ = false;
    int last_ = -1;
};

// Paths stored in Shift_JIS are turned into UTF-8 for printing; the lossy conversion keeps one bad
// name from stopping a listing.
std::string shown(const std::string& path, ArchiveNameCharset charset) {
    if (charset == ArchiveNameCharset::ShiftJis) return charsetToUtf8Lossy(path, kCharsetShiftJis);
    return path;
}

// Opens args[0], which each caller has already checked exists. Returns 0 on success, or 1 after
// printing the path and the error text, so callers can write if (int status = ...) return status.
int openArchive(CArchiveReader& reader, const Options& o) {
    const ArchiveError error = reader.open(o.args[0], o.key);
    if (error == ArchiveError::None) return 0;
    std::cerr << "velmira-pack: " << o.args[0] << ": " << archiveErrorText(error) << "\n";
    return 1;
}

int runCreate(const Options& o) {
    if (o.args.size() != 2) return usage("create takes FOLDER and ARCHIVE");
    CArchiveBuildOptions build;
    build.version = o.format;
    build.indexKey = o.key;
    CArchiveBuilder builder(build);
    // Files are gathered first, so an error here stops before any archive is written.
    if (std::string error = addFolderToArchive(builder, o.args[0], o.charset); !error.empty()) {
        std::cerr << "velmira-pack: " << error << "\n";
        return 1;
    }
    std::string error;
    {
        ProgressBar bar(o.progress);
        // An empty string from writeFile means success.
        error = builder.writeFile(o.args[1], bar.callback());
    }
    if (!error.empty()) {
        std::cerr << "velmira-pack: " << error << "\n";
        return 1;
    }
    return 0;
}

int runList(const Options& o) {
    if (o.args.size() != 1) return usage("list takes ARCHIVE");
    CArchiveReader reader;
    if (int status = openArchive(reader, o)) return status;
    // Entries print in index order, one per line: size and offset right-aligned in ten columns,
    // then the path.
    for (const CArchiveEntry& e : reader.index().entries)
        std::printf("%10u %10u %s\n", e.size, e.offset, shown(e.path, o.charset).c_str());
    return 0;
}

int runExtract(const Options& o) {
    if (o.args.empty()) return usage("extract takes ARCHIVE and optional entry names");
    CArchiveReader reader;
    if (int status = openArchive(reader, o)) return status;
    std::vector<std::string> names;
    // Names after the archive select entries, and none selects all. Under sjis each name is
    // converted to Shift_JIS so it can match the stored paths. One name that cannot be converted
    // ends the command before anything is extracted.
    for (std::size_t i = 1; i < o.args.size(); ++i) {
        std::string name = o.args[i];
        if (o.charset == ArchiveNameCharset::ShiftJis) {
            const auto converted = utf8ToCharset(name, kCharsetShiftJis);
            if (!converted) {
                std::cerr << "velmira-pack: the name cannot be written in Shift_JIS: " << name
                          << "\n";
                return 1;
            }
            name = *converted;
        }
        names.push_back(std::move(name));
    }
    std::string problems;
    {
        ProgressBar bar(o.progress);
        // extractArchive gathers its problems into one string; empty means every requested entry
        // was written.
        problems = extractArchive(reader, names, o.output, o.charset, bar.callback());
    }
    if (!problems.empty()) {
        std::cerr << problems << "\n";
        return 1;
    }
    return 0;
}

int runVerify(const Options& o) {
    if (o.args.size() != 1) return usage("verify takes ARCHIVE");
    CArchiveReader reader;
    if (int status = openArchive(reader, o)) return status;
    std::vector<std::string> problems;
    {
        ProgressBar bar(o.progress);
        // All problems are collected before any is printed, so the bar's line is closed first.
        problems = verifyArchive(reader, bar.callback());
    }
    for (const std::string& p : problems)
        std::cerr << o.args[0] << ": " << p << "\n";
    // The summary line goes to stdout only when verify found nothing.
    if (!problems.empty()) return 1;
    std::printf("%s: version %d, %zu entries, OK\n", o.args[0].c_str(), reader.index().version,
                reader.index().entries.size());
    return 0;
}

}  // namespace

// Reads all arguments in one pass: known options may appear anywhere, the first other word is the
// command and the rest are its arguments. Dispatch happens only after the whole pass.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it; returns false when
        // the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "-h" || arg == "--help") {
            std::cout << kHelp;
            return 0;
        } else if (arg == "--format") {
            // Only a single digit is accepted, so "10" and an empty value are usage errors.
            if (!value(v) || v.size() != 1 || v[0] < '0' || v[0] > '9')
                return usage("--format takes a version from 0 to 9");
            o.format = v[0] - '0';
        } else if (arg == "--key") {
            // A missing value and a malformed key both end as an empty optional and give the same
            // message.
            const auto key = value(v) ? parseArchiveKey(v) : std::nullopt;
            if (!key) return usage("--key takes 40 hexadecimal digits");
            o.key = *key;
        } else if (arg == "--charset") {
            if (!value(v)) return usage("--charset takes utf8 or sjis");
            if (v == "utf8")
                o.charset = ArchiveNameCharset::Unchanged;
            else if (v == "sjis")
                o.charset = ArchiveNameCharset::ShiftJis;
            else
                return usage("--charset takes utf8 or sjis");
        } else if (arg == "-o" || arg == "--output") {
            if (!value(o.output)) return usage("--output takes a folder");
        } else if (arg == "--no-progress") {
            o.progress = false;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return usage("unknown option " + arg);
        } else if (o.command.empty()) {
            o.command = arg;
        } else {
            o.args.push_back(arg);
        }
    }
    // Runs only after parsing, so options written after the arguments still apply.
    if (o.command == "create") return runCreate(o);
    if (o.command == "list") return runList(o);
    if (o.command == "extract") return runExtract(o);
    if (o.command == "verify") return runVerify(o);
    if (o.command.empty()) return usage("no command given");
    return usage("unknown command " + o.command);
}
