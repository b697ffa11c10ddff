/*
 * Resolves the '$' attribute values of a tag just before it runs and builds the trace text that
 * shows each written value beside its result. expandAttributes fills the record that
 * attributeTraceText later formats.
 */
#include "script/attribute_expressions.h"

#include "value/compute.h"

namespace velmira {

std::string expandAttributeValue(CCompute& evaluator, std::string_view value) {
    std::size_t passes = 0;
    while (passes < value.size() && value[passes] == '$')
        ++passes;
    if (passes == 0) return std::string(value);
    std::string text(value.substr(passes));
    for (std::size_t i = 0; i < passes; ++i)
        text = evaluator.evaluateToString(text);
    return text;
}

void expandAttributes(CScriptBlock::Attributes& attributes, CCompute& evaluator,
                      std::vector<ExpandedAttribute>* record) {
    if (record) record->clear();
    for (auto& [name, value] : attributes) {
        const bool expression = !value.empty() && value[0] == '$';
        // The entry is pushed before the value is replaced so `unexpanded` keeps the written text;
        // resolved is filled afterwards and equals the written value for a plain attribute.
        if (record) record->push_back({name, value, {}, expression});
        if (expression) value = expandAttributeValue(evaluator, value);
        if (record) record->back().resolved = value;
    }
}

std::string attributeTraceText(const std::vector<ExpandedAttribute>& record) {
    std::string text;
    for (const ExpandedAttribute& attribute : record) {
        // Names starting with 0x0B are the parser's hidden attributes, such as the generated block
        // index, and are left out of the trace.
        if (!attribute.name.empty() && attribute.name[0] == '\x0B') continue;
        text.append(" ").append(attribute.name).append("=\"").append(attribute.unexpanded);
        text.append("\"");
        if (attribute.expression) text.append("(").append(attribute.resolved).append(")");
    }
    return text;
}

}  // namespace velmira
