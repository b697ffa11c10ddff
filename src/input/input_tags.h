#pragma once

#include <cstdint>

namespace velmira {

class CScriptBlock;
class ITagLog;
class CKeyConfig;
class CVelmiraInput;
class CCursorAutoHide;
class ICursorControl;

// The message logged when `keyconfig` has no `role`.
inline constexpr const char* kKeyconfigRoleMissing = "役割(role)の指定がありません。";

// `keyconfig role= keys=`: the action `role` gets exactly the comma-separated key codes of
// `keys` (none when `keys` is absent); 136 and 137 bind the wheel. Without `role` the tag
// logs an error and changes nothing.
void keyconfigTag(const CScriptBlock& tag, ITagLog& log, CKeyConfig& config);

// `mouse left= top= hide= autohide=`: `left` and `top` together move the pointer to that
// stage point; `hide` hides the cursor for good (any value but "0") or shows it again
// ("0"); `autohide` sets the auto-hide delay in ms (0 = never). `now` is the engine's time.
void mouseTag(const CScriptBlock& tag, CVelmiraInput& input, CCursorAutoHide& cursor,
              ICursorControl& control, std::uint32_t now);

}  // namespace velmira
