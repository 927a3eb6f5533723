/*
 * Plays the host side for a plug-in running in the same process and records what the plug-in does
 * with it. TestHost loads the DLL and hands it a HostObject, from which the plug-in queries a
 * definition factory and a logger; the definitions it fills in become DefinitionRecords that
 * outlive them. Register turns the effect's recorded parameters into the starting values of the
 * ParameterStore, and CreateObjects finds the class identifiers in the same records, so Register
 * has to come first. Initialize, Render, Edit and Reset then build a fresh context around the
 * shared store and log for one call and drop it afterwards. Parameter writes go straight into the
 * store, which is how one call's result reaches the next or a file.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "avx2_host/test_host.h"
#include "standin/com_object.h"
#include "standin/host_text.h"

namespace avx2_host {

using namespace avx2;
using LogPtr = std::shared_ptr<std::vector<std::string>>;

std::string GuidText(const GUID& guid) { return standin_text::GuidText(guid); }

std::string Narrow(const wchar_t* text) { return standin_text::Narrow(text); }

namespace {

using standin_text::Format;

// Changed with interlocked operations because a plug-in may release host objects on a thread of
// its own.
volatile LONG g_liveObjects = 0;
OperationHook g_operationHook;

// Every operation the plug-in calls on a host object begins here.
void Called(const char* operation) {
  // The methods here call this before they record or hand out anything, so a hook that throws
  // leaves no half-made log line or output value behind.
  if (g_operationHook) g_operationHook(operation);
}

// A getter's operation: the value in *out.
template <class T>
AvxResult Answer(const char* operation, T* out, T value) {
  // The hook runs before the null check, so it also sees calls that are then refused for a null
  // pointer.
  Called(operation);
  if (!out) return kAvxBadArgument;
  *out = value;
  return kAvxOk;
}

// Reference counting and QueryInterface for the host's objects: IUnknown and
// the one interface identifier each answers; counted while they live.
template <class Interface>
class Object : public standin_com::T_Object<Interface, kAvxBadArgument, kAvxNoInterface> {
 public:
  explicit Object(const GUID& iid) : standin_com::T_Object<Interface, kAvxBadArgument, kAvxNoInterface>(iid) {
    // Counting in the constructor and destructor ties the count to the object's life, not to its
    // reference count: an object held by three references counts once.
    InterlockedIncrement(&g_liveObjects);
  }
  ~Object() override { InterlockedDecrement(&g_liveObjects); }
};

// --- Definitions -----------------------------------------------------------

std::string AttributeValue(const GUID& type, const void* value, int32_t length) {
  // Text is tested first because its length could equal one of the sizes below: one wide character
  // and its terminator take 4 bytes on Windows and would print as a number. The text is read up to
  // its terminator, not by length.
  if (IsEqualGUID(type, kTypeWideText)) return "\"" + Narrow(static_cast<const wchar_t*>(value)) + "\"";
  if (length == 4) return Format("%d", *static_cast<const int32_t*>(value));
  // Beyond text the choice goes by size alone, so a 16-byte value prints as an identifier whatever
  // its type says; a value of 8 bytes gives just "8 bytes".
  if (length == 16) return GuidText(*static_cast<const GUID*>(value));
  return Format("%d bytes", length);
}

// What the definition interfaces share. The record is held jointly with the factory's list, so
// what was written here can still be read after the plug-in has released the definition.
template <class Interface>
class Definition : public Object<Interface> {
 public:
  Definition(const GUID& iid, std::shared_ptr<DefinitionRecord> record) : Object<Interface>(iid), record_(record) {}
  AvxResult STDMETHODCALLTYPE SetAttribute(const GUID& key, const GUID& type, const void* value,
                                           int32_t length) override {
    Called("definition attribute");
    if (!value) return kAvxBadArgument;
    record_->lines.push_back("attribute " + GuidText(key) + " type=" + GuidText(type) + " " +
                             AttributeValue(type, value, length));
    // CreateObjects later compares this identifier with the component of each "edit" record to
    // find the UI that belongs to the effect. A value of another size is logged but not taken.
    if (IsEqualGUID(key, kAttrEditComponent) && length == sizeof(GUID))
      record_->editComponent = *static_cast<const GUID*>(value);
    // The bytes are kept raw and become the parameter's first stored value in Register. They must
    // be set before the parameter is added to an effect, because AddParameter copies the record as
    // it stands then.
    if (IsEqualGUID(key, kAttrParamDefault))
      record_->own.defaultValue.assign(static_cast<const uint8_t*>(value),
                                       static_cast<const uint8_t*>(value) + length);
    return kAvxOk;
  }

 protected:
  std::shared_ptr<DefinitionRecord> record_;
};

class PluginDefinition : public Definition<IPluginDefinition> {
 public:
  using Definition::Definition;
  AvxResult STDMETHODCALLTYPE Initialize(const GUID& plugin, int32_t major, int32_t minor, const wchar_t* file,
                                         const GUID& vendor, const wchar_t* vendorName, int32_t a,
                                         int32_t b) override {
    Called("definition initialize");
    record_->lines.push_back("initialize " + GuidText(plugin) + Format(" %d %d ", major, minor) + Narrow(file) +
                             " " + GuidText(vendor) + " \"" + Narrow(vendorName) + Format("\" %d %d", a, b));
    return kAvxOk;
  }
};

class ParameterDefinition : public Definition<IParameterDefinition> {
 public:
  using Definition::Definition;
  AvxResult STDMETHODCALLTYPE Initialize(const GUID& id, const wchar_t* name, const wchar_t* displayName,
                                         const GUID& type, int32_t a, int32_t b, int32_t c,
                                         const void* null) override {
    Called("definition initialize");
    // Kept as fields besides the log line, because AddParameter copies them into the effect's
    // record and Register builds the store from that copy.
    record_->own.id = id;
    record_->own.name = Narrow(name);
    record_->own.type = type;
    record_->lines.push_back("initialize " + GuidText(id) + " " + Narrow(name) + " " + Narrow(displayName) + " " +
                             GuidText(type) + Format(" %d %d %d %s", a, b, c, null ? "pointer" : "null"));
    return kAvxOk;
  }
  const ParameterRecord& parameter() const { return record_->own; }
};

// Serves both effect and edit definitions: the factory passes the interface identifier to answer,
// and the record's kind tells the two apart afterwards.
class ComponentDefinition : public Definition<IComponentDefinition> {
 public:
  using Definition::Definition;
  AvxResult STDMETHODCALLTYPE Initialize(const GUID& component, const GUID& type, int32_t a, int32_t b,
                                         const GUID& cls, const wchar_t* name) override {
    Called("definition initialize");
    record_->lines.push_back("initialize " + GuidText(component) + " " + GuidText(type) + Format(" %d %d ", a, b) +
                             GuidText(cls) + " \"" + Narrow(name) + "\"");
    // CreateObjects depends on these: component is matched against an effect's editComponent, and
    // cls is the class asked of the plug-in's factory.
    record_->component = component;
    record_->cls = cls;
    record_->name = Narrow(name);
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE AddInput(const GUID& input, const wchar_t* name, int32_t zero) override {
    Called("definition input");
    // EffectDefinition counts lines that begin with "input " to tell a transition from a filter,
    // so this prefix must stay as it is and no other line may start with it.
    record_->lines.push_back("input " + GuidText(input) + " " + Narrow(name) + Format(" %d", zero));
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE AddOutput(const GUID& output, const wchar_t* name, int32_t zero) override {
    Called("definition output");
    record_->lines.push_back("output " + GuidText(output) + " " + Narrow(name) + Format(" %d", zero));
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE AddLayout(int32_t layout, int32_t one, int32_t zero) override {
    Called("definition layout");
    record_->lines.push_back(Format("layout %d %d %d", layout, one, zero));
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE AddParameter(IUnknown* parameter) override {
    Called("definition parameter");
    IParameterDefinition* definition = nullptr;
    // The query proves that the object answers the parameter interface and takes a reference,
    // which is given back below.
    if (!parameter ||
        parameter->QueryInterface(kIID_ParameterDefinition, reinterpret_cast<void**>(&definition)) != S_OK)
      return kAvxBadArgument;
    // The cast to the host's own class presumes a definition made by DefinitionFactory; no other
    // implementation of the interface may be passed in.
    const ParameterRecord& own = static_cast<ParameterDefinition*>(definition)->parameter();
    // This is a copy: attributes set on the parameter definition after this point show up in its
    // own record but not in the effect's list.
    record_->parameters.push_back(own);
    record_->lines.push_back("parameter " + own.name);
    definition->Release();
    return kAvxOk;
  }
};

class EditPreview : public Object<IEditPreview> {
 public:
  explicit EditPreview(LogPtr log) : Object(kIID_EditPreview), log_(log) {}
  AvxResult STDMETHODCALLTYPE Start(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override {
    Called("preview start");
    log_->push_back(Format("preview start %d %d %d %d %d", a, b, c, d, e));
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE PreviewImage(const void* pixels, int32_t width, int32_t height, int32_t stride,
                                           int32_t eight, int32_t two) override {
    Called("preview image");
    log_->push_back(Format("preview image %s %d %d %d %d %d", pixels ? "pixels" : "null", width, height, stride,
                           eight, two));
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE End() override {
    Called("preview end");
    log_->push_back("preview end");
    return kAvxOk;
  }

 private:
  // Shared ownership keeps the log alive for an object the plug-in still holds after the TestHost
  // is gone.
  LogPtr log_;
};

// Makes the definitions and the edit preview by class identifier. It holds a plain pointer to the
// HostObject's record list, so it must not be used after that object is destroyed.
class DefinitionFactory : public Object<IDefinitionFactory> {
 public:
  DefinitionFactory(LogPtr log, std::vector<std::shared_ptr<DefinitionRecord>>* records)
      : Object(kIID_DefinitionFactory), log_(log), records_(records) {}
  AvxResult STDMETHODCALLTYPE CreateInstance(const GUID& cls, IUnknown* outer, const GUID& iid,
                                             void** out) override {
    Called("definition factory create");
    if (!out) return kAvxBadArgument;
    *out = nullptr;
    // Aggregation is refused with the standard COM answer; *out has already been set to null by
    // then.
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* made = nullptr;
    auto record = std::make_shared<DefinitionRecord>();
    if (IsEqualGUID(cls, kCLSID_PluginDefinition)) {
      record->kind = "plugin";
      made = new PluginDefinition(kIID_PluginDefinition, record);
    } else if (IsEqualGUID(cls, kCLSID_EffectDefinition)) {
      record->kind = "effect";
      made = new ComponentDefinition(kIID_EffectDefinition, record);
    } else if (IsEqualGUID(cls, kCLSID_EditDefinition)) {
      record->kind = "edit";
      made = new ComponentDefinition(kIID_EditDefinition, record);
    } else if (IsEqualGUID(cls, kCLSID_ParameterDefinition)) {
      record->kind = "parameter";
      made = new ParameterDefinition(kIID_ParameterDefinition, record);
    } else if (IsEqualGUID(cls, kCLSID_EditPreview)) {
      log_->push_back("preview made");
      made = new EditPreview(log_);
    } else {
      return CLASS_E_CLASSNOTAVAILABLE;
    }
    // An edit preview leaves the kind empty, which keeps it out of the list; it reports to the log
    // instead. The list follows the order in which definitions were asked for.
    if (!record->kind.empty()) records_->push_back(record);
    // The query gives the caller its own reference and the Release drops the one from creation. If
    // the interface is not answered, that Release destroys the object, while its record stays in
    // the list.
    const HRESULT answer = made->QueryInterface(iid, out);
    made->Release();
    return static_cast<AvxResult>(answer);
  }

 private:
  LogPtr log_;
  std::vector<std::shared_ptr<DefinitionRecord>>* records_;
};

class Logger : public Object<ILogger> {
 public:
  explicit Logger(LogPtr log) : Object(kIID_Logger), log_(log) {}
  AvxResult STDMETHODCALLTYPE Log(int32_t level, const char* format, int32_t value) override {
    Called("logger log");
    char text[512];
    // The plug-in's format is filled with the one integer the interface carries, so it may hold at
    // most one integer conversion. Text beyond 511 characters is cut off.
    snprintf(text, sizeof(text), format ? format : "", value);
    // The finished text is appended, not formatted a second time, so percent signs in it survive.
    // Trailing newlines are dropped to keep one entry per line: level 1, "frame %d\n" and 10 give
    // "logger 1 frame 10".
    std::string line = Format("logger %d ", level) + text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    log_->push_back(line);
    return kAvxOk;
  }

 private:
  LogPtr log_;
};

}  // namespace

// The host object: the definition factory, the logger, the definitions made.
class HostObject : public Object<IUnknown> {
 public:
  explicit HostObject(LogPtr log) : Object(IID_IUnknown), log_(log) {}
  // Answers two interfaces the object does not implement itself by making a new object for each
  // query, so two queries for the logger give two objects. The creation reference passes to the
  // caller, who must release it; other identifiers go to the base class.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    Called("host query");
    if (!out) return kAvxBadArgument;
    if (IsEqualGUID(iid, kIID_DefinitionFactory)) {
      *out = static_cast<IDefinitionFactory*>(new DefinitionFactory(log_, &records_));
      return S_OK;
    }
    if (IsEqualGUID(iid, kIID_Logger)) {
      log_->push_back("logger asked");
      *out = static_cast<ILogger*>(new Logger(log_));
      return S_OK;
    }
    return Object<IUnknown>::QueryInterface(iid, out);
  }
  // Public because TestHost::definitions hands it out and the factories append to it through a
  // pointer.
  std::vector<std::shared_ptr<DefinitionRecord>> records_;

 private:
  LogPtr log_;
};

namespace {

// Describes how an image lies in memory, from a copy of the setup, so it stays usable after its
// image is released.
class Layout : public Object<ILayout> {
 public:
  explicit Layout(const ImageSetup& setup) : Object(IID_IUnknown), setup_(setup) {}
  int32_t STDMETHODCALLTYPE IsBottomUp() override {
    Called("layout bottom-up");
    return setup_.bottomUp ? 1 : 0;
  }
  int32_t STDMETHODCALLTYPE Kind() override {
    Called("layout kind");
    return setup_.kind;
  }
  int32_t STDMETHODCALLTYPE Depth() override {
    Called("layout depth");
    return setup_.depth;
  }

 private:
  ImageSetup setup_;
};

// An image over a buffer: its own, or the host's output buffer.
class Image : public Object<IImage> {
 public:
  Image(const ImageSetup& setup, std::vector<uint8_t>* buffer, uint8_t fill) : Object(IID_IUnknown), setup_(setup) {
    // A row takes four bytes per pixel whatever depth the setup reports, and the stride is
    // positive even for a bottom-up image, which only the layout reveals. A width of 720 gives
    // 2880, and 576 rows make 1,658,880 bytes.
    stride_ = setup.width * 4;
    // Without a buffer from outside the image owns its pixels and they go when it is destroyed.
    // The output image uses the TestHost's buffer, so the rendered bytes outlast it.
    if (!buffer) buffer = &own_;
    // Filling happens at construction, so asking for the output image again wipes what was drawn
    // into that buffer before.
    buffer->assign(static_cast<size_t>(stride_) * setup.height, fill);
    pixels_ = buffer->data();
  }
  AvxResult STDMETHODCALLTYPE Width(int32_t* out) override { return Answer("image width", out, setup_.width); }
  AvxResult STDMETHODCALLTYPE Height(int32_t* out) override { return Answer("image height", out, setup_.height); }
  AvxResult STDMETHODCALLTYPE FieldMode(int32_t* out) override {
    return Answer("image field mode", out, setup_.fieldMode);
  }
  AvxResult STDMETHODCALLTYPE FieldParity(int32_t* out) override {
    return Answer("image field parity", out, setup_.fieldParity);
  }
  AvxResult STDMETHODCALLTYPE RowStride(int32_t plane, int32_t* out) override {
    // A plane other than 0 is refused before the operation hook is reached.
    return plane == 0 ? Answer("image row stride", out, stride_) : kAvxBadArgument;
  }
  // The method's name hides the class of the same name inside this class, hence the qualified name
  // in the new expression. Each call makes a new object that the caller releases.
  AvxResult STDMETHODCALLTYPE Layout(ILayout** out) override {
    Called("image layout");
    if (!out) return kAvxBadArgument;
    *out = new avx2_host::Layout(setup_);
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE Pixels(void** out) override {
    Called("image pixels");
    if (!out) return kAvxBadArgument;
    *out = pixels_;
    return kAvxOk;
  }

 private:
  ImageSetup setup_;
  std::vector<uint8_t> own_;
  uint8_t* pixels_ = nullptr;
  int32_t stride_ = 0;
};

class InputClip : public Object<IInputClip> {
 public:
  InputClip(int32_t index, const ImageSetup& setup, LogPtr log)
      : Object(IID_IUnknown), index_(index), setup_(setup), log_(log) {}
  AvxResult STDMETHODCALLTYPE FrameImage(int32_t frame, int32_t second, int32_t third, IImage** out) override {
    Called("clip frame image");
    if (!out) return kAvxBadArgument;
    // The requested frame reaches the log only; the pixels handed out are the same for every
    // frame.
    log_->push_back(Format("frame image input=%d frame=%d %d %d", index_, frame, second, third));
    *out = new Image(setup_, nullptr, static_cast<uint8_t>(0x10 * (index_ + 1)));
    return kAvxOk;
  }

 private:
  int32_t index_;
  ImageSetup setup_;
  LogPtr log_;
};

// A view of one entry in the store, not a copy: a write is seen at once by other views of the same
// entry. Map entries keep their address, so the pointer holds until the entry is erased or the
// store destroyed.
class Parameter : public Object<IParameter> {
 public:
  Parameter(StoredParameter* stored, LogPtr log, std::string name)
      : Object(IID_IUnknown), stored_(stored), log_(log), name_(name) {}
  AvxResult STDMETHODCALLTYPE Size(int32_t* out) override {
    Called("parameter size");
    if (!out) return kAvxBadArgument;
    *out = static_cast<int32_t>(stored_->bytes.size());
    return kAvxOk;
  }
  // A read asks the stored type and at most the stored size.
  AvxResult STDMETHODCALLTYPE Read(const GUID& type, void* buffer, int32_t length) override {
    Called("parameter read");
    // A shorter read is allowed and gives the leading bytes: 2 of a 4-byte value succeeds, 5 is
    // refused. The type must match exactly.
    if (!buffer || !IsEqualGUID(type, stored_->type) || length < 0 ||
        static_cast<size_t>(length) > stored_->bytes.size())
      return kAvxBadArgument;
    memcpy(buffer, stored_->bytes.data(), static_cast<size_t>(length));
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE Write(const GUID& type, const void* buffer, int32_t length) override {
    Called("parameter write");
    if (!buffer || !IsEqualGUID(type, stored_->type) || length < 0) return kAvxBadArgument;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // The new length replaces the old one, so a write may grow or shrink the value; the type never
    // changes here.
    stored_->bytes.assign(bytes, bytes + length);
    log_->push_back(Format("write %s %d bytes", name_.c_str(), length));
    return kAvxOk;
  }

 private:
  StoredParameter* stored_;
  LogPtr log_;
  std::string name_;
};

// What the effect sees of its project during one call. The setup is copied, so changes made
// through TestHost::setup() show from the next call on; store and names are pointers into the
// TestHost, which must outlive the context.
class EffectContext : public Object<IEffectContext> {
 public:
  EffectContext(const ContextSetup& setup, int32_t inputs, ParameterStore* store,
                const std::map<std::string, std::string>* names, LogPtr log)
      : Object(IID_IUnknown), setup_(setup), inputs_(inputs), store_(store), names_(names), log_(log) {}
  AvxResult STDMETHODCALLTYPE Width(int32_t* out) override { return Answer("context width", out, setup_.width); }
  AvxResult STDMETHODCALLTYPE Height(int32_t* out) override { return Answer("context height", out, setup_.height); }
  AvxResult STDMETHODCALLTYPE DisplayAspect(double* out) override {
    return Answer("context display aspect", out, setup_.displayAspect);
  }
  AvxResult STDMETHODCALLTYPE LengthInFrames(int32_t* out) override {
    return Answer("context length", out, setup_.length);
  }
  AvxResult STDMETHODCALLTYPE NumberOfInputs(int32_t* out) override { return Answer("context inputs", out, inputs_); }
  AvxResult STDMETHODCALLTYPE FrameRate(double* out) override {
    return Answer("context frame rate", out, setup_.frameRate);
  }
  AvxResult STDMETHODCALLTYPE InputClip(int32_t index, const GUID& a, const GUID& b, IInputClip** out) override {
    Called("context input clip");
    // Valid indexes run from 0 to inputs_ - 1: a filter's context has only index 0, a transition's
    // has 0 and 1.
    if (!out || index < 0 || index >= inputs_ || !IsEqualGUID(a, kInputClipA) || !IsEqualGUID(b, kInputClipB))
      return kAvxBadArgument;
    *out = new avx2_host::InputClip(index, setup_.image, log_);
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE Parameter(const GUID& id, const GUID& iid, IParameter** out) override {
    Called("context parameter");
    if (!out || !IsEqualGUID(iid, kIID_Parameter)) return kAvxBadArgument;
    *out = nullptr;
    // Only parameters already in the store can be opened, and Register puts them there; an unknown
    // identifier leaves *out null.
    StoredParameter* stored = store_->Find(id);
    if (!stored) return kAvxBadArgument;
    // The name serves the "write" log lines; without one the identifier text stands in.
    auto name = names_->find(GuidText(id));
    *out = new avx2_host::Parameter(stored, log_, name != names_->end() ? name->second : GuidText(id));
    return kAvxOk;
  }

 private:
  ContextSetup setup_;
  int32_t inputs_;
  ParameterStore* store_;
  const std::map<std::string, std::string>* names_;
  LogPtr log_;
};

class FrameObject : public Object<IFrameObject> {
 public:
  explicit FrameObject(int32_t frame) : Object(IID_IUnknown), frame_(frame) {}
  AvxResult STDMETHODCALLTYPE FrameNumber(int32_t* out) override {
    Called("frame number");
    *out = frame_;
    return kAvxOk;
  }

 private:
  int32_t frame_;
};

class TimeObject : public Object<ITimeObject> {
 public:
  TimeObject(double position, int32_t value) : Object(IID_IUnknown), position_(position), value_(value) {}
  AvxResult STDMETHODCALLTYPE Position(double* out) override {
    Called("time position");
    *out = position_;
    return kAvxOk;
  }
  AvxResult STDMETHODCALLTYPE Integer(int32_t* out) override {
    Called("time integer");
    *out = value_;
    return kAvxOk;
  }

 private:
  double position_;
  int32_t value_;
};

// Hands the renderer an image over the TestHost's output buffer. That buffer is sized and zeroed
// when the image is asked for, not when this holder is made.
class OutputHolder : public Object<IOutputHolder> {
 public:
  OutputHolder(const ImageSetup& setup, std::vector<uint8_t>* buffer)
      : Object(IID_IUnknown), setup_(setup), buffer_(buffer) {}
  AvxResult STDMETHODCALLTYPE Image(int32_t zero, const GUID& a, const GUID& b, IImage** out) override {
    Called("output image");
    if (!out || zero != 0 || !IsEqualGUID(a, kOutputImageA) || !IsEqualGUID(b, kOutputImageB))
      return kAvxBadArgument;
    *out = new avx2_host::Image(setup_, buffer_, 0);
    return kAvxOk;
  }

 private:
  ImageSetup setup_;
  std::vector<uint8_t>* buffer_;
};

// Releases a host-side reference at the end of a scope.
template <class T>
struct Ref {
  // Takes over the reference from creation. The plug-in's call is finished before the destructor
  // runs, so the object lives at least through the call, and longer if the plug-in took a
  // reference.
  T* object;
  ~Ref() {
    if (object) object->Release();
  }
};

}  // namespace

// --- What the tests ask of the host as a whole ------------------------------

void SetOperationHook(OperationHook hook) { g_operationHook = std::move(hook); }

// The host object itself counts, so a TestHost whose plug-in keeps nothing stands at 1 between
// calls, not at 0.
LONG LiveHostObjects() { return g_liveObjects; }

// --- The parameter store ---------------------------------------------------

StoredParameter* ParameterStore::Find(const GUID& id) {
  // Keys are the text form of the identifier, so a lookup works only if both sides made the text
  // with GuidText.
  auto found = values_.find(GuidText(id));
  return found != values_.end() ? &found->second : nullptr;
}

int32_t ParameterStore::Int(const GUID& id) {
  StoredParameter* stored = Find(id);
  int32_t value = 0;
  // A missing parameter or one that is not exactly 4 bytes reads as 0, which a caller cannot tell
  // from a stored 0.
  if (stored && stored->bytes.size() == sizeof(value)) memcpy(&value, stored->bytes.data(), sizeof(value));
  return value;
}

// Each parameter as its identifier text, its type text, a size and the bytes.
bool ParameterStore::Save(const std::string& path) const {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  for (const auto& [id, stored] : values_) {
    const std::string type = GuidText(stored.type);
    const uint32_t size = static_cast<uint32_t>(stored.bytes.size());
    // Both texts are written without a length or terminator, so the format rests on GuidText
    // giving exactly 38 characters. A 4-byte parameter takes 38 + 38 + 4 + 4 = 84 bytes.
    fwrite(id.data(), 1, 38, file);
    fwrite(type.data(), 1, 38, file);
    fwrite(&size, sizeof(size), 1, file);
    fwrite(stored.bytes.data(), 1, size, file);
  }
  return fclose(file) == 0;
}

// Replaces values in entries that exist already and never adds one, so Register must have filled
// the store before; loading into an empty store changes nothing yet still answers true.
bool ParameterStore::Load(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char id[38];
  char type[38];
  uint32_t size = 0;
  // The size limit of 16,777,216 bytes stops the loop before a damaged size can cause a huge
  // allocation. A file that ends early keeps the records read up to there.
  while (fread(id, 1, 38, file) == 38 && fread(type, 1, 38, file) == 38 && fread(&size, sizeof(size), 1, file) == 1 &&
         size < (1u << 24)) {
    auto found = values_.find(std::string(id, 38));
    std::vector<uint8_t> bytes(size);
    // The bytes are read even when the parameter is unknown, because the next record starts right
    // after them.
    if (size && fread(bytes.data(), 1, size, file) != size) break;
    // A value whose type differs from the one now defined is dropped, so the parameter keeps its
    // default.
    if (found != values_.end() && GuidText(found->second.type) == std::string(type, 38)) found->second.bytes = bytes;
  }
  fclose(file);
  return true;
}

// --- The driver ------------------------------------------------------------

namespace {

// A missing export gives null, which Register, CreateObjects and ReleaseObjects test before they
// call.
template <class Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

TestHost::TestHost(const std::string& pluginPath, bool transition, const ContextSetup& setup)
    : transition_(transition), setup_(setup), log_(std::make_shared<std::vector<std::string>>()) {
  // Made before the library is loaded, so the destructor can release it even when loading failed.
  host_ = new HostObject(log_);
  module_ = LoadLibraryA(pluginPath.c_str());
  if (!module_) return;
  registerPlugin = Export<RegisterPluginFn>(module_, "ACFRegisterPlugin");
  registerComponent = Export<RegisterComponentFn>(module_, "ACFRegisterComponent");
  getClassFactory = Export<GetClassFactoryFn>(module_, "ACFGetClassFactory");
  canUnloadNow = Export<CanUnloadNowFn>(module_, "ACFCanUnloadNow");
}

TestHost::~TestHost() {
  // The order matters: the plug-in's objects run code from its module, so they are released before
  // FreeLibrary unmaps it.
  ReleaseObjects();
  host_->Release();
  if (module_) FreeLibrary(module_);
}

IUnknown* TestHost::hostObject() const { return host_; }

const std::vector<std::shared_ptr<DefinitionRecord>>& TestHost::definitions() const {
  return static_cast<HostObject*>(host_)->records_;
}

// Lets the plug-in describe itself and its four components, stopping at the first failure. Stored
// values are reset to the defaults, so a saved file has to be loaded after this call, not before.
AvxResult TestHost::Register() {
  if (!registerPlugin || !registerComponent) return kAvxFailed;
  IUnknown* definition = nullptr;
  AvxResult result = registerPlugin(host_, &definition);
  // The plug-in's answer is not needed any more: what it defined is already in the records.
  if (definition) definition->Release();
  for (int32_t index = 0; result == kAvxOk && index < 4; ++index) {
    definition = nullptr;
    result = registerComponent(host_, index, &definition);
    if (definition) definition->Release();
  }
  // The effect's parameters start from the defaults its definition gave.
  if (const DefinitionRecord* effect = EffectDefinition()) {
    // Runs even after a failed registration, provided a matching effect definition was recorded by
    // then.
    for (const ParameterRecord& parameter : effect->parameters) {
      store_.values()[GuidText(parameter.id)] = StoredParameter{parameter.type, parameter.defaultValue};
      names_[GuidText(parameter.id)] = parameter.name;
    }
  }
  return result;
}

// The effect definition of the kind this host drives: a transition has two inputs.
const DefinitionRecord* TestHost::EffectDefinition() const {
  for (const auto& record : definitions()) {
    if (record->kind != "effect") continue;
    int inputs = 0;
    for (const std::string& line : record->lines) inputs += line.compare(0, 6, "input ") == 0;
    // Exactly two inputs make a transition and any other count a filter; the first match wins. The
    // pointer belongs to the host object's list.
    if ((inputs == 2) == transition_) return record.get();
  }
  return nullptr;
}

// The class identifiers the definitions named: the effect's, and the one of
// the edit UI component its attribute points at.
AvxResult TestHost::CreateObjects() {
  // Drops objects from an earlier call first, so that their references are not lost when the
  // pointers are overwritten.
  ReleaseObjects();
  if (!getClassFactory) return kAvxFailed;
  const DefinitionRecord* effect = EffectDefinition();
  const DefinitionRecord* edit = nullptr;
  for (const auto& record : definitions())
    if (effect && record->kind == "edit" && IsEqualGUID(record->component, effect->editComponent)) edit = record.get();
  if (!effect || !edit) return kAvxFailed;

  auto create = [&](const GUID& cls, const GUID& iid, void** out) {
    avx2::IClassFactory* factory = nullptr;
    // The plug-in is asked for a factory per class, and the factory is released whether or not it
    // could make the object.
    AvxResult result = getClassFactory(host_, &cls, &kIID_ClassFactory, reinterpret_cast<void**>(&factory));
    if (result != kAvxOk) return result;
    result = factory->CreateInstance(host_, nullptr, iid, out);
    factory->Release();
    return result;
  };
  AvxResult result = create(effect->cls, kIID_Effect, reinterpret_cast<void**>(&effect_));
  // If this second step fails, the effect already made stays in effect_ until ReleaseObjects.
  if (result == kAvxOk) result = create(edit->cls, kIID_EditUI, reinterpret_cast<void**>(&editUi_));
  return result;
}

AvxResult TestHost::ReleaseObjects() {
  if (effect_) effect_->Release();
  if (editUi_) editUi_->Release();
  // Clearing the pointers lets this run repeatedly: the destructor calls it again after an
  // explicit call and then only repeats the unload question.
  effect_ = nullptr;
  editUi_ = nullptr;
  // Asked after the releases, so the answer tells whether the plug-in still counts something as in
  // use.
  return canUnloadNow ? canUnloadNow(host_) : kAvxFailed;
}

IEffectContext* TestHost::NewContext() {
  return new EffectContext(setup_, transition_ ? 2 : 1, &store_, &names_, log_);
}

AvxResult TestHost::Initialize() {
  if (!effect_) return kAvxFailed;
  Ref<IEffectContext> context{NewContext()};
  return effect_->InitializeEffect(context.object);
}

AvxResult TestHost::Reset() {
  if (!effect_) return kAvxFailed;
  Ref<IEffectContext> context{NewContext()};
  return effect_->ResetEffect(context.object);
}

AvxResult TestHost::Render(int32_t frame, double position, int32_t timeValue) {
  if (!effect_) return kAvxFailed;
  Ref<IEffectContext> context{NewContext()};
  Ref<IFrameObject> frameObject{new FrameObject(frame)};
  Ref<ITimeObject> time{new TimeObject(position, timeValue)};
  // output_ is a member, so the frame can be read with OutputTop after the call, until another
  // output image is requested.
  Ref<IOutputHolder> output{new OutputHolder(setup_.image, &output_)};
  return effect_->RenderFrame(context.object, nullptr, nullptr, frameObject.object, nullptr, time.object,
                              output.object);
}

AvxResult TestHost::Edit(double position) {
  if (!editUi_) return kAvxFailed;
  Ref<IEffectContext> context{NewContext()};
  Ref<ITimeObject> time{new TimeObject(position, 0)};
  return editUi_->RunEditSession(context.object, time.object);
}

std::string TestHost::OutputTop() const {
  std::string text;
  // Eight bytes are two pixels at four bytes each, giving 16 hex digits; before an output image
  // has been asked for the text is empty.
  for (size_t i = 0; i < output_.size() && i < 8; ++i) text += Format("%02x", output_[i]);
  return text;
}

}  // namespace avx2_host
