#include "value/compute.h"

#include <optional>

#include "value/expression_evaluator.h"

namespace velmira {

CCompute::CCompute() = default;
CCompute::~CCompute() = default;

CVariant& CCompute::expressionVariable(std::string_view name) {
    if (CVariant* variable = find(name)) return *variable;
    CVariant& created = findOrCreate(name);
    created.setInt(0);
    return created;
}

CVariant* CCompute::evaluate(std::string_view text) {
    CExpressionEvaluator evaluator(*this, text);
    std::optional<CExpressionEvaluator::Operand> result = evaluator.run();
    if (!result) {
        lastError_ = evaluator.error();
        return nullptr;
    }
    lastError_.clear();
    if (result->variable) return result->variable;
    temporaries_.push_back(std::move(result->own));
    return &temporaries_.back();
}

std::string CCompute::evaluateToString(std::string_view text) {
    const CVariant* result = evaluate(text);
    std::string value = result ? result->getString() : std::string();
    temporaries_.clear();
    return value;
}

bool CCompute::tryEvaluate(std::string_view text, std::string& value, std::string& error) {
    value = evaluateToString(text);
    error = lastError_;
    if (error.empty()) return false;
    value.clear();
    return true;
}

}  // namespace velmira
