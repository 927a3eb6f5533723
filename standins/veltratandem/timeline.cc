// Stand-in for the outside timeline library "object.timeline": its nodes,
// the handle words, word 33 (initialisation for application type 2, which
// gives the node a "timeline.kind" text) and word 84, the node's component
// object. The component objects form the graph the project library wires
// for application type 4:
//   object  --QueryInterface GUID_TimelineObjectManager--> manager
//   manager --GUID_TimelineParam--> param --T_TimelineParam--> params
//   manager --T_Query--> query; query's operation makes "created"
//   created --T_VumData--> vumdata
// Every operation is traced with its arguments (identifiers by name) and
// each QueryInterface can be refused through the companion's controls
// ("manager.QueryInterface T_Query"). The objects keep reference counts,
// traced at each Release, so a test sees that every reference handed out
// came back.
#include <map>

#include "timeline/timeline_components.h"

#include "standin_library.h"

namespace {

using standin_library::Format;

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

struct Guid {
  uint8_t bytes[16];
};

// The objects live as long as the library: the count starts with the
// stand-in's own reference and a deleting destructor frees nothing.
template <class Interface>
class Component : public Interface {
 public:
  explicit Component(const char* name) : name_(name) {}
  int32_t QueryInterface(const IDC_GUID* id, IDC_Unknown** out) override;
  uint32_t AddRef() override { return static_cast<uint32_t>(++count_); }
  uint32_t Release() override {
    --count_;
    standin_library::Trace(Format("%s.Release -> %d", name_, count_));
    return static_cast<uint32_t>(count_);
  }
  void ReadGuid(IDC_NamedGUID*) override {}

  const char* Name() const { return name_; }
  // Identifier name -> the object offered under it.
  std::map<std::string, IDC_Unknown*> offers;

 protected:
  void* DeletingDestructor(uint32_t flags) override {
    standin_library::Trace(Format("%s.DeletingDestructor %u", name_, flags));
    return this;
  }

 private:
  const char* name_;
  int32_t count_ = 1;
};

class TimelineParams : public Component<interface_kcom_ns::IDC_TimelineParams> {
 public:
  using Component::Component;
  int32_t SetParameter(int32_t id, int32_t kind, const void* data, int32_t size, int32_t flags) override;
};

class Query : public Component<interface_kcom_ns::IDC_Query> {
 public:
  using Component::Component;
  int32_t Create(const IDC_NamedGUID* what, IDC_Unknown** out, IDC_Unknown* argument) override;
};

class VumData : public Component<interface_kcom_ns::IDC_VumData> {
 public:
  using Component::Component;
  int32_t SetParameter(int32_t id, const void* data, int32_t size, int32_t flags) override;
};

using Plain = Component<IDC_Unknown>;

struct NamedId {
  const char* name;
  Guid guid;
};

// The identifiers in the byte order of their 16-byte records.
const NamedId kIds[] = {
    {"GUID_TimelineObjectManager",
     {{0xFE, 0x92, 0xDD, 0x62, 0xA4, 0x0E, 0x8E, 0x42, 0x90, 0x0C, 0x0A, 0x82, 0xC2, 0x99, 0xB8, 0x7C}}},
    {"GUID_TimelineParam",
     {{0xC9, 0x8F, 0x2C, 0x1A, 0xAD, 0xA5, 0xE3, 0x4B, 0xBE, 0x12, 0xC7, 0x1B, 0x2C, 0x16, 0x99, 0x6D}}},
    {"T_TimelineParam",
     {{0xE7, 0x91, 0x5A, 0x74, 0x34, 0x72, 0x07, 0x4F, 0xB9, 0x0A, 0xDB, 0x2B, 0x2C, 0x8E, 0x82, 0x15}}},
    {"GUID_TimelineSubVumostaV1",
     {{0xF7, 0xD0, 0x30, 0x29, 0xE2, 0xA6, 0xB7, 0x48, 0xA9, 0x99, 0x1D, 0x19, 0x14, 0x93, 0x28, 0xB9}}},
    {"T_Query",
     {{0xFB, 0x64, 0xDF, 0xF6, 0xD8, 0x90, 0xFE, 0x49, 0x9F, 0x32, 0x10, 0xAE, 0x29, 0xDC, 0x57, 0x38}}},
    {"GUID_TimelineCreateObject",
     {{0x72, 0x34, 0x39, 0xAF, 0x66, 0xBA, 0x77, 0x49, 0x92, 0xF0, 0x85, 0xAB, 0x4A, 0x7D, 0x9E, 0x1D}}},
    {"T_VumData",
     {{0x34, 0x0C, 0xD7, 0xA3, 0x80, 0xB1, 0x0C, 0x48, 0x81, 0x39, 0x9A, 0xBE, 0x2F, 0xA8, 0x63, 0xDF}}},
};

std::string IdName(const void* id) {
  if (id == nullptr) return "null";
  for (const NamedId& known : kIds)
    if (memcmp(known.guid.bytes, id, 16) == 0) return known.name;
  return "unknown";
}

// A named identifier record: the 16 bytes, then a pointer to its name.
std::string NamedIdText(const void* record) {
  if (record == nullptr) return "null";
  const char* name = nullptr;
  memcpy(&name, static_cast<const uint8_t*>(record) + 16, sizeof(name));
  return IdName(record) + "(" + (name ? name : "null") + ")";
}

template <class Interface>
int32_t Component<Interface>::QueryInterface(const IDC_GUID* id, IDC_Unknown** out) {
  const std::string wanted = IdName(id);
  auto offered = offers.find(wanted);
  const bool refused =
      VeltraTandem_TakeFailure((std::string(name_) + ".QueryInterface " + wanted).c_str()) != 0;
  IDC_Unknown* answer = (offered == offers.end() || refused) ? nullptr : offered->second;
  if (out != nullptr) *out = answer;
  if (answer != nullptr) answer->AddRef();
  standin_library::Trace(Format("%s.QueryInterface %s -> %d", name_, wanted.c_str(), answer ? 0 : -1));
  return answer ? 0 : -1;
}

int32_t TimelineParams::SetParameter(int32_t id, int32_t kind, const void* data, int32_t size,
                                     int32_t flags) {
  standin_library::Trace(Format("%s.SetParameter %d %d %s %d %d -> 0", Name(), id, kind,
                                NamedIdText(data).c_str(), size, flags));
  return 0;
}

Plain g_object("object");
Plain g_manager("manager");
Plain g_param("param");
TimelineParams g_params("params");
Query g_query("query");
Plain g_created("created");
VumData g_vumdata("vumdata");

// The name of one of the objects above, for the trace.
const char* ObjectName(IDC_Unknown* object) {
  if (object == nullptr) return "null";
  if (object == &g_params) return g_params.Name();
  if (object == &g_query) return g_query.Name();
  if (object == &g_vumdata) return g_vumdata.Name();
  for (Plain* plain : {&g_object, &g_manager, &g_param, &g_created})
    if (object == plain) return plain->Name();
  return "unknown";
}

int32_t Query::Create(const IDC_NamedGUID* what, IDC_Unknown** out, IDC_Unknown* argument) {
  Plain* made = nullptr;
  if (IdName(what) == "GUID_TimelineCreateObject" && !VeltraTandem_TakeFailure("query.Run")) {
    made = &g_created;
    made->AddRef();
  }
  if (out != nullptr) *out = made;
  standin_library::Trace(Format("%s.Run %s %s -> %s", Name(), NamedIdText(what).c_str(), ObjectName(argument),
                                made ? made->Name() : "null"));
  return made ? 0 : -1;
}

int32_t VumData::SetParameter(int32_t id, const void* data, int32_t size, int32_t flags) {
  int32_t value = 0;
  if (data != nullptr && size == 4) memcpy(&value, data, 4);
  standin_library::Trace(Format("%s.SetParameter %d value=%d %d %d -> 0", Name(), id, value, size, flags));
  return 0;
}

standin_library::Library g_timeline("timeline", "timeline");

int32_t InitTimeline(void* handle, int32_t mode) {
  auto* node = static_cast<standin_library::NodeHandle*>(handle);
  int32_t done = 0;
  if (node != nullptr && !g_timeline.Fails("word33"))
    done = Veltra_SetCString_tpss(node->iterator, nullptr, "timeline.kind", "initialised");
  std::string name;
  g_timeline.TraceCall(
      Format("word33 %s %d -> %d", standin_library::Library::HandleName(node, name), mode, done));
  return done;
}

IDC_Unknown* TimelineObject(void* handle) {
  auto* node = static_cast<standin_library::NodeHandle*>(handle);
  Plain* object = (node != nullptr && !g_timeline.Fails("word84")) ? &g_object : nullptr;
  if (object != nullptr) object->AddRef();
  std::string name;
  g_timeline.TraceCall(Format("word84 %s -> %s", standin_library::Library::HandleName(node, name),
                              object ? object->Name() : "null"));
  return object;
}

struct Setup {
  Setup() {
    standin_library::InstallNodeWords<g_timeline>();
    g_timeline.SetWord(timeline_ns::kWordInitTimeline, &InitTimeline);
    g_timeline.SetWord(timeline_ns::kWordTimelineObject, &TimelineObject);
    g_object.offers["GUID_TimelineObjectManager"] = &g_manager;
    g_manager.offers["GUID_TimelineParam"] = &g_param;
    g_manager.offers["T_Query"] = &g_query;
    g_param.offers["T_TimelineParam"] = &g_params;
    g_created.offers["T_VumData"] = &g_vumdata;
  }
} g_setup;

}  // namespace

STANDIN_LIBRARY_PROTOCOL(g_timeline)
