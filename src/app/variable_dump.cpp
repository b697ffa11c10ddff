/*
 * Builds the variable listing from the application variables and, when a scenario store is given,
 * its values converted to strings, then writes it to a file or standard output on request. Both
 * the write helper and writeRequestedDump report failure as true, so false means either nothing
 * was asked for or the write succeeded.
 */
#include "app/variable_dump.h"

#include <cstdio>

#include "value/dynamic_variables.h"
#include "value/velmira_variables.h"

namespace velmira {

std::string dumpVariables(const CVelmiraVariables* scenarioVariables) {
    CDynamicVariables::DumpEntries entries;
    CDynamicVariables::instance().appendDumpEntries(entries);
    if (scenarioVariables) {
        for (const auto& [name, value] : scenarioVariables->values()) {
            CVariant copy = value;  // getString caches its conversion
            entries.emplace_back(name, copy.getString());
        }
    }
    return CDynamicVariables::formatDump(std::move(entries));
}

namespace {

// Writes `text` to `path` ("-" for standard output). True on failure.
bool writeDump(const std::string& path, const std::string& text) {
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Standard output is flushed but not closed; the flush result is the only failure reported
        // for it.
        return std::fflush(stdout) != 0;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return true;
    const bool failed = std::fwrite(text.data(), 1, text.size(), f) != text.size();
    return (std::fclose(f) != 0) || failed;
}

}  // namespace

bool writeRequestedDump(const std::optional<std::string>& path,
                        const CVelmiraVariables* scenarioVariables) {
    if (!path || !writeDump(*path, dumpVariables(scenarioVariables))) return false;
    std::fprintf(stderr, "velmira: cannot write the variables to '%s'\n", path->c_str());
    return true;
}

}  // namespace velmira
