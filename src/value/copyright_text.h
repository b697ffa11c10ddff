#pragma once

#include <string>

namespace velmira {

// The text of "s.copyright": a banner naming the engine and its version, the engine's own
// copyright line, then the licence notices of the libraries it uses, each section headed
// "**** NAME ****".
const std::string& copyrightText();

}  // namespace velmira
