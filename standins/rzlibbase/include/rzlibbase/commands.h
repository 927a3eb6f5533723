// The application base's command services as the component libraries use
// them: command handles registered per command type and run by the base's
// command dispatcher, the message node that travels with a command, and the
// application's commands by id (enabled, known, checked, text, image, run)
// with the text and image service's two check images.
#ifndef RZLIBBASE_COMMANDS_H_
#define RZLIBBASE_COMMANDS_H_

#include <cstdint>

#include "rzlibbase/autosptr.h"
#include "rzlibbase/rzlibbase.h"
#include "veltra/veltra.h"

namespace main_ns {

class T_Base;
using cmd_type = int32_t;

// A command handle a GUI object registers at the base. The order of the
// operations is the library's: release, run.
class T_CmdHandle {
 public:
  // Ends a handle that a holder gives back (a handle embedded in its owner
  // does nothing here).
  virtual void Release() = 0;
  // Runs command `type`; `message` is the command's message node, or null.
  // The handle's answer goes into *out.
  virtual void Run(cmd_type type, Veltra_Iterator message, int32_t* out) = 0;

 protected:
  ~T_CmdHandle() = default;
};

// Registers the handle for the command type; the base keeps the holder.
RZLIBBASE_API void Append(T_Base* base, cmd_type type, IDC_AutoSPtr<T_CmdHandle> handle);
// Takes the handle registered for the type back; an empty holder when it is
// not registered there.
RZLIBBASE_API IDC_AutoSPtr<T_CmdHandle> Remove(T_Base* base, cmd_type type, T_CmdHandle* handle);

// A new iterator (the caller's) on an empty message node of the base; null
// when the base has none.
RZLIBBASE_API Veltra_Iterator MessageNode(T_Base* base);
// The names a text message uses inside the message node: a directory
// holding one text entry.
inline constexpr char kMessageDirectory[] = "command";
inline constexpr char kMessageText[] = "command/text";
// The dispatcher: runs every handle registered for `type` in the order of
// registration. A message node that the base consumes is freed by it and
// *message becomes null; otherwise the caller still owns it. Answers how
// many handles ran.
RZLIBBASE_API int32_t SendCommand(T_Base* base, cmd_type type, Veltra_Iterator* message);

// The application's commands by id.
RZLIBBASE_API bool CommandEnabled(T_Base* base, int32_t id);
RZLIBBASE_API bool CommandKnown(T_Base* base, int32_t id);
RZLIBBASE_API bool CommandChecked(T_Base* base, int32_t id);
// The command's text of `kind` into the buffer (at most size - 1 characters
// and a 0); answers the characters written, 0 when the command has none.
RZLIBBASE_API int32_t CommandText(T_Base* base, int32_t id, int32_t kind, char* buffer, int32_t size);
// An image of the base: a native bitmap (HBITMAP) that the base keeps for
// its life; users draw it and never free it. Null when there is none.
struct T_Image;
RZLIBBASE_API T_Image* CommandImage(T_Base* base, int32_t id, int32_t variant);
// The text and image service's images: 200 unchecked, 201 checked.
RZLIBBASE_API T_Image* ServiceImage(T_Base* base, int32_t index);
// Runs the command with the value; false (and nothing run) for a disabled
// or unknown command.
RZLIBBASE_API bool RunCommand(T_Base* base, int32_t id, int64_t value);

}  // namespace main_ns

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

#endif  // RZLIBBASE_COMMANDS_H_
