#pragma once

#include <string_view>

namespace velmira {

class CScriptBlock;
class IMessageTagHost;

// The `var` commands that ask about the message layers: `get_message_layer_width`,
// `get_message_layer_height`, `get_message_layer_line_width` and `get_message_tags`. Stores
// the answer under the tag's `name`; false when `system` is none of them.
bool runMessageQuery(std::string_view system, const CScriptBlock& tag, IMessageTagHost& host);

}  // namespace velmira
