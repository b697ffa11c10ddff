#pragma once

#include <string>

namespace velmira {

class CVelmiraVariables;

// The --dump-vars listing: the application variables and, when given, the scenario
// variables of the global store (game, s., g. and t.; local scopes are not listed), one
// name=value line each, sorted bytewise by name.
std::string dumpVariables(const CVelmiraVariables* scenarioVariables);

// Writes `text` to `path` ("-" for standard output). True on failure.
bool writeDump(const std::string& path, const std::string& text);

}  // namespace velmira
