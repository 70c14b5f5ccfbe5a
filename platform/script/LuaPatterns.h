#pragma once
// The pattern functions of the script host's string library, bounded by the host's limits.
struct lua_State;

namespace pv {

// Replaces string.find, string.match, string.gmatch and string.gsub with the same matching that stops
// at the host's limits (time, instructions, stop) while a pattern runs.
void ReplacePatternFunctions(lua_State* L);

} // namespace pv
