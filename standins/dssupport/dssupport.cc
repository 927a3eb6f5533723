// Stand-in for the outside support library "Mirelanta40DsSupport.dll".
//
// It behaves as far as the plug-ins can tell: instances keep their project as
// a byte blob, renders are deterministic, and the edit "dialog" runs a script
// that calls the plug-in's image callback and changes or keeps the project.
// Every call is logged, records as hex bytes, so that tests can assert what
// the plug-ins passed and in which order. It reads records by their byte
// offsets on purpose: it shares no declaration with the plug-ins.
//
// Test controls (exported beside the 40 entries, see standin_client.h):
// the log, the edit script, a hook called from inside the edit, and failures
// of chosen calls. Without a script set, the edit runs the script in the
// environment variable DSSUPPORT_STANDIN_SCRIPT; with DSSUPPORT_STANDIN_LOG
// set, every log line is also appended to that file.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef DSSUPPORT_VERSION
// A build may define another number beforehand; Ql_Version then answers that one.
#define DSSUPPORT_VERSION 1
#endif

#include "standin/call_record.h"
#include "standin/host_text.h"
#include "standin/plain_text.h"
#include "standin/record_bytes.h"

// C linkage keeps the plain names that lookups by name, such as those in Controls, ask for.
#define STANDIN_EXPORT extern "C"

namespace {

using standin_bytes::Bytes;
using standin_bytes::FromHex;
using standin_bytes::Hex;
using standin_bytes::I32;
using standin_bytes::Ptr;
using standin_bytes::Put;

// One image as the plug-in described it.
struct Image {
  // Tells a described image from an empty slot: Ql_Render_h refuses to run without a set output
  // and a set input 0.
  bool set = false;
  int32_t format = 0;
  // Borrowed from the caller, never freed or copied here, so the pixels must stay valid until the
  // render that uses them is done.
  uint8_t* pixels = nullptr;
  int32_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Answers 0 for a code it does not know. The calls that set render images refuse such a format, so
// a stored image has a nonzero pixel size.
int BytesPerPixel(int32_t format) {
  switch (format) {
    case 1: case 2: case 4: case 15: case 16: return 4;
    case 3: return 3;
    case 8: return 2;
    // The OFX adapter's codes: 8-bit, 16-bit and float channels in BGRA or
    // RGBA order, each also with premultiplied alpha.
    case 25: case 26: case 27: case 28: return 4;
    case 29: case 30: case 31: case 32: return 8;
    case 33: case 34: case 35: case 36: return 16;
    default: return 0;
  }
}

// The object behind an "h" handle. A render needs loaded, a set output and a set input 0; input 1
// is optional.
struct Instance {
  int id;
  Bytes project;
  bool loaded = false;
  Image input[2];
  Image output;
};

struct NotifyEntry {
  int32_t type;
  void* callback;
  void* context;
};

// An edit session, the object behind a "g" handle. It edits its own copy of the project:
// Ql_SetLink_gh fills the copy from the instance, and the instance sees changes only after
// Ql_Apply_g.
struct Gui {
  int id;
  // Not owned. Ql_Free_h clears it when the instance goes, and Ql_Apply_g answers 0 while it is
  // null.
  Instance* link = nullptr;
  Bytes project;
  // Starts at 1, so that the answer 0 of Ql_GetGernerationID_g can only mean a bad handle.
  int32_t generation = 1;
  void* imageCallback = nullptr;
  void* imageContext = nullptr;
  std::vector<NotifyEntry> notifies;
  bool claimed = false;      // "claim": answer claimedSize instead of the project's size
  int32_t claimedSize = 0;
};

using ImageCallback = int32_t (*)(void* request);
using NotifyCallback = int32_t (*)(void* notify);
using Hook = void (*)(void* context);

struct State {
  CRITICAL_SECTION lock;
  standin_bytes::T_CallRecord calls;
  // Shared by all instances, not kept per handle: a value set by Ql_SetV_iai takes effect in the
  // next call that reads it, whichever instance that call is for.
  std::map<int32_t, int32_t> settings;
  std::set<Instance*> instances;
  std::set<Gui*> guis;
  int nextInstance = 1;
  int nextGui = 1;
  bool scriptSet = false;
  std::string script;
  Hook hook = nullptr;
  void* hookContext = nullptr;
  int32_t projectFlags = 0;   // the two flag words of every project's information
  int32_t projectFlags2 = 0;
};

// Created when the DLL is attached and used by the entries without a null check, so nothing here
// may run before DllMain has set it.
State* g_state = nullptr;

// Holds the state's lock for one scope. A critical section may be entered again by the thread that
// owns it, so locked code can call helpers that lock too.
class Locked {
 public:
  Locked() { EnterCriticalSection(&g_state->lock); }
  ~Locked() { LeaveCriticalSection(&g_state->lock); }
};

void Log(const std::string& line) {
  Locked lock;
  g_state->calls.Add(line);
}

using standin_text::Format;

// True when a test asked this call to fail, counting the failure down.
bool Failing(const char* name) {
  // Asking uses up one of the failures set for that name, so an entry should ask only once per
  // call. Entries that test their arguments first with && do not use one up on a call they would
  // refuse anyway.
  Locked lock;
  return g_state->calls.Failing(name);
}

// Checks a handle by looking its address up in the live set. The pointer is not dereferenced
// before it is found, so a null, foreign or already freed handle gives nullptr, and the log shows
// "bad-instance".
Instance* FindInstance(void* handle) {
  Locked lock;
  auto* instance = static_cast<Instance*>(handle);
  return g_state->instances.count(instance) ? instance : nullptr;
}

Gui* FindGui(void* handle) {
  Locked lock;
  auto* gui = static_cast<Gui*>(handle);
  return g_state->guis.count(gui) ? gui : nullptr;
}

std::string Name(const Instance* instance) {
  return instance ? Format("h%d", instance->id) : Format("bad-instance");
}
std::string Name(const Gui* gui) { return gui ? Format("g%d", gui->id) : Format("bad-gui"); }

// A key that was never set reads as 0. Key 4 picks the kind used by DefaultProject and
// Ql_Render_h: 1 for a transition, 2 for a filter.
int32_t Setting(int32_t key) {
  Locked lock;
  auto it = g_state->settings.find(key);
  return it == g_state->settings.end() ? 0 : it->second;
}

// Reads both record layouts. An input record has its index at offset 0 and its format at 4, while
// an output record has its format at 0; the other offsets are the same. The frame answer of the
// image callback uses the input layout.
Image ReadImage(const void* record, bool output) {
  Image image;
  image.set = true;
  image.format = output ? I32(record, 0) : I32(record, 4);
  image.pixels = Ptr(record, 8);
  image.stride = I32(record, 16);
  image.width = I32(record, 28);
  image.height = I32(record, 32);
  return image;
}

// The first bytes of the image's top row as the library sees it.
std::string TopRow(const Image& image) {
  const int bpp = BytesPerPixel(image.format);
  if (!image.pixels || bpp == 0 || image.height <= 0 || image.width <= 0) return "none";
  // At most 8 bytes: a 3-byte format gives 6 bytes at width 2 and 8 at width 10.
  const int bytes = image.width * bpp < 8 ? image.width * bpp : 8;
  return Hex(image.pixels, bytes);
}

// The text is stored without its terminator, so the sizes a reader sees are 18 bytes for kind 1,
// 14 for kind 2 and 7 for anything else.
Bytes DefaultProject(int32_t kind) {
  const char* text = kind == 1 ? "default-transition" : kind == 2 ? "default-filter" : "default";
  return Bytes(text, text + strlen(text));
}

std::string CurrentScript() {
  {
    Locked lock;
    // An empty script that was set still wins over the environment variable, which lets a test ask
    // for an edit that does nothing. The return is a copy, so the lock is not held while the steps
    // run.
    if (g_state->scriptSet) return g_state->script;
  }
  char text[4096];
  const DWORD length = GetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", text, sizeof(text));
  // When the buffer is too small, GetEnvironmentVariableA answers the size it needs, which is not
  // below 4096; such a script is dropped as a whole rather than run cut off.
  return length > 0 && length < sizeof(text) ? std::string(text, length) : std::string();
}

// One step of the scripted edit dialog.
void RunStep(Gui* gui, const std::vector<std::string>& words) {
  const std::string& verb = words[0];
  auto callback = reinterpret_cast<ImageCallback>(gui->imageCallback);
  if (verb == "frame" && words.size() == 3) {
    // The parameters hold the input number at offset 4 and the frame at 8. The request holds the
    // context at 8, the request kind at 16, and pointers to the parameters at 24 and the answer at
    // 40. With 8-byte pointers the last one ends exactly at byte 48.
    uint8_t parameters[16] = {};
    Put<int32_t>(parameters, 4, atoi(words[1].c_str()));
    // strtoul keeps frame numbers above the signed range, such as 3000000000, which atoi could not
    // represent.
    Put<uint32_t>(parameters, 8, static_cast<uint32_t>(strtoul(words[2].c_str(), nullptr, 10)));
    uint8_t answer[56];
    memset(answer, 0xEE, sizeof(answer));  // offset 0 must be left as it was
    uint8_t request[48] = {};
    Put<void*>(request, 8, gui->imageContext);
    Put<int32_t>(request, 16, 1);
    Put<void*>(request, 24, parameters);
    Put<void*>(request, 40, answer);
    // Without a registered callback the step logs -1 instead of calling through null.
    const int32_t result = callback ? callback(request) : -1;
    Image image = ReadImage(answer, false);
    // The pixels are looked at only after the answer 1. Otherwise the image may still consist of
    // the 0xEE filling, and its pointer would lead nowhere.
    Log(Format("callback frame input=%s frame=%s -> %d rec=", words[1].c_str(), words[2].c_str(), result) +
        Hex(answer, sizeof(answer)) + " top=" + (result == 1 ? TopRow(image) : std::string("none")));
  } else if (verb == "timing" || verb == "request") {
    uint8_t answer[48] = {};
    uint8_t request[48] = {};
    Put<void*>(request, 8, gui->imageContext);
    // "timing" sends kind 2; "request 7" sends kind 7 and "request" alone sends 0, so a test can
    // try kinds the plug-in may not know. No parameters are passed, and the answer starts as
    // zeros.
    Put<int32_t>(request, 16, verb == "timing" ? 2 : atoi(words.size() > 1 ? words[1].c_str() : "0"));
    Put<void*>(request, 40, answer);
    const int32_t result = callback ? callback(request) : -1;
    Log(Format("callback %s -> %d rec=", verb.c_str(), result) + Hex(answer, sizeof(answer)));
  } else if (verb == "nullrequest") {
    const int32_t result = callback ? callback(nullptr) : -1;
    Log(Format("callback nullrequest -> %d", result));
  } else if (verb == "notify" && words.size() == 3) {
    const int32_t type = atoi(words[1].c_str());
    uint8_t notify[24] = {};
    Put<int32_t>(notify, 0, type);
    Put<double>(notify, 16, atof(words[2].c_str()));
    // Calls each entry registered for this type, in the order of registration and with its own
    // context. If none matches, nothing is logged.
    for (const NotifyEntry& entry : gui->notifies) {
      if (entry.type != type) continue;
      Put<void*>(notify, 8, entry.context);
      const int32_t result = reinterpret_cast<NotifyCallback>(entry.callback)(notify);
      Log(Format("callback notify type=%d -> %d", type, result));
    }
  } else if (verb == "set" && words.size() == 2) {
    gui->project = FromHex(words[1]);
    // The generation rises even when the new bytes equal the old ones. The instance keeps its
    // project until Ql_Apply_g.
    ++gui->generation;
    Log("edit set " + words[1]);
  } else if (verb == "touch") {
    // Raises the generation without changing a byte, so that a test can tell a plug-in that
    // compares generations from one that compares projects.
    ++gui->generation;
    Log("edit touch");
  } else if (verb == "claim" && words.size() == 2) {
    // Stays in force for the rest of the session; no step takes it back.
    gui->claimed = true;
    gui->claimedSize = atoi(words[1].c_str());
    Log("edit claim " + words[1]);
  } else if (verb == "hook") {
    Hook hook;
    void* context;
    {
      // The hook is copied under the lock but called outside it, so that it may wait for another
      // thread that itself calls into the library.
      Locked lock;
      hook = g_state->hook;
      context = g_state->hookContext;
    }
    // Logged before the call, so the line is there even if the hook faults and does not come back.
    Log("edit hook");
    if (hook) hook(context);
  } else {
    // Also reached by a known verb with the wrong number of words: "set" without its hex word
    // changes nothing and is logged here.
    Log("edit unknown-step " + verb);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The 40 entries.

STANDIN_EXPORT int32_t Ql_Version() {
  Log(Format("Ql_Version -> %d", DSSUPPORT_VERSION));
  return DSSUPPORT_VERSION;
}

// A new instance or session, numbered in its own series ("h1", "g1", ...).
template <class T>
T* NewObject(const char* call, char letter, std::set<T*>& live, int& next) {
  // A failed creation takes no number: when h1 is followed by a failed call, the next instance is
  // h2.
  if (Failing(call)) {
    Log(Format("%s -> 0", call));
    return nullptr;
  }
  auto* object = new T;
  {
    // live and next refer to members of the shared state, so the number is taken and the handle
    // made valid under one lock.
    Locked lock;
    object->id = next++;
    live.insert(object);
  }
  Log(Format("%s -> %c%d", call, letter, object->id));
  return object;
}

STANDIN_EXPORT void* Ql_NewInstance() {
  return NewObject("Ql_NewInstance", 'h', g_state->instances, g_state->nextInstance);
}

STANDIN_EXPORT int32_t Ql_Free_h(void* handle) {
  Instance* instance = FindInstance(handle);
  Log("Ql_Free_h " + Name(instance));
  if (!instance) return 0;
  {
    // Removing the handle and clearing the links happen under one lock and before the delete, so
    // no session is left pointing at freed memory.
    Locked lock;
    g_state->instances.erase(instance);
    // A session may outlive its instance; it then has nothing to apply to.
    for (Gui* gui : g_state->guis)
      if (gui->link == instance) gui->link = nullptr;
  }
  delete instance;
  return 1;
}

STANDIN_EXPORT int32_t Ql_ObtainPrj_hai(void* handle, const void* data, int32_t size) {
  Instance* instance = FindInstance(handle);
  // A refused call leaves the earlier project and the loaded mark as they were.
  const bool ok = instance && data && size > 0 && !Failing("Ql_ObtainPrj_hai");
  Log("Ql_ObtainPrj_hai " + Name(instance) + " bytes=" + (data && size > 0 ? Hex(data, size) : "") +
      Format(" -> %d", ok ? 1 : 0));
  if (!ok) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  instance->project.assign(bytes, bytes + size);
  instance->loaded = true;
  return 1;
}

STANDIN_EXPORT int32_t Ql_ObtainPrj_hi(void* handle, int32_t zero) {
  Instance* instance = FindInstance(handle);
  // The kind is read at the time of this call, so key 4 must be set before it; without that, kind
  // 0 gives the plain "default" project.
  const int32_t kind = Setting(4);
  const bool ok = instance && !Failing("Ql_ObtainPrj_hi");
  Log("Ql_ObtainPrj_hi " + Name(instance) + Format(" arg=%d kind=%d -> %d", zero, kind, ok ? 1 : 0));
  if (!ok) return 0;
  instance->project = DefaultProject(kind);
  instance->loaded = true;
  return 1;
}

STANDIN_EXPORT int32_t Ql_ObtainPrjFileName_hs([[maybe_unused]] void* handle, [[maybe_unused]] const char* name) {
  Log("Ql_ObtainPrjFileName_hs");
  return 0;
}

// Releases what the last render definition held; the project stays loaded.
STANDIN_EXPORT int32_t Ql_ReleasePrj_h(void* handle) {
  Instance* instance = FindInstance(handle);
  Log("Ql_ReleasePrj_h " + Name(instance));
  if (instance) instance->input[0] = instance->input[1] = instance->output = Image();
  return instance ? 1 : 0;
}

STANDIN_EXPORT int32_t Ql_BeginRenderDef_h(void* handle) {
  Instance* instance = FindInstance(handle);
  Log("Ql_BeginRenderDef_h " + Name(instance));
  if (!instance) return 0;
  // Each render definition starts empty. An input 1 left from an earlier transition would
  // otherwise be mixed into the next render.
  instance->input[0] = instance->input[1] = instance->output = Image();
  return 1;
}

STANDIN_EXPORT int32_t Ql_SetRenderInput_ha(void* handle, const void* record) {
  Instance* instance = FindInstance(handle);
  int32_t result = 0;
  if (instance && record && !Failing("Ql_SetRenderInput_ha")) {
    const int32_t index = I32(record, 0);
    Image image = ReadImage(record, false);
    // A refused record leaves the slot as it was. Width and height are not tested here; with a
    // height of 0 the render simply finds no source rows.
    if ((index == 0 || index == 1) && image.pixels && BytesPerPixel(image.format) > 0) {
      instance->input[index] = image;
      result = 1;
    }
  }
  // The whole 56 bytes are logged, though fewer are used, so the caller's record must be readable
  // to that length.
  Log("Ql_SetRenderInput_ha " + Name(instance) + " rec=" + (record ? Hex(record, 56) : "null") +
      Format(" -> %d", result));
  return result;
}

STANDIN_EXPORT int32_t Ql_SetRenderOutput_ha(void* handle, const void* record) {
  Instance* instance = FindInstance(handle);
  int32_t result = 0;
  if (instance && record) {
    Image image = ReadImage(record, true);
    if (image.pixels && BytesPerPixel(image.format) > 0) {
      instance->output = image;
      result = 1;
    }
  }
  Log("Ql_SetRenderOutput_ha " + Name(instance) + " rec=" + (record ? Hex(record, 56) : "null") +
      Format(" -> %d", result));
  return result;
}

STANDIN_EXPORT int32_t Ql_SetRenderInfo_ha(void* handle, const void* record) {
  Instance* instance = FindInstance(handle);
  // The record is only logged, not kept: nothing in it changes the render.
  const int32_t result = instance && record ? 1 : 0;
  Log("Ql_SetRenderInfo_ha " + Name(instance) + " rec=" + (record ? Hex(record, 56) : "null") +
      Format(" kind=%d -> %d", Setting(4), result));
  return result;
}

// Renders the inverse of input 0; a transition takes the lower half of the
// picture (the rows after the middle, counted from the top) from input 1.
STANDIN_EXPORT int32_t Ql_Render_h(void* handle) {
  Instance* instance = FindInstance(handle);
  const int32_t kind = Setting(4);
  int32_t result = 0;
  std::string top = "none";
  // "RenderFault": the render faults inside the library, as a broken picture
  // could make it.
  if (Failing("RenderFault")) *static_cast<volatile int*>(nullptr) = 1;
  if (instance && instance->loaded && instance->output.set && instance->input[0].set &&
      !Failing("Ql_Render_h")) {
    const Image& out = instance->output;
    const Image& a = instance->input[0];
    // A transition without a second input takes both halves from input 0.
    const Image& b = instance->input[1].set ? instance->input[1] : a;
    // Taken before any pixel is written, so the log shows the input even when the output shares
    // its memory.
    top = TopRow(a);
    const int bpp = BytesPerPixel(out.format);
    for (int row = 0; row < out.height; ++row) {
      // Integer division gives the middle row of an odd height to the lower half: with height 5,
      // rows 0 and 1 come from a and rows 2 to 4 from b.
      const Image& source = kind == 1 && row >= out.height / 2 ? b : a;
      // Rows the source lacks, or whose pixel size differs from the output's, keep what the output
      // held; the call still answers 1.
      if (row >= source.height || BytesPerPixel(source.format) != bpp) continue;
      const int width = out.width < source.width ? out.width : source.width;
      // The offset is computed in pointer width, so large pictures do not overflow 32 bits and a
      // negative stride walks upwards in memory.
      const uint8_t* from = source.pixels + static_cast<intptr_t>(row) * source.stride;
      uint8_t* to = out.pixels + static_cast<intptr_t>(row) * out.stride;
      // Inverts byte by byte, alpha included and whatever the channel depth, so a test can work
      // out the expected bytes without knowing the format.
      for (int i = 0; i < width * bpp; ++i) to[i] = static_cast<uint8_t>(255 - from[i]);
    }
    result = 1;
  }
  Log("Ql_Render_h " + Name(instance) + Format(" kind=%d in0top=", kind) + top + Format(" -> %d", result));
  return result;
}

STANDIN_EXPORT int32_t Ql_Render_hi(void* handle, int32_t zero) {
  Log(Format("Ql_Render_hi arg=%d", zero));
  // Logs a line of its own and then the one of Ql_Render_h, so one call shows up as two lines.
  return Ql_Render_h(handle);
}

STANDIN_EXPORT int32_t Ql_GetNumOfStorePrj_h([[maybe_unused]] void* handle) {
  Log("Ql_GetNumOfStorePrj_h");
  return 1;
}

// The two-pass read: a null buffer asks the size.
int32_t ReadBytes(const char* call, const std::string& who, const Bytes& project, const int32_t* claimed,
                  int32_t part, void* buffer, int32_t size) {
  int32_t result;
  // The size query counts as a call too: one failure asked for hits the query, and the read after
  // it succeeds.
  if (Failing(call)) {
    result = -1;
  } else if (!buffer) {
    // A claimed size changes only this answer. With an 18-byte project and a claim of 4, a read
    // into 4 bytes then gets -1; with a claim of 100, a read into 100 bytes copies 18 and answers
    // 18.
    result = claimed ? *claimed : static_cast<int32_t>(project.size());
  } else if (size < static_cast<int32_t>(project.size())) {
    // Failure is -1 because 0 is the honest size of an empty project. Nothing is copied in part.
    result = -1;
  } else {
    memcpy(buffer, project.data(), project.size());
    result = static_cast<int32_t>(project.size());
  }
  Log(Format("%s ", call) + who + Format(" part=%d buffer=%s size=%d -> %d", part, buffer ? "set" : "null", size, result));
  return result;
}

STANDIN_EXPORT int32_t Ql_ReadPrjStore_hiisi(void* handle, int32_t part, [[maybe_unused]] int32_t zero, void* buffer,
                                             int32_t size) {
  Instance* instance = FindInstance(handle);
  if (!instance) {
    Log("Ql_ReadPrjStore_hiisi " + Name(instance) + " -> -1");
    return -1;
  }
  return ReadBytes("Ql_ReadPrjStore_hiisi", Name(instance), instance->project, nullptr, part, buffer, size);
}

STANDIN_EXPORT void* Ql_NewGui() { return NewObject("Ql_NewGui", 'g', g_state->guis, g_state->nextGui); }

STANDIN_EXPORT int32_t Ql_Free_g(void* handle) {
  Gui* gui = FindGui(handle);
  Log("Ql_Free_g " + Name(gui));
  if (!gui) return 0;
  {
    Locked lock;
    g_state->guis.erase(gui);
  }
  delete gui;
  return 1;
}

STANDIN_EXPORT int32_t Ql_SetLink_gh(void* guiHandle, void* instanceHandle) {
  Gui* gui = FindGui(guiHandle);
  Instance* instance = FindInstance(instanceHandle);
  Log("Ql_SetLink_gh " + Name(gui) + " " + Name(instance));
  if (!gui || !instance) return 0;
  gui->link = instance;
  // A copy taken now: a project the instance loads later does not reach the session unless it is
  // linked again.
  gui->project = instance->project;
  return 1;
}

STANDIN_EXPORT int32_t Ql_Apply_g(void* handle) {
  Gui* gui = FindGui(handle);
  Log("Ql_Apply_g " + Name(gui));
  if (!gui || !gui->link) return 0;
  gui->link->project = gui->project;
  // Applying also makes an instance renderable that never loaded a project itself.
  gui->link->loaded = true;
  return 1;
}

STANDIN_EXPORT int32_t Ql_GetGernerationID_g(void* handle) {
  Gui* gui = FindGui(handle);
  const int32_t generation = gui ? gui->generation : 0;
  Log("Ql_GetGernerationID_g " + Name(gui) + Format(" -> %d", generation));
  return generation;
}

STANDIN_EXPORT int32_t Ql_GetPrjInfo_ha(void* handle, void* record) {
  Instance* instance = FindInstance(handle);
  // The mask is logged but selects nothing: every field is filled whatever it says. A failed call
  // leaves the record untouched.
  const int32_t mask = record ? I32(record, 0) : 0;
  const bool ok = instance && record && !Failing("Ql_GetPrjInfo_ha");
  int32_t flags = 0, flags2 = 0;
  {
    Locked lock;
    flags = g_state->projectFlags;
    flags2 = g_state->projectFlags2;
  }
  if (ok) {
    Put<int32_t>(record, 4, 720);
    Put<int32_t>(record, 8, 576);
    Put<int32_t>(record, 12, flags);
    Put<double>(record, 16, 4.5);
    Put<double>(record, 24, 25.0);
    Put<double>(record, 32, 1.0);
    Put<int32_t>(record, 40, flags2);
  }
  Log("Ql_GetPrjInfo_ha " + Name(instance) + Format(" mask=%d -> %d", mask, ok ? 1 : 0));
  return ok ? 1 : 0;
}

STANDIN_EXPORT int32_t Ql_RenderPart_haai([[maybe_unused]] void* handle, [[maybe_unused]] void* a,
                                          [[maybe_unused]] void* b, [[maybe_unused]] int32_t i) {
  Log("Ql_RenderPart_haai");
  return 0;
}

STANDIN_EXPORT int32_t Ql_DoEdit_ga(void* handle, const void* record) {
  Gui* gui = FindGui(handle);
  HWND parent = record ? reinterpret_cast<HWND>(Ptr(record, 0)) : nullptr;
  // Logged before the first step, so parentEnabled shows how the plug-in left its window when it
  // opened the edit: 1 enabled, 0 disabled, -1 no valid window.
  Log("Ql_DoEdit_ga " + Name(gui) + " rec=" + (record ? Hex(record, 56) : "null") +
      Format(" parentEnabled=%d", IsWindow(parent) ? (IsWindowEnabled(parent) ? 1 : 0) : -1));
  if (!gui) return 0;
  // Steps are separated by ';' and run in order on the calling thread: "set 0a0b;claim 100;hook"
  // changes the project, then the size answered for it, then calls the hook. Their log lines fall
  // between the opening and the "closed" line.
  for (const std::string& step : standin_text::Pieces(CurrentScript(), ';')) {
    const std::vector<std::string> words = standin_text::Words(step);
    if (!words.empty()) RunStep(gui, words);
  }
  Log("Ql_DoEdit_ga " + Name(gui) + " closed");
  return 1;
}

STANDIN_EXPORT int32_t Ql_Read_giisi(void* handle, int32_t part, [[maybe_unused]] int32_t zero, void* buffer,
                                     int32_t size) {
  Gui* gui = FindGui(handle);
  // Reads of the session's fourth and fifth part answer the project as the first does.
  if (!gui || (part != 1 && part != 4 && part != 5)) {
    Log("Ql_Read_giisi " + Name(gui) + Format(" part=%d -> -1", part));
    return -1;
  }
  return ReadBytes("Ql_Read_giisi", Name(gui), gui->project, gui->claimed ? &gui->claimedSize : nullptr, part, buffer,
                   size);
}

STANDIN_EXPORT int32_t Ql_Write_giisi([[maybe_unused]] void* handle, [[maybe_unused]] int32_t a,
                                      [[maybe_unused]] int32_t b, [[maybe_unused]] const void* data,
                                      [[maybe_unused]] int32_t size) {
  Log("Ql_Write_giisi");
  return 0;
}

STANDIN_EXPORT int32_t Ql_GetPrjInfo_ga([[maybe_unused]] void* handle, [[maybe_unused]] void* record) {
  Log("Ql_GetPrjInfo_ga");
  return 0;
}

STANDIN_EXPORT int32_t Ql_ImageHandler_gaa(void* handle, [[maybe_unused]] void* a, [[maybe_unused]] void* b) {
  Gui* gui = FindGui(handle);
  Log("Ql_ImageHandler_gaa " + Name(gui));
  // Frame steps after this log -1, as no callback is left.
  if (gui) gui->imageCallback = gui->imageContext = nullptr;
  return gui ? 1 : 0;
}

STANDIN_EXPORT int32_t Ql_Flush() {
  Log("Ql_Flush");
  return 1;
}

STANDIN_EXPORT int32_t Ql_Slie_i(int32_t host) {
  Log(Format("Ql_Slie_i host=%d", host));
  return 1;
}

STANDIN_EXPORT int32_t Ql_SetV_iai(int32_t key, const void* value, int32_t size) {
  // The value is read only when the size is 4, so a shorter buffer is not overrun. Any other call
  // logs value=0 and stores nothing.
  const int32_t stored = value && size == 4 ? I32(value, 0) : 0;
  Log(Format("Ql_SetV_iai key=%d value=%d size=%d", key, stored, size));
  if (!value || size != 4) return 0;
  Locked lock;
  g_state->settings[key] = stored;
  return 1;
}

STANDIN_EXPORT int32_t Ql_ImageHandler_gisaa(void* handle, int32_t kind, const void* reserved, void* callback,
                                             void* context) {
  Gui* gui = FindGui(handle);
  Log("Ql_ImageHandler_gisaa " + Name(gui) +
      Format(" kind=%d reserved=%d callback=%s context=%s", kind, reserved ? 1 : 0, callback ? "set" : "null",
             context ? "set" : "null"));
  if (!gui) return 0;
  // One handler per session: a later call replaces the earlier callback and context.
  gui->imageCallback = callback;
  gui->imageContext = context;
  return 1;
}

STANDIN_EXPORT int32_t Ql_SetPreviewRInfo_ga([[maybe_unused]] void* handle, [[maybe_unused]] void* record) {
  Log("Ql_SetPreviewRInfo_ga");
  return 0;
}

STANDIN_EXPORT int32_t Ql_SetPreviewImage_ga([[maybe_unused]] void* handle, [[maybe_unused]] void* record) {
  Log("Ql_SetPreviewImage_ga");
  return 0;
}

STANDIN_EXPORT int64_t Ql_GraphicsMemSize() {
  Log("Ql_GraphicsMemSize");
  // 256 << 20 is 268435456, which still fits an int before it widens to the 64-bit answer.
  return 256 << 20;
}

STANDIN_EXPORT int32_t Ql_SetNotify_gaia(void* handle, void* callback, int32_t type, void* context) {
  Gui* gui = FindGui(handle);
  Log("Ql_SetNotify_gaia " + Name(gui) +
      Format(" type=%d callback=%s context=%s", type, callback ? "set" : "null", context ? "set" : "null"));
  if (!gui) return 0;
  // Entries add up rather than replace each other, so registering a type twice gets two calls per
  // notify step. A null callback is accepted but not stored, which lets RunStep call each entry
  // without a test.
  if (callback) gui->notifies.push_back({type, callback, context});
  return 1;
}

STANDIN_EXPORT int32_t Ql_CancelEdit_gi([[maybe_unused]] void* handle, [[maybe_unused]] int32_t code) {
  Log("Ql_CancelEdit_gi");
  return 0;
}

STANDIN_EXPORT int32_t Ql_SendCmd_gi([[maybe_unused]] void* handle, [[maybe_unused]] int32_t command) {
  Log("Ql_SendCmd_gi");
  return 0;
}

STANDIN_EXPORT int32_t Ql_VPrintf([[maybe_unused]] const char* format, [[maybe_unused]] va_list args) {
  Log("Ql_VPrintf");
  return 0;
}

STANDIN_EXPORT int32_t Ql_VPrintf_h([[maybe_unused]] void* handle, [[maybe_unused]] const char* format,
                                    [[maybe_unused]] va_list args) {
  Log("Ql_VPrintf_h");
  return 0;
}

STANDIN_EXPORT int32_t Ql_VPrintf_g([[maybe_unused]] void* handle, [[maybe_unused]] const char* format,
                                    [[maybe_unused]] va_list args) {
  Log("Ql_VPrintf_g");
  return 0;
}

// ---------------------------------------------------------------------------
// Test controls.

// The log, one call a line, each line ended by '\n'. Copies when the buffer
// holds it with its terminator; answers the size that needs.
STANDIN_EXPORT int32_t DsStandin_ReadLog(char* buffer, int32_t size) {
  // Reading is not logged itself, so asking for the size does not make the log longer before the
  // read that follows.
  Locked lock;
  return g_state->calls.Read(buffer, size);
}

STANDIN_EXPORT void DsStandin_ClearLog() {
  Locked lock;
  g_state->calls.Clear();
}

// The script the next edits run; null goes back to DSSUPPORT_STANDIN_SCRIPT.
STANDIN_EXPORT void DsStandin_SetEditScript(const char* script) {
  Locked lock;
  g_state->scriptSet = script != nullptr;
  g_state->script = script ? script : "";
}

// Called by the script step "hook", on the thread that runs the edit.
STANDIN_EXPORT void DsStandin_SetEditHook(void (*hook)(void*), void* context) {
  Locked lock;
  g_state->hook = hook;
  g_state->hookContext = context;
}

// The next `count` calls of the named entry fail.
STANDIN_EXPORT void DsStandin_FailCalls(const char* name, int32_t count) {
  Locked lock;
  g_state->calls.Fail(name, count);
}

// The two flag words that Ql_GetPrjInfo_ha reports from now on.
STANDIN_EXPORT void DsStandin_SetProjectFlags(int32_t flags, int32_t flags2) {
  Locked lock;
  g_state->projectFlags = flags;
  g_state->projectFlags2 = flags2;
}

// The value last set for a setting key (0 when never set).
STANDIN_EXPORT int32_t DsStandin_Setting(int32_t key) { return Setting(key); }

// On process exit reserved is not null and the state is left alone: the other threads have already
// been ended, perhaps while holding the lock or the heap, and the system reclaims the memory.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    g_state = new State;
    InitializeCriticalSection(&g_state->lock);
    g_state->calls.UseFileOf("DSSUPPORT_STANDIN_LOG");
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // Unloaded by FreeLibrary: the next load starts from a clean state.
    DeleteCriticalSection(&g_state->lock);
    for (Instance* instance : g_state->instances) delete instance;
    for (Gui* gui : g_state->guis) delete gui;
    delete g_state;
    g_state = nullptr;
  }
  return TRUE;
}
