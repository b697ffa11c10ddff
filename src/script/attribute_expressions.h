#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/script_block.h"

namespace velmira {

class CCompute;

// One attribute of a tag about to run: the value as the scenario wrote it and the value the
// tag runs with. `expression` is true when the written value started with '$'.
struct ExpandedAttribute {
    std::string name;
    std::string unexpanded;
    std::string resolved;
    bool expression = false;
};

// The value an attribute runs with. A value with n leading '$' bytes loses them and the
// rest is evaluated n times in a row, each pass evaluating the text the one before produced
// (so "$$v" evaluates the text held in v); any other value is used as written.
std::string expandAttributeValue(CCompute& evaluator, std::string_view value);

// Replaces every '$' value of `attributes` by its expansion. Call it on the copy of the tag
// being executed: the stored tag keeps the written text, so a tag in a loop is evaluated
// anew each time it runs. When `record` is given, it receives every attribute in order
// with its written and resolved values (for the trace line).
void expandAttributes(CScriptBlock::Attributes& attributes, CCompute& evaluator,
                      std::vector<ExpandedAttribute>* record = nullptr);
inline void expandAttributes(CScriptBlock& tag, CCompute& evaluator,
                             std::vector<ExpandedAttribute>* record = nullptr) {
    expandAttributes(tag.attributes, evaluator, record);
}

// The attribute text of the tag trace: for each attribute whose name does not start with
// the byte 0x0B, a space, the name, ="written value", and for a '$' value "(resolved)".
std::string attributeTraceText(const std::vector<ExpandedAttribute>& record);

}  // namespace velmira
