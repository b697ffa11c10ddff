#pragma once

#include <optional>
#include <string>

namespace velmira {

class CVelmiraVariables;

// The --dump-vars listing: the application variables and, when given, the scenario
// variables of the global store (game, s., g. and t.; local scopes are not listed), one
// name=value line each, sorted bytewise by name.
std::string dumpVariables(const CVelmiraVariables* scenarioVariables);

// Writes the listing to `path` ("-" for standard output) when one was asked for; on failure
// says so on standard error and returns true.
bool writeRequestedDump(const std::optional<std::string>& path,
                        const CVelmiraVariables* scenarioVariables);

}  // namespace velmira
