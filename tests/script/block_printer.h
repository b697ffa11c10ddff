#pragma once

#include <ostream>

#include "script/scenario_dump.h"
#include "script/script_block.h"

namespace velmira {

// Failure messages show a block as [name key="value" ...] at its line.
inline void PrintTo(const CScriptBlock& block, std::ostream* os) {
    *os << "[" << readableText(block.name, 2);
    for (const auto& [key, value] : block.attributes)
        *os << " " << readableText(key, 2) << "=\"" << readableText(value, 2) << "\"";
    *os << "] line " << block.line;
}

}  // namespace velmira
