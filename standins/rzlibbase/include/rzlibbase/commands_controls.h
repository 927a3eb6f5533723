// Test controls of the stand-in, beside the library's own declarations in
// interfaces/rzlibbase/commands.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
#ifndef RZLIBBASE_COMMANDS_CONTROLS_H_
#define RZLIBBASE_COMMANDS_CONTROLS_H_

#include "rzlibbase/commands.h"

// ---- Test controls ---------------------------------------------------------
// Every call above goes to the companion's trace, for example
//   base.Append 87
//   base.SendCommand 145 text "abc" -> 0
//   base.CommandChecked 240 -> 1
//   base.RunCommand 7 5 -> 1

// Defines (or redefines) a command of the application: its kind-41 text
// (null: none), enabled and checked states.
extern "C" RZLIBBASE_API void RzLibBase_DefineCommand(int32_t id, const char* text, int enabled, int checked);
extern "C" RZLIBBASE_API void RzLibBase_ForgetCommands(void);
// How many handles are registered for the command type at the base.
extern "C" RZLIBBASE_API int32_t RzLibBase_HandleCount(main_ns::T_Base* base, main_ns::cmd_type type);

#endif  // RZLIBBASE_COMMANDS_CONTROLS_H_
