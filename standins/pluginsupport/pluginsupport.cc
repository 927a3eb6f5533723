// Stand-in for the outside support library "Mirelanta40PluginSupport.dll" of
// the Premiere filter.
//
// It behaves as far as the plug-in can tell: `Plugin_New` answers an object
// whose operations sit at their places of its table; projects are byte
// blobs; a render reads the source through the plug-in's image source
// "VideoA" and writes the source XOR a key into the output (the key is the
// current project's first byte, 0xFF for the default project); the edit
// "dialog" runs a script that asks the image sources and changes, keeps or
// cancels the project. Every call is logged, records as hex bytes. It reads
// records and the plug-in's image objects by their byte offsets and places
// on purpose: it shares no declaration with the plug-in.
//
// Test controls (exported beside the two entries, see standin_client.h): the
// log, the edit script, a hook called from inside the edit, failures of
// chosen calls, the dialog-open answer. Without a script set, the edit runs
// the script in PLUGINSUPPORT_STANDIN_SCRIPT; with PLUGINSUPPORT_STANDIN_LOG
// set, every log line is also appended to that file.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifndef PLUGINSUPPORT_VERSION
// The build may define another number to make a library of a different version; OpVersion answers
// it.
#define PLUGINSUPPORT_VERSION 6
#endif
#ifndef PLUGINSUPPORT_VARIANT
// Only a label: it appears in the log and is answered by PsStandin_Variant.
#define PLUGINSUPPORT_VARIANT "good"
#endif

#include "standin/call_record.h"
#include "standin/plain_text.h"
#include "standin/record_bytes.h"

// C linkage keeps the names undecorated, since the test client looks them up by their plain text.
#define STANDIN_EXPORT extern "C"

namespace {

using standin_bytes::Bytes;
using standin_bytes::FromHex;
using standin_bytes::Hex;
using standin_bytes::I32;
using standin_bytes::I64;
using standin_bytes::Ptr;
using standin_bytes::Put;

// Cuts at 1023 characters, which is why callers append hex records and logged texts with + and do
// not pass them through here.
std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// A text on one log line: control characters as escapes.
std::string Escaped(const char* text) {
  // Only the line end and the bell are replaced; a null text gives an empty string.
  std::string out;
  for (; text && *text; ++text) {
    if (*text == '\n') out += "\\n";
    else if (*text == '\a') out += "\\a";
    else out += *text;
  }
  return out;
}

// One more than the highest place in use, 33.
constexpr int kPlaces = 34;

// What Plugin_New hands to the plug-in. The table pointer must stay the first member, because the
// caller finds the operations through the first pointer of the object.
struct Object {
  void* const* table;
  int id;
  // Only remembered for OpCurrentProject; a render takes its project from its own record.
  int64_t current = 0;
  bool sourcesValid = false;
  // A function of the plug-in and the value it wants back in each request. Both are stored as
  // given and belong to the plug-in.
  struct Source {
    void* callback;
    void* context;
  };
  std::map<std::string, Source> sources;
};

using ImageCallback = int32_t (*)(void* request);
using Hook = void (*)(void* context);

// State of the whole process: projects, log and test settings are shared by all objects. The lock
// guards it and can be entered again by the thread that holds it, so Log may be called while a
// Locked is alive.
struct State {
  CRITICAL_SECTION lock;
  standin_bytes::T_CallRecord calls;
  std::map<int64_t, Bytes> projects;
  // Starts at 1 because a render takes project 0 as the default project.
  int64_t nextProject = 1;
  int nextObject = 1;
  HMODULE givenModule = nullptr;
  bool scriptSet = false;
  std::string script;
  Hook hook = nullptr;
  void* hookContext = nullptr;
  int32_t dialogOpen = 0;
  // True while RunEditScript works; OpCapability then reports an open dialog.
  bool inEdit = false;
};

// Made when the DLL is attached and freed when it is detached; the code between uses it without a
// null test.
State* g_state = nullptr;

// Holds the lock until the end of the enclosing block. Code that calls into the plug-in or the
// test closes that block first.
class Locked {
 public:
  Locked() { EnterCriticalSection(&g_state->lock); }
  ~Locked() { LeaveCriticalSection(&g_state->lock); }
};

void Log(const std::string& line) {
  Locked lock;
  g_state->calls.Add(line);
}

bool Failing(const char* name) {
  Locked lock;
  return g_state->calls.Failing(name);
}

std::string Name(const Object* object) { return Format("o%d", object->id); }
std::string ProjectName(int64_t project) { return Format("p%lld", static_cast<long long>(project)); }

// ---------------------------------------------------------------------------
// The library's images, made by its factory for the plug-in's image objects.

struct Image {
  // First member for the same reason as in Object: the receiver calls lock and unlock through it.
  void* const* table;
  int32_t width;
  int32_t height;
  Bytes pixels;
};
void ImageRelease(Image* image) { delete image; }
// Rows are packed, so the row length is exactly four bytes per pixel; a caller that does not need
// it passes null.
uint8_t* ImageLock(Image* image, int32_t* rowBytes) {
  if (rowBytes) *rowBytes = 4 * image->width;
  return image->pixels.data();
}
// The pixels are ordinary memory of the image, so there is nothing to give back.
void ImageUnlock(Image*) {}
// The order is the contract: 0 releases, 1 locks, 2 unlocks.
void* const g_imageTable[3] = {reinterpret_cast<void*>(&ImageRelease), reinterpret_cast<void*>(&ImageLock),
                               reinterpret_cast<void*>(&ImageUnlock)};

struct Factory {
  void* const* table;
};
// The format is only logged; an image has four bytes per pixel in any case and starts as all
// zeros. Sizes outside 1 to 8192 give null.
Image* FactoryNewImage(Factory*, int32_t width, int32_t height, int32_t format) {
  Log(Format("NewImage width=%d height=%d format=%d", width, height, format));
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
  // The cast comes first so that the product is computed in size_t and not in 32-bit int.
  auto* image = new Image{g_imageTable, width, height, Bytes(static_cast<size_t>(4) * width * height, 0)};
  return image;
}
void* const g_factoryTable[1] = {reinterpret_cast<void*>(&FactoryNewImage)};
Factory g_factory = {g_factoryTable};

// The plug-in's image objects: their operations by place.
template <class F>
F ObjectOperation(void* object, int place) {
  // The first pointer of the plug-in's object leads to its table, the same layout this library
  // uses for its own objects.
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<F>(table[place]);
}

// ---------------------------------------------------------------------------
// Asking the plug-in's image sources

// One request: the record is 40 bytes (flags, slot, request, parameters,
// status).
int32_t Ask(Object* object, const char* source, int32_t request, void* parameters, int32_t flags = 0,
            int32_t* status = nullptr) {
  // Copied out under the lock, so that the callback below runs with no lock held and may add or
  // remove sources itself.
  Object::Source found;
  {
    Locked lock;
    auto it = object->sources.find(source);
    // No such source: -1 comes from here, without the plug-in being asked.
    if (it == object->sources.end()) return -1;
    found = it->second;
  }
  // Zeroed first, so the gaps after the two 32-bit fields, bytes 4 to 7 and 20 to 23, have a fixed
  // content.
  uint8_t record[40] = {};
  Put(record, 0, flags);
  Put(record, 8, found.context);
  Put(record, 16, request);
  Put(record, 24, parameters);
  Put(record, 32, status);
  return reinterpret_cast<ImageCallback>(found.callback)(record);
}

// The image of a source: request 16 gives the image object; the object
// makes an image through the factory. Null when any step fails.
Image* SourceImage(Object* object, const char* source, int32_t flags, int32_t frame) {
  // Flags at 0, frame number at 16; the plug-in puts its image object at 8.
  uint8_t parameters[24] = {};
  Put(parameters, 0, flags);
  Put(parameters, 16, frame);
  // Any answer but 1 counts as no image, including the -1 of an unknown source.
  if (Ask(object, source, 16, parameters) != 1) return nullptr;
  void* imageObject = Ptr(parameters, 8);
  if (!imageObject) return nullptr;
  // Places: 3 Release, 5 set the factory, 6 give the image.
  ObjectOperation<void (*)(void*, void*)>(imageObject, 5)(imageObject, &g_factory);
  // The factory has to be set before this call, since the object makes the image with it. The
  // image owns its pixels and so outlives the object released next; the caller must free it with
  // ImageRelease.
  auto* image = ObjectOperation<Image* (*)(void*)>(imageObject, 6)(imageObject);
  ObjectOperation<int32_t (*)(void*)>(imageObject, 3)(imageObject);
  return image;
}

// ---------------------------------------------------------------------------
// The object's operations, by place

Object* Self(void* object) { return static_cast<Object*>(object); }

void OpRelease(void* self) {
  // Logged before the delete, because the name is made from the object's id.
  Log("Release " + Name(Self(self)));
  delete Self(self);
}
int32_t OpVersion(void* self) {
  Log(Format("Version %s -> %d", Name(Self(self)).c_str(), PLUGINSUPPORT_VERSION));
  return PLUGINSUPPORT_VERSION;
}

void RunEditScript(Object* object, void* result, const void* edit);

// Answers 1 even when the script cancels; the outcome is in the result record that RunEditScript
// fills.
int32_t OpEditNew(void* self, void* result, const void* edit) {
  Log("EditNew " + Name(Self(self)) + " rec=" + Hex(edit, 96));
  RunEditScript(Self(self), result, edit);
  return 1;
}
// Runs like a new edit, as the project comes from the edit record; the extra argument is only
// logged.
int32_t OpEditExisting(void* self, void* result, const void* edit, int64_t argument) {
  Log("EditExisting " + Name(Self(self)) + Format(" arg=%lld", static_cast<long long>(argument)) +
      " rec=" + Hex(edit, 96));
  RunEditScript(Self(self), result, edit);
  return 1;
}
int32_t OpProjectInfo(void* self, void* answer, const void* request) {
  Log("ProjectInfo " + Name(Self(self)) + " rec=" + Hex(request, 96));
  // All 40 bytes are cleared first, so fields not set below read as zero in both the failing and
  // the normal answer.
  memset(answer, 0, 40);
  if (Failing("ProjectInfo")) {
    Put(answer, 8, int32_t{-1});
    return 0;
  }
  Put(answer, 0, int32_t{640});
  Put(answer, 4, int32_t{360});
  Put(answer, 24, 1.0);
  Put(answer, 32, 2.0);
  return 1;
}
// One module for the whole process: setting it through one object changes what OpModule answers
// for every other.
void OpSetModule(void* self, HMODULE module) {
  Log("SetModule " + Name(Self(self)));
  Locked lock;
  g_state->givenModule = module;
}
HMODULE OpModule(void*) {
  Locked lock;
  return g_state->givenModule;
}
int32_t OpPluginFreesModule(void*) { return 1; }
void OpSetVersionText(void* self, const char* text) {
  Log("SetVersionText " + Name(Self(self)) + " text=" + Escaped(text));
}
// The object is an explicit first parameter, so the format arguments start after the second. Text
// beyond 2047 characters is cut off.
int32_t OpPrintf(void* self, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Log("Printf " + Name(Self(self)) + " text=" + Escaped(text));
  return 1;
}
void OpSetMode(void* self, int32_t a, int32_t b) { Log(Format("SetMode %s a=%d b=%d", Name(Self(self)).c_str(), a, b)); }
int32_t OpCapability(void*, int32_t which) {
  Locked lock;
  // Only capability 2 is ever answered with 1, either because the test set the dialog open or
  // because an edit is running.
  return which == 2 && (g_state->dialogOpen || g_state->inEdit) ? 1 : 0;
}
int32_t OpAddImageSource(void* self, const char* name, void* callback, void* context) {
  Log("AddImageSource " + Name(Self(self)) + " name=" + name);
  Locked lock;
  // Registering a name again replaces its callback and context.
  Self(self)->sources[name] = Object::Source{callback, context};
  return 1;
}
int32_t OpRemoveImageSource(void* self, const char* name, int32_t flag) {
  Log("RemoveImageSource " + Name(Self(self)) + " name=" + name + Format(" flag=%d", flag));
  Locked lock;
  Self(self)->sources.erase(name);
  // Removing any source makes the whole set invalid, until the plug-in reports its sources as
  // registered again.
  Self(self)->sourcesValid = false;
  return 1;
}
int64_t OpNewProject(void* self, int32_t argument) {
  int64_t id;
  {
    Locked lock;
    // Numbers are never reused, so a freed project's number cannot come to mean a newer one.
    id = g_state->nextProject++;
    // The project exists but is empty, which an edit reports as not existing and a render treats
    // as key 0.
    g_state->projects[id] = Bytes();
  }
  Log("NewProject " + Name(Self(self)) + Format(" arg=%d -> ", argument) + ProjectName(id));
  return id;
}
void OpFreeProject(void* self, int64_t project) {
  Log("FreeProject " + Name(Self(self)) + " " + ProjectName(project));
  Locked lock;
  g_state->projects.erase(project);
}
int32_t OpProjectSize(void* self, int64_t project) {
  Locked lock;
  auto it = g_state->projects.find(project);
  const int32_t size = it == g_state->projects.end() ? 0 : static_cast<int32_t>(it->second.size());
  // Log takes the lock a second time here, which works because the same thread holds it.
  Log("ProjectSize " + Name(Self(self)) + " " + ProjectName(project) + Format(" -> %d", size));
  return size;
}
int32_t OpCopyProject(void* self, int64_t project, int32_t offset, void* buffer, int32_t size) {
  Bytes bytes;
  {
    Locked lock;
    auto it = g_state->projects.find(project);
    if (it != g_state->projects.end()) bytes = it->second;
  }
  // The smaller of the room and the content: 16 bytes of room for a project of 100 give 16. An
  // unknown project has no bytes and answers 0.
  const int32_t copied = size < static_cast<int32_t>(bytes.size()) ? size : static_cast<int32_t>(bytes.size());
  if (copied > 0) memcpy(buffer, bytes.data(), copied);
  Log("CopyProject " + Name(Self(self)) + " " + ProjectName(project) + Format(" offset=%d size=%d", offset, size));
  return copied;
}
int32_t OpLoadProject(void* self, int64_t project, int32_t offset, const void* bytes, int32_t size) {
  // Written before the test for failure, so that refused loads appear in the log with their bytes.
  Log("LoadProject " + Name(Self(self)) + " " + ProjectName(project) + Format(" offset=%d", offset) +
      " bytes=" + Hex(bytes, size > 0 ? size : 0));
  if (Failing("LoadProject") || size < 0) return 0;
  Locked lock;
  const auto* data = static_cast<const uint8_t*>(bytes);
  // Replaces the whole content and creates the project if the number is unknown.
  g_state->projects[project] = Bytes(data, data + size);
  return 1;
}
void OpSetCurrentProject(void* self, int64_t project) {
  Log("SetCurrentProject " + Name(Self(self)) + " " + ProjectName(project));
  Self(self)->current = project;
}
int64_t OpCurrentProject(void* self) { return Self(self)->current; }

int32_t OpRender(void* self, const void* record) {
  Object* object = Self(self);
  // Offset 16 of the render record holds a file name or null; it is only logged.
  const auto* defaultFile = reinterpret_cast<const char*>(Ptr(record, 16));
  Log("Render " + Name(object) + " default=" + (defaultFile ? defaultFile : "none") + " rec=" + Hex(record, 160));
  // A deliberate access violation, to show how the plug-in copes with a crash inside the library;
  // volatile keeps the write from being optimised away.
  if (Failing("RenderFault")) *static_cast<volatile int*>(nullptr) = 1;
  if (Failing("Render")) return 0;
  // Project 0 leaves 0xFF, so a source byte 0x12 becomes 0xED. A project with content gives its
  // first byte. An empty or unknown one gives 0, which copies the source unchanged.
  uint8_t key = 0xFF;
  const int64_t project = I64(record, 24);
  if (project) {
    Locked lock;
    auto it = g_state->projects.find(project);
    key = it != g_state->projects.end() && !it->second.empty() ? it->second[0] : 0;
  }
  // What the source says of itself, as a render reads it first.
  int32_t format = 0, width0 = 0, height0 = 0;
  double rate = 0.0;
  // The answers are not tested: a value the plug-in does not fill in stays 0 and is logged that
  // way.
  Ask(object, "VideoA", 12, &format);
  Ask(object, "VideoA", 10, &width0);
  Ask(object, "VideoA", 11, &height0);
  Ask(object, "VideoA", 5, &rate);
  Log(Format("RenderSource %s format=%#x width=%d height=%d rate=%.3f", Name(object).c_str(), format, width0, height0,
             rate));
  Image* image = SourceImage(object, "VideoA", 0, 0);
  // A missing image is no failed render: the output stays untouched, the answer is 1 and only the
  // log line tells.
  if (!image) {
    Log("Render " + Name(object) + " no-source");
    return 1;
  }
  uint8_t* lastRow = Ptr(record, 72);
  const int32_t stride = I32(record, 80);
  // A nonzero byte at offset 70 halves the number of rows: 480 become 240.
  const int32_t outputHeight = I32(record, 12) / (static_cast<const uint8_t*>(record)[70] ? 2 : 1);
  // Rows and columns are limited to the smaller of image and output, so nothing is scaled and the
  // remaining output keeps its old content.
  const int32_t rows = image->height < outputHeight ? image->height : outputHeight;
  const int32_t width = image->width < I32(record, 8) ? image->width : I32(record, 8);
  for (int32_t row = 0; row < rows; ++row) {
    // Image row 0 goes to the address from offset 72 and each further row one stride on. The
    // arithmetic is signed, so a negative stride walks backwards through memory.
    uint8_t* out = lastRow + static_cast<ptrdiff_t>(row) * stride;
    const uint8_t* in = image->pixels.data() + static_cast<size_t>(row) * 4 * image->width;
    // All four bytes of a pixel are changed alike, so applying the same key again gives the source
    // back.
    for (int32_t i = 0; i < 4 * width; ++i) out[i] = in[i] ^ key;
  }
  ImageRelease(image);
  return 1;
}
int32_t OpImageSourcesValid(void* self) { return Self(self)->sourcesValid ? 1 : 0; }
void OpImageSourcesRegistered(void* self) {
  Log("ImageSourcesRegistered " + Name(Self(self)));
  // The only place that sets the flag; adding a source does not.
  Self(self)->sourcesValid = true;
}
void OpEndWork(void* self) { Log("EndWork " + Name(Self(self))); }
int32_t OpBeginWork(void* self) {
  // Asked before logging so that the line can carry the answer.
  const bool refused = Failing("BeginWork");
  Log("BeginWork " + Name(Self(self)) + (refused ? " -> 0" : " -> 1"));
  return refused ? 0 : 1;
}
void OpHostValue(void* self, int64_t* value) {
  // The object's id sits in the low half: object 3 gives 0x1122334400000003.
  if (value) *value = 0x1122334400000000LL + Self(self)->id;
}
void OpReserved(void*) { Log("reserved-place"); }

// Shared by all objects and filled once at attach, before the first Plugin_New.
void* g_table[kPlaces];

void FillTable() {
  // Every place gets a callable entry first, so that a call to one without an operation, such as
  // 0, 6 or 27, leaves a log line and does not jump through null.
  for (void*& entry : g_table) entry = reinterpret_cast<void*>(&OpReserved);
  const struct {
    int place;
    void* operation;
  } places[] = {
      {1, reinterpret_cast<void*>(&OpRelease)},
      {2, reinterpret_cast<void*>(&OpVersion)},
      {3, reinterpret_cast<void*>(&OpEditNew)},
      {4, reinterpret_cast<void*>(&OpEditExisting)},
      {5, reinterpret_cast<void*>(&OpProjectInfo)},
      {8, reinterpret_cast<void*>(&OpSetModule)},
      {9, reinterpret_cast<void*>(&OpModule)},
      {10, reinterpret_cast<void*>(&OpPluginFreesModule)},
      {11, reinterpret_cast<void*>(&OpSetVersionText)},
      {14, reinterpret_cast<void*>(&OpPrintf)},
      {15, reinterpret_cast<void*>(&OpSetMode)},
      {16, reinterpret_cast<void*>(&OpCapability)},
      {17, reinterpret_cast<void*>(&OpAddImageSource)},
      {18, reinterpret_cast<void*>(&OpRemoveImageSource)},
      {19, reinterpret_cast<void*>(&OpNewProject)},
      {20, reinterpret_cast<void*>(&OpFreeProject)},
      {21, reinterpret_cast<void*>(&OpProjectSize)},
      {22, reinterpret_cast<void*>(&OpCopyProject)},
      {23, reinterpret_cast<void*>(&OpLoadProject)},
      {24, reinterpret_cast<void*>(&OpSetCurrentProject)},
      {25, reinterpret_cast<void*>(&OpCurrentProject)},
      {26, reinterpret_cast<void*>(&OpRender)},
      {28, reinterpret_cast<void*>(&OpImageSourcesValid)},
      {29, reinterpret_cast<void*>(&OpImageSourcesRegistered)},
      {30, reinterpret_cast<void*>(&OpEndWork)},
      {31, reinterpret_cast<void*>(&OpBeginWork)},
      {33, reinterpret_cast<void*>(&OpHostValue)},
  };
  for (const auto& entry : places) g_table[entry.place] = entry.operation;
}

// ---------------------------------------------------------------------------
// The edit's script: words separated by ';'
//   set <hex>          the edited project gets these bytes (status 1)
//   keep               nothing changes (status 0)
//   cancel             the user cancels (status -1)
//   frame <n> <w> <h>  request 3 on "bg": clip frame n as three planes
//   image <n>          request 16 on "VideoA" for frame n, then its image
//   ask <source> <r>   request r on a source; the answer's first 8 bytes
//   hook               calls the test's hook

void RunEditScript(Object* object, void* result, const void* edit) {
  // Fills a result record of 64 bytes: the status goes to offset 8, and the byte at 40 tells
  // whether the project has content.
  memset(result, 0, 64);
  Put(result, 8, int32_t{0});
  std::string script;
  Hook hook;
  void* hookContext;
  {
    Locked lock;
    // A script set by the test wins over the environment. Script and hook are copied, so changing
    // them from inside the hook affects only the next edit.
    script = g_state->scriptSet ? g_state->script : std::string();
    if (!g_state->scriptSet) {
      char text[4096];
      const DWORD length = GetEnvironmentVariableA("PLUGINSUPPORT_STANDIN_SCRIPT", text, sizeof(text));
      // The call answers 0 for an unset variable and the needed size for one that does not fit; in
      // both cases the script stays empty.
      if (length > 0 && length < sizeof(text)) script = text;
    }
    hook = g_state->hook;
    hookContext = g_state->hookContext;
    g_state->inEdit = true;
  }
  // The same number that a "set" step writes to.
  const int64_t project = I64(edit, 32);
  bool exists = false;
  {
    Locked lock;
    auto it = g_state->projects.find(project);
    exists = it != g_state->projects.end() && !it->second.empty();
  }
  int32_t status = 0;
  // The last of set, keep and cancel decides the status: "set 01;cancel" ends with -1, yet the
  // project keeps its new byte. A script with none of them ends with 0.
  for (const std::string& step : standin_text::Pieces(script, ';')) {
    const std::vector<std::string> words = standin_text::Words(step);
    // The step's words after the command; an absent word reads as empty.
    auto word = [&words](size_t index) { return index < words.size() ? words[index] : std::string(); };
    // A word that matches no command below is passed over silently.
    const std::string command = word(0);
    if (command == "set") {
      const std::string hex = word(1);
      Locked lock;
      g_state->projects[project] = FromHex(hex);
      status = 1;
      exists = true;
    } else if (command == "keep") {
      status = 0;
    } else if (command == "cancel") {
      status = -1;
    } else if (command == "frame") {
      // An absent number reads as 0, since atoi gets an empty string.
      const int32_t frame = atoi(word(1).c_str()), width = atoi(word(2).c_str()), height = atoi(word(3).c_str());
      // Each plane has four spare bytes at its end and is filled with 0xEE: a 2 x 2 frame has 8
      // bytes, of which the last four show any write past the end.
      std::vector<Bytes> planes(3, Bytes(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) + 4,
                                         0xEE));
      uint8_t* pointers[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
      // Width at 4, height at 8, the array of the three plane pointers at 24, the frame number at
      // 32.
      uint8_t parameters[40] = {};
      Put(parameters, 4, width);
      Put(parameters, 8, height);
      Put(parameters, 24, static_cast<void*>(pointers));
      Put(parameters, 32, frame);
      const int32_t answer = Ask(object, "bg", 3, parameters);
      std::string line = Format("Frame %d -> %d", frame, answer);
      // Each plane whole, and the bytes past it that must stay untouched.
      for (int p = 0; p < 3; ++p) line += Format(" plane%d=", p) + Hex(planes[p].data(), planes[p].size());
      Log(line);
    } else if (command == "image") {
      const int32_t frame = atoi(word(1).c_str());
      // Passes flags 2, where a render passes 0.
      Image* image = SourceImage(object, "VideoA", 2, frame);
      Log(Format("Image %d -> ", frame) +
          (image ? Format("%dx%d ", image->width, image->height) + Hex(image->pixels.data(), 8) : "none"));
      if (image) ImageRelease(image);
    } else if (command == "ask") {
      const std::string source = word(1);
      const int32_t request = atoi(word(2).c_str());
      // The request must not write more than these eight bytes.
      uint8_t answer[8] = {};
      // Separate from the script's own status, which an "ask" step leaves as it is.
      int32_t status2 = 0;
      const int32_t got = Ask(object, source.c_str(), request, answer, 0x10, &status2);
      Log("Ask " + source + Format(" %d -> %d status=%d answer=", request, got, status2) + Hex(answer, 8));
    } else if (command == "hook") {
      // Called with no lock held but with inEdit still set, so the test can see the library as it
      // is during an open dialog, even from other threads.
      if (hook) hook(hookContext);
    }
  }
  // Written after the last step, so a hook that looks at the result earlier still finds status 0.
  Put(result, 8, status);
  static_cast<uint8_t*>(result)[40] = exists ? 1 : 0;
  Locked lock;
  g_state->inEdit = false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The library's exports

STANDIN_EXPORT void* Plugin_New() {
  auto* object = new Object{g_table, 0};
  {
    Locked lock;
    // Numbers start at 1 and are not reused, so each log name stands for one object.
    object->id = g_state->nextObject++;
  }
  Log("Plugin_New -> " + Name(object) + " variant=" PLUGINSUPPORT_VARIANT);
  return object;
}

// Takes an argument list already started by the caller. A null level or format is logged as empty
// text.
STANDIN_EXPORT int32_t Plugin_VPrintf_sss(const char* level, const char* format, va_list args) {
  char text[4096];
  vsnprintf(text, sizeof(text), format ? format : "", args);
  Log(std::string("VPrintf level=") + (level ? level : "") + " text=" + Escaped(text));
  return 1;
}

// Test controls.

STANDIN_EXPORT int32_t PsStandin_ReadLog(char* buffer, int32_t size) {
  Locked lock;
  return g_state->calls.Read(buffer, size);
}
STANDIN_EXPORT void PsStandin_ClearLog() {
  Locked lock;
  g_state->calls.Clear();
}
STANDIN_EXPORT void PsStandin_SetEditScript(const char* script) {
  Locked lock;
  // An empty script counts as none, just like null, and brings back the one from the environment.
  g_state->scriptSet = script != nullptr && *script != '\0';
  g_state->script = script ? script : "";
}
STANDIN_EXPORT void PsStandin_SetEditHook(Hook hook, void* context) {
  Locked lock;
  // A null hook turns the "hook" step into a step that does nothing.
  g_state->hook = hook;
  g_state->hookContext = context;
}
// The next `count` calls of the named step fail: "Render", "RenderFault",
// "LoadProject", "ProjectInfo", "BeginWork".
STANDIN_EXPORT void PsStandin_FailCalls(const char* name, int32_t count) {
  Locked lock;
  g_state->calls.Fail(name, count);
}
STANDIN_EXPORT void PsStandin_SetDialogOpen(int32_t open) {
  Locked lock;
  // Changes only the answer of OpCapability; an edit in progress reports an open dialog even when
  // this is 0.
  g_state->dialogOpen = open;
}
STANDIN_EXPORT const char* PsStandin_Variant() { return PLUGINSUPPORT_VARIANT; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, [[maybe_unused]] LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    // The order matters: state and lock must exist before the first Log, the log file must be
    // chosen before the attach line to receive it, and the table must be filled before any object
    // is made.
    g_state = new State;
    InitializeCriticalSection(&g_state->lock);
    g_state->calls.UseFileOf("PLUGINSUPPORT_STANDIN_LOG");
    FillTable();
    Log("attach variant=" PLUGINSUPPORT_VARIANT);
  } else if (reason == DLL_PROCESS_DETACH && g_state) {
    // The lock lives inside the state, so it has to be deleted first.
    DeleteCriticalSection(&g_state->lock);
    delete g_state;
    g_state = nullptr;
  }
  return TRUE;
}
