// velmira-script: checks, lists and compiles scenario files, and evaluates expressions.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/int32.h"
#include "fs/fs_utils.h"
#include "platform/text_codec.h"
#include "script/compiled_scenario.h"
#include "script/ini.h"
#include "script/scenario_dump.h"
#include "script/scenario_loader.h"
#include "value/velmira_variables.h"

namespace {

using namespace velmira;

// Printed by -h and --help, and usage errors point to it.
constexpr const char* kHelp = R"(Usage: velmira-script COMMAND [OPTIONS] ARGUMENTS

Checks, lists and compiles the .iet scenario files of a game, and evaluates expressions.
Run it in the game folder: tag.ini and system.ini are read from the current folder.

Commands:
  check FILE...           Parse each file and print every error as FILE(LINE): MESSAGE.
                          Exit status 1 when any file has errors or does not open.
  dump FILE               Print the block list (index, line, tag and attributes; the
                          hidden jump tag and index show as <goto> and <index>) and the
                          label table.
  compile FILE -o OUT     Write the compiled scenario form of FILE to OUT. Nothing is
                          written when FILE has errors.
  eval 'EXPR' [NAME=VALUE...]
                          Print the value of an expression. Each NAME=VALUE sets a
                          variable first (an integer when VALUE is one, else a string).
                          String literals are written between single quotes.

A FILE that does not open is also tried with ".iet" appended. Files may be scenario
source or the compiled form.

Options:
  --charset NAME   Scenario charset: "sjis", "eucjp" or "utf8". By default the charset
                   the engine runs the game in: utf8 when system.ini in the current
                   folder has CHARSET=UTF-8 (exactly), else sjis, also without
                   system.ini. The charset used is named on standard error.
  -o FILE          Output file of compile.
  -h, --help       Show this help.

Messages are printed in UTF-8. Exit status: 0 on success, 1 when the command failed or
found errors, 2 on a usage error.
)";

// An empty charset means the file commands take it from system.ini, while eval uses UTF-8.
struct Options {
    std::string command;
    std::vector<std::string> args;
    std::optional<int> charset;
    std::string output;
};

// Returns exit status 2 after the message, so callers end with return usage(...).
int usage(const std::string& message) {
    std::cerr << "velmira-script: " << message << "\n(velmira-script --help shows the usage)\n";
    return 2;
}

// Used only for the charset message: any value other than UTF-8 and EUC-JP is named Shift_JIS.
const char* charsetName(int charset) {
    switch (charset) {
        case kCharsetUtf8:
            return "UTF-8";
        case kCharsetEucJp:
            return "EUC-JP";
        default:
            return "Shift_JIS";
    }
}

// The scenario charset by the engine's rule (system.ini in the current folder read as
// start-up reads it, Shift_JIS without one) unless --charset names one; says on standard
// error which it is and why.
int scenarioCharset(const Options& options) {
    // Shift_JIS stays when there is neither --charset nor a readable system.ini.
    int charset = kCharsetShiftJis;
    std::string why;
    if (options.charset) {
        charset = *options.charset;
        why = "--charset";
    } else if (const auto text = readWholeFile("system.ini")) {
        CIni ini;
        // system.ini is read before its own charset is known.
        ini.charsetMode = kCharsetUtf8;  // as start-up reads it
        ini.read(*text);
        // A missing CHARSET key reads as SHIFT_JIS. The reason text only tells UTF-8 apart from
        // the rest, while the message names whatever charset charsetOfSetting returned.
        charset = charsetOfSetting(ini.getString("WINDOWS", "CHARSET", "SHIFT_JIS"));
        why = charset == kCharsetUtf8 ? "system.ini has CHARSET=UTF-8"
                                      : "system.ini does not set CHARSET=UTF-8";
    } else {
        why = "no system.ini in the current folder, as the engine reads the game";
    }
    // The choice goes to stderr, so dump's stdout holds the listing alone.
    std::cerr << "velmira-script: scenarios read as " << charsetName(charset) << " (" << why
              << ")\n";
    return charset;
}

// One scenario after parsing, kept with the charset it was read in so its messages and strings can
// be converted to UTF-8.
struct LoadedFile {
    std::string name;  // as resolved
    CParsedScenario parsed;
    int charset = kCharsetShiftJis;
};

// Returns nothing only when the file cannot be read. Parse errors stay in parsed.errors, so each
// command decides what they mean. The tag table is read in the same charset as the scenario.
std::optional<LoadedFile> load(int charset, const std::string& file) {
    LoadedFile loaded;
    loaded.name = file;
    // loaded.name, not file, is handed to the reader, and loaded.name is what printErrors shows.
    const auto bytes = CScenarioLoader::readScenarioFile(loaded.name);
    if (!bytes) {
        std::cerr << file << ": cannot open the file (also tried " << file << ".iet)\n";
        return std::nullopt;
    }
    loaded.charset = charset;
    loaded.parsed =
        parseScenario(*bytes, loaded.charset, CVelmiraParser::readTagTable(loaded.charset));
    return loaded;
}

// Prints the errors as FILE(LINE): MESSAGE in UTF-8; true when there were any.
bool printErrors(const LoadedFile& file, std::ostream& out) {
    // The file name is printed as given and joined directly to the error text; only the text is
    // converted from the scenario charset.
    for (const CParseError& error : file.parsed.errors)
        out << file.name << charsetToUtf8Lossy(error.text(), file.charset) << "\n";
    return !file.parsed.errors.empty();
}

// Every file is loaded and reported even after one fails, and the exit status is 1 if any file
// failed to open or had errors. Here the errors go to stdout as the command's output.
int runCheck(const Options& options) {
    if (options.args.empty()) return usage("check needs at least one FILE");
    // The charset is decided and announced once for all files.
    const int charset = scenarioCharset(options);
    bool failed = false;
    for (const std::string& file : options.args) {
        const auto loaded = load(charset, file);
        if (!loaded || printErrors(*loaded, std::cout)) failed = true;
    }
    return failed ? 1 : 0;
}

int runDump(const Options& options) {
    if (options.args.size() != 1) return usage("dump needs exactly one FILE");
    const auto loaded = load(scenarioCharset(options), options.args[0]);
    if (!loaded) return 1;
    // Errors go to stderr and do not stop the dump, which still exits 0.
    printErrors(*loaded, std::cerr);
    std::cout << dumpScenario(loaded->parsed.scenario, loaded->charset);
    return 0;
}

int runCompile(const Options& options) {
    if (options.args.size() != 1) return usage("compile needs exactly one FILE");
    // -o is checked before the file is read, so a missing output is a usage error even for a
    // broken file.
    if (options.output.empty()) return usage("compile needs -o OUT");
    const auto loaded = load(scenarioCharset(options), options.args[0]);
    if (!loaded) return 1;
    // Any error blocks writing, so OUT is left as it was.
    if (printErrors(*loaded, std::cerr)) {
        std::cerr << loaded->name << ": not compiled because of the errors above\n";
        return 1;
    }
    if (writeFileAtomically(options.output, writeCompiledScenario(loaded->parsed.scenario))) {
        std::cerr << options.output << ": cannot write the file\n";
        return 1;
    }
    return 0;
}

int runEval(const Options& options) {
    if (options.args.empty()) return usage("eval needs an expression");
    // eval does not look at system.ini: without --charset it works in UTF-8 and prints no charset
    // message.
    const int charset = options.charset.value_or(kCharsetUtf8);
    CVelmiraVariables variables;
    variables.setScenarioCharset(charset);
    // Makes single quotes delimit string literals, as the help describes.
    variables.quoteBytes().insert('\'');
    for (std::size_t i = 1; i < options.args.size(); ++i) {
        const std::string& assignment = options.args[i];
        // Splits at the first '=', so a value may itself contain '='. An empty name is a usage
        // error.
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0)
            return usage("a variable is written NAME=VALUE: " + assignment);
        const std::string name = assignment.substr(0, equals);
        const std::string value = assignment.substr(equals + 1);
        std::size_t end = 0;
        const std::int32_t number = strtol32(value, &end);
        // A value is an integer only if strtol32 consumes all of it and it does not start with a
        // space or tab. So "42" is an integer, while "42x", " 42" and an empty value stay strings.
        if (!value.empty() && end == value.size() && value.find_first_of(" \t") != 0)
            variables.setInt(name, number);
        else
            variables.setString(name, value);
    }
    std::string value, error;
    if (variables.tryEvaluate(options.args[0], value, error)) {
        std::cerr << "velmira-script: " << error << "\n";
        return 1;
    }
    // The result is converted to UTF-8 unless the charset already is UTF-8.
    std::cout << (charset == kCharsetUtf8 ? value : charsetToUtf8Lossy(value, charset)) << "\n";
    return 0;
}

}  // namespace

// Parses all arguments first, and -h anywhere prints the help at once. No other word starting with
// a dash is rejected: it becomes the command or an argument, so an expression such as -1 reaches
// eval.
int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "-o") {
            if (++i >= argc) return usage("-o needs a FILE");
            options.output = argv[i];
        } else if (arg == "--charset" || arg.rfind("--charset=", 0) == 0) {
            std::string name;
            if (arg == "--charset") {
                if (++i >= argc) return usage("--charset needs a NAME");
                name = argv[i];
            } else {
                name = arg.substr(std::strlen("--charset="));
            }
            if (name == "sjis")
                options.charset = kCharsetShiftJis;
            else if (name == "eucjp")
                options.charset = kCharsetEucJp;
            else if (name == "utf8")
                options.charset = kCharsetUtf8;
            else
                return usage("unknown charset: " + name);
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.args.push_back(arg);
        }
    }
    // Paths on the command line are UTF-8 whatever the scenario charset.
    setProcessCharset(kCharsetUtf8);
    if (options.command == "check") return runCheck(options);
    if (options.command == "dump") return runDump(options);
    if (options.command == "compile") return runCompile(options);
    if (options.command == "eval") return runEval(options);
    if (options.command.empty()) return usage("no command given");
    return usage("unknown command: " + options.command);
}
