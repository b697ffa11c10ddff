#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/script_block.h"

namespace velmira {

// The engine's tag table: tag name (exact bytes, case-sensitive) → handler. A handler takes
// the tag being executed and the skipFilter flag of execTag. Several names may share one
// handler object.
class CTagTable {
public:
    using Handler = std::function<void(const CScriptBlock& tag, bool skipFilter)>;
    using SharedHandler = std::shared_ptr<const Handler>;

    // Registers `name`; a name registered again keeps its first place in the order.
    void add(const std::string& name, SharedHandler handler);
    // Null when the name is not registered.
    const Handler* find(std::string_view name) const;
    // Names in registration order.
    const std::vector<std::string>& names() const { return order_; }
    void clear();

private:
    std::unordered_map<std::string, SharedHandler> handlers_;
    std::vector<std::string> order_;
};

// Every tag name the engine registers, in registration order.
const std::vector<std::string>& tagRegistrationOrder();

}  // namespace velmira
