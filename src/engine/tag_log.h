#pragma once

#include <string_view>

#include "script/scenario_log.h"
#include "script/script_block.h"

namespace velmira {

// The engine's log as tag handlers see it: plain lines, and tag errors that the engine
// prefixes with the tag's position and text (file(line): [name attributes] message).
// Texts are in the scenario charset; levels are 1 error, 2 information, 3 trace.
class ITagLog : public IScenarioLog {
public:
    virtual void logTag(int level, const CScriptBlock& tag, std::string_view message) = 0;
};

}  // namespace velmira
