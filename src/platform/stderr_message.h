#pragma once

#include <string>

namespace velmira {

// Writes a message to standard error as "caption: text" (just the text when the caption is
// empty), followed by a line feed.
void writeMessageToStderr(const std::string& caption, const std::string& text);

}  // namespace velmira
