// The stand-in base's command services: handles registered per command type
// and run by the dispatcher in the order of registration, message nodes
// under "rzlibbase-messages" in the data tree, and a table of application
// commands that tests define. Every call goes to the companion's trace;
// "base.ConsumeMessage" scripts a dispatcher that leaves the message node to
// its sender, "base.Append" one that refuses (and releases) a handle.
#include "rzlibbase/commands_controls.h"

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "trace_format.h"
#include "veltratandem/tandem_controls.h"

namespace {

using main_ns::cmd_type;
using main_ns::T_Base;
using main_ns::T_CmdHandle;
using standin_trace::Format;

void Trace(const std::string& line) { VeltraTandem_Trace(line.c_str()); }

struct Command {
  std::string text;
  bool has_text = false;
  bool enabled = false;
  bool checked = false;
};

struct State {
  std::map<std::pair<T_Base*, cmd_type>, std::vector<T_CmdHandle*>> handles;
  std::map<int32_t, Command> commands;
  std::map<Veltra_Iterator, std::string> messages;  // iterator -> node path
  int next_message = 0;
};

State& S() {
  static State state;
  return state;
}

const Command* Find(int32_t id) {
  auto it = S().commands.find(id);
  return it != S().commands.end() ? &it->second : nullptr;
}

// One 16 x 16 bitmap per key, of a colour of its own, kept to the end of the
// process as the application keeps its images.
main_ns::T_Image* ImageOf(int32_t key) {
  static std::map<int32_t, HBITMAP> images;
  HBITMAP& bitmap = images[key];
  if (bitmap == nullptr) {
    uint32_t pixels[16 * 16];
    const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(key) * 2654435761u >> 8);
    for (uint32_t& pixel : pixels) pixel = colour;
    bitmap = CreateBitmap(16, 16, 1, 32, pixels);
  }
  return reinterpret_cast<main_ns::T_Image*>(bitmap);
}

std::string MessageText(Veltra_Iterator message) {
  char text[256] = {};
  if (message == nullptr || Veltra_ReadString_tpssi(message, nullptr, main_ns::kMessageText, text, sizeof(text)) == 0)
    return "(none)";
  return Format("\"%s\"", text);
}

}  // namespace

namespace main_ns {

RZLIBBASE_API void Append(T_Base* base, cmd_type type, IDC_AutoSPtr<T_CmdHandle> argument) {
  // The callee ends the argument, as in the real library: callers hand the
  // holder over and never end it themselves.
  IDC_AutoSPtr<T_CmdHandle> handle(std::move(argument));
  if (base == nullptr || !handle || VeltraTandem_TakeFailure("base.Append") != 0) {
    Trace(Format("base.Append %d refused", type));
    return;  // the holder releases the handle
  }
  Trace(Format("base.Append %d", type));
  S().handles[{base, type}].push_back(handle.Detach());
}

RZLIBBASE_API IDC_AutoSPtr<T_CmdHandle> Remove(T_Base* base, cmd_type type, T_CmdHandle* handle) {
  std::vector<T_CmdHandle*>& list = S().handles[{base, type}];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it != handle) continue;
    list.erase(it);
    Trace(Format("base.Remove %d", type));
    return IDC_AutoSPtr<T_CmdHandle>(handle);
  }
  Trace(Format("base.Remove %d: not registered", type));
  return IDC_AutoSPtr<T_CmdHandle>();
}

RZLIBBASE_API Veltra_Iterator MessageNode(T_Base* base) {
  if (base == nullptr) return nullptr;
  const std::string path = Format("rzlibbase-messages/m%d", S().next_message++);
  Veltra_MakeDirTree_tps(nullptr, nullptr, path.c_str());
  Veltra_Iterator node = Veltra_AllocIterator_tps(nullptr, nullptr, path.c_str());
  Trace(Format("base.MessageNode -> %s", node != nullptr ? path.c_str() : "null"));
  if (node != nullptr) S().messages[node] = path;
  return node;
}

RZLIBBASE_API int32_t SendCommand(T_Base* base, cmd_type type, Veltra_Iterator* message) {
  Veltra_Iterator node = message != nullptr ? *message : nullptr;
  Trace(node != nullptr ? Format("base.SendCommand %d text %s", type, MessageText(node).c_str())
                        : Format("base.SendCommand %d", type));
  int32_t ran = 0;
  // A handle may remove itself while it runs: walk a copy.
  const std::vector<T_CmdHandle*> list = S().handles[{base, type}];
  for (T_CmdHandle* handle : list) {
    int32_t out = -1;
    handle->Run(type, node, &out);
    Trace(Format("base.Run %d -> %d", type, out));
    ++ran;
  }
  if (node != nullptr && VeltraTandem_TakeFailure("base.ConsumeMessage") == 0) {
    auto it = S().messages.find(node);
    const std::string path = it != S().messages.end() ? it->second : std::string();
    if (it != S().messages.end()) S().messages.erase(it);
    Veltra_Free_t(node);
    if (!path.empty()) Veltra_Remove_tpsi(nullptr, nullptr, path.c_str(), 0);
    *message = nullptr;
    Trace(Format("base.ConsumeMessage %d", type));
  }
  return ran;
}

RZLIBBASE_API bool CommandEnabled(T_Base*, int32_t id) {
  const Command* command = Find(id);
  const bool enabled = command != nullptr && command->enabled;
  Trace(Format("base.CommandEnabled %d -> %d", id, enabled ? 1 : 0));
  return enabled;
}

RZLIBBASE_API bool CommandKnown(T_Base*, int32_t id) {
  const bool known = Find(id) != nullptr;
  Trace(Format("base.CommandKnown %d -> %d", id, known ? 1 : 0));
  return known;
}

RZLIBBASE_API bool CommandChecked(T_Base*, int32_t id) {
  const Command* command = Find(id);
  const bool checked = command != nullptr && command->checked;
  Trace(Format("base.CommandChecked %d -> %d", id, checked ? 1 : 0));
  return checked;
}

RZLIBBASE_API int32_t CommandText(T_Base*, int32_t id, int32_t kind, char* buffer, int32_t size) {
  const Command* command = Find(id);
  int32_t written = 0;
  if (command != nullptr && command->has_text && buffer != nullptr && size > 0) {
    written = static_cast<int32_t>(command->text.size()) < size - 1 ? static_cast<int32_t>(command->text.size())
                                                                    : size - 1;
    command->text.copy(buffer, static_cast<size_t>(written));
    buffer[written] = '\0';
  }
  Trace(Format("base.CommandText %d kind %d size %d -> %d", id, kind, size, written));
  return written;
}

RZLIBBASE_API T_Image* CommandImage(T_Base*, int32_t id, int32_t variant) {
  Trace(Format("base.CommandImage %d variant %d", id, variant));
  return ImageOf(id * 16 + variant);
}

RZLIBBASE_API T_Image* ServiceImage(T_Base*, int32_t index) {
  Trace(Format("base.ServiceImage %d", index));
  return (index == 200 || index == 201) ? ImageOf(-index) : nullptr;
}

RZLIBBASE_API bool RunCommand(T_Base*, int32_t id, int64_t value) {
  const Command* command = Find(id);
  const bool ran = command != nullptr && command->enabled;
  Trace(Format("base.RunCommand %d %lld -> %d", id, static_cast<long long>(value), ran ? 1 : 0));
  return ran;
}

}  // namespace main_ns

extern "C" RZLIBBASE_API void RzLibBase_DefineCommand(int32_t id, const char* text, int enabled, int checked) {
  Command& command = S().commands[id];
  command.has_text = text != nullptr;
  command.text = text != nullptr ? text : "";
  command.enabled = enabled != 0;
  command.checked = checked != 0;
}

extern "C" RZLIBBASE_API void RzLibBase_ForgetCommands(void) { S().commands.clear(); }

extern "C" RZLIBBASE_API int32_t RzLibBase_HandleCount(main_ns::T_Base* base, main_ns::cmd_type type) {
  auto it = S().handles.find({base, type});
  return it != S().handles.end() ? static_cast<int32_t>(it->second.size()) : 0;
}
