#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "script/scenario.h"

namespace velmira {

// The pre-compiled form of a scenario file. Little-endian: the bytes "VSB", one free byte
// and a zero byte, then a 32-bit record count and the records. A record is a 32-bit kind,
// a 32-bit length n and n + 1 bytes of text (used up to its first NUL). Kind 0 is a tag:
// the text is its name, followed by a 32-bit line, a 32-bit attribute count and per
// attribute a key and a value (each a 32-bit n and n + 1 bytes). Kind 1 is a label that
// stands before the next tag. Other kinds are skipped.

// True when `bytes` start like a compiled scenario. A text that stops after its fourth
// byte is read as if a zero byte followed, as the loader's zero-padded buffer has it.
bool isCompiledScenario(std::string_view bytes);

// Appends the tags and labels of `bytes` to `scenario`. True when the data is damaged or
// cut short; what was read before the damage stays, and `error` (when given) says where.
bool readCompiledScenario(std::string_view bytes, CScenario& scenario,
                          std::string* error = nullptr);

// The compiled form of `scenario`, which readCompiledScenario reads back to equal blocks
// (names, lines and attributes) and labels.
std::string writeCompiledScenario(const CScenario& scenario);

}  // namespace velmira
