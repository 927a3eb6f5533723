// The application base's command services as the component libraries use
// them: command handles registered per command type and run by the base's
// command dispatcher, the message node that travels with a command, and the
// application's commands by id (enabled, known, checked, text, image, run)
// with the text and image service's two check images.
#ifndef RZLIBBASE_COMMANDS_H_
#define RZLIBBASE_COMMANDS_H_

#include <cstdint>

#include "ms_name.h"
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
RZLIBBASE_API void Append(T_Base* base, cmd_type type, IDC_AutoSPtr<T_CmdHandle> handle)
    MS_NAME("?Append@main_ns@@YAXPEAVT_Base@1@HV?$IDC_AutoSPtr@VT_CmdHandle@main_ns@@@@@Z");
// Takes the handle registered for the type back; an empty holder when it is
// not registered there.
RZLIBBASE_API IDC_AutoSPtr<T_CmdHandle> Remove(T_Base* base, cmd_type type, T_CmdHandle* handle)
    MS_NAME("?Remove@main_ns@@YA?AV?$IDC_AutoSPtr@VT_CmdHandle@main_ns@@@@PEAVT_Base@1@HPEAVT_CmdHandle@1@@Z");

// A new iterator (the caller's) on an empty message node of the base; null
// when the base has none.
RZLIBBASE_API Veltra_Iterator MessageNode(T_Base* base)
    MS_NAME("?MessageNode@main_ns@@YAPEAUVeltra_IteratorRec@@PEAVT_Base@1@@Z");
// The names a text message uses inside the message node: a directory
// holding one text entry.
inline constexpr char kMessageDirectory[] = "command";
inline constexpr char kMessageText[] = "command/text";
// The dispatcher: runs every handle registered for `type` in the order of
// registration. A message node that the base consumes is freed by it and
// *message becomes null; otherwise the caller still owns it. Answers how
// many handles ran.
RZLIBBASE_API int32_t SendCommand(T_Base* base, cmd_type type, Veltra_Iterator* message)
    MS_NAME("?SendCommand@main_ns@@YAHPEAVT_Base@1@HPEAPEAUVeltra_IteratorRec@@@Z");

// The application's commands by id.
RZLIBBASE_API bool CommandEnabled(T_Base* base, int32_t id)
    MS_NAME("?CommandEnabled@main_ns@@YA_NPEAVT_Base@1@H@Z");
RZLIBBASE_API bool CommandKnown(T_Base* base, int32_t id)
    MS_NAME("?CommandKnown@main_ns@@YA_NPEAVT_Base@1@H@Z");
RZLIBBASE_API bool CommandChecked(T_Base* base, int32_t id)
    MS_NAME("?CommandChecked@main_ns@@YA_NPEAVT_Base@1@H@Z");
// The command's text of `kind` into the buffer (at most size - 1 characters
// and a 0); answers the characters written, 0 when the command has none.
RZLIBBASE_API int32_t CommandText(T_Base* base, int32_t id, int32_t kind, char* buffer, int32_t size)
    MS_NAME("?CommandText@main_ns@@YAHPEAVT_Base@1@HHPEADH@Z");
// An image of the base: a native bitmap (HBITMAP) that the base keeps for
// its life; users draw it and never free it. Null when there is none.
struct T_Image;
RZLIBBASE_API T_Image* CommandImage(T_Base* base, int32_t id, int32_t variant)
    MS_NAME("?CommandImage@main_ns@@YAPEAUT_Image@1@PEAVT_Base@1@HH@Z");
// The text and image service's images: 200 unchecked, 201 checked.
RZLIBBASE_API T_Image* ServiceImage(T_Base* base, int32_t index)
    MS_NAME("?ServiceImage@main_ns@@YAPEAUT_Image@1@PEAVT_Base@1@H@Z");
// Runs the command with the value; false (and nothing run) for a disabled
// or unknown command.
RZLIBBASE_API bool RunCommand(T_Base* base, int32_t id, int64_t value)
    MS_NAME("?RunCommand@main_ns@@YA_NPEAVT_Base@1@H_J@Z");

}  // namespace main_ns

#endif  // RZLIBBASE_COMMANDS_H_
