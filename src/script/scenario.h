#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/script_block.h"

namespace velmira {

// Label name → index of the block the label stands before.
using CLabelTable = std::unordered_map<std::string, std::int32_t>;
using CScriptBlocks = std::vector<CScriptBlock>;

// The parsed form of one scenario file: its blocks in source order (a block's index is its
// position) and its labels.
struct CScenario {
    CScriptBlocks blocks;
    CLabelTable labels;
};

// Names of the hidden jump tag the parser generates for control structures and of the
// attribute that holds a block index. They start with the byte 0x0B, which scenario text
// does not normally contain.
inline constexpr char kHiddenGotoTag[] = "\x0bgoto";
inline constexpr char kHiddenIndexAttribute[] = "\x0bindex";

}  // namespace velmira
