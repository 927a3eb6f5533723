/*
 * Plays the host side of a plug-in session in memory and records what the plug-in asks for.
 * Requests enter through QueryService, which makes a small service object or hands out a
 * substitute. The service objects keep only a plain pointer back to HostServices, where the log,
 * registered infos, event registrations and sequence settings live, so HostServices has to outlive
 * them. Images come about in two steps: a description's setters collect an ImageSetup, then
 * CreateImage builds the buffers from it. Events run the other way, from Fire to the callbacks
 * that RegisterEvents stored.
 */
#include "edius_host/host_objects.h"

#include <algorithm>
#include <cstring>

namespace edius_host {

namespace {

using standin_text::Format;

}  // namespace

// ---------------------------------------------------------------------------
// Log

void HostLog::Add(const std::string& line) {
  std::lock_guard<std::mutex> hold(mutex_);
  lines_.push_back(line);
}

// Returns a copy made under the lock, so a caller can walk the lines while other threads keep
// adding.
std::vector<std::string> HostLog::lines() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return lines_;
}

// Takes no lock itself: lines() does, and std::mutex is not recursive, so holding it here as well
// would deadlock. An empty prefix matches every line; a line shorter than the prefix never
// matches.
std::vector<std::string> HostLog::LinesOf(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : lines())
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  return found;
}

void HostLog::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  lines_.clear();
}

// ---------------------------------------------------------------------------
// Memory and images

HostMemory::HostMemory(const std::vector<uint8_t>& bytes) : T_Object(IID_IUnknown), allocated_(true), bytes_(bytes) {}

// The old contents are dropped and the block is zero-filled whatever the second argument says.
// Pointers from an earlier Allocate or Bytes must not be used after this call, since the vector
// may move.
void* HostMemory::Allocate(uint32_t bytes, uint32_t) {
  bytes_.assign(bytes, 0);
  allocated_ = true;
  return bytes_.data();
}

// The buffer sizes come from setup_ through rowBytes(), so setup_ must stay declared before
// pixels_ and alpha_. With the default 8 x 4 at 32 bits a row is 8 * 4 = 32 bytes and the picture
// 128; an alpha plane, one byte per pixel, would add 32 bytes of 0xAA.
HostImage::HostImage(const ImageSetup& setup)
    : T_Object(IID_IUnknown),
      setup_(setup),
      pixels_(static_cast<size_t>(rowBytes()) * setup.height, setup.fill),
      alpha_(setup.alphaPlane ? static_cast<size_t>(setup.width) * setup.height : 0, 0xAA) {}

// Either pointer may be null when the caller wants one dimension only. The field argument is
// ignored, so the full height is reported for a single field too.
HRESULT HostImage::GetSize(int32_t* width, int32_t* height, int32_t, int32_t) {
  if (width) *width = setup_.width;
  if (height) *height = setup_.height;
  return S_OK;
}

HRESULT HostImage::GetPixelAspect(int32_t* numerator, int32_t* denominator) {
  *numerator = setup_.aspectNumerator;
  *denominator = setup_.aspectDenominator;
  return S_OK;
}

HRESULT HostImage::GetFrameRate(int32_t* numerator, int32_t* denominator) {
  *numerator = setup_.rateNumerator;
  *denominator = setup_.rateDenominator;
  return S_OK;
}

uint8_t* HostImage::Pixels() {
  // The write through a null pointer raises an access violation on purpose; volatile keeps the
  // compiler from dropping the store. The flag is tested before noPixels and is not cleared here.
  if (faultInPixels) {
    volatile uint8_t* nowhere = nullptr;
    *nowhere = 1;
  }
  return noPixels ? nullptr : pixels_.data();
}

// A row outside the picture gives an empty string, and the count is cut at the row's end. With
// fill 0x10 and the default 8 bytes the text is "1010101010101010".
std::string HostImage::RowHex(int32_t row, int32_t bytes) const {
  std::string text;
  if (row < 0 || row >= setup_.height) return text;
  for (int32_t i = 0; i < bytes && i < rowBytes(); ++i)
    text += Format("%02x", pixels_[static_cast<size_t>(row) * rowBytes() + i]);
  return text;
}

HRESULT HostImageDescription::SetSize(int32_t width, int32_t height) {
  log_->Add(Format("description size %d %d", width, height));
  setup_.width = width;
  setup_.height = height;
  return S_OK;
}

HRESULT HostImageDescription::SetBitsPerPixel(int32_t bits) {
  log_->Add(Format("description bits %d", bits));
  setup_.bitsPerPixel = bits;
  return S_OK;
}

HRESULT HostImageDescription::SetPixelAspect(int32_t numerator, int32_t denominator) {
  log_->Add(Format("description aspect %d:%d", numerator, denominator));
  setup_.aspectNumerator = numerator;
  setup_.aspectDenominator = denominator;
  return S_OK;
}

HRESULT HostImageDescription::SetPixelFormat(uint32_t fourCc) {
  // The four code bytes are printed in memory order, lowest byte first. They have no terminator,
  // so the precision in %.4s is what stops the read.
  log_->Add(Format("description format %.4s", reinterpret_cast<const char*>(&fourCc)));
  setup_.fourCc = fourCc;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Services

namespace {

class RegistrationService final : public Object<edius::IRegistrationService> {
 public:
  explicit RegistrationService(HostServices* host) : T_Object(IID_IUnknown), host_(host) {}
  HRESULT STDMETHODCALLTYPE Register(edius::ICtsPlugInInfo* info) override {
    if (!info) return E_POINTER;
    // The list keeps the pointer beyond this call, so it takes its own reference; the HostServices
    // destructor gives it back.
    info->AddRef();
    host_->registered().push_back(info);
    host_->log().Add(Format("register type=%d ", info->GetEffectType()) + Narrow(info->GetLongName()));
    return S_OK;
  }

 private:
  HostServices* host_;
};

// Copies the source's rows into the destination, as far as both reach.
class CopyService final : public Object<edius::ICopyService> {
 public:
  explicit CopyService(HostServices* host) : T_Object(IID_IUnknown), host_(host) {}
  HRESULT STDMETHODCALLTYPE Copy(edius::IHostImage* source, int64_t sourceArgument, edius::IHostImage* destination,
                                 int64_t destinationArgument, int32_t three) override {
    host_->log().Add(Format("copy args=%lld,%lld,%d", static_cast<long long>(sourceArgument),
                            static_cast<long long>(destinationArgument), three));
    // The casts require both images to be HostImage objects. Going to the vectors directly
    // bypasses Pixels(), so faultInPixels and noPixels have no effect on a copy.
    auto* from = static_cast<HostImage*>(source);
    auto* to = static_cast<HostImage*>(destination);
    // The smaller buffer sets the length: 128 bytes into 64 copies 64.
    const size_t bytes = std::min(from->pixels().size(), to->pixels().size());
    memcpy(to->pixels().data(), from->pixels().data(), bytes);
    return S_OK;
  }

 private:
  HostServices* host_;
};

}  // namespace

// Stays outside the unnamed namespace because HostServices names this class as a friend. Inside
// it, this would be a different class without access to editsEnded_.
class NotificationService final : public Object<edius::INotificationService> {
 public:
  explicit NotificationService(HostServices* host) : T_Object(IID_IUnknown), host_(host) {}
  HRESULT STDMETHODCALLTYPE ProjectChanged(uint64_t context, IUnknown*) override {
    host_->log().Add(Format("project-changed context=%llu", static_cast<unsigned long long>(context)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EditEnded(IUnknown*, int32_t ran) override {
    host_->log().Add(Format("edit-ended ran=%d", ran));
    InterlockedIncrement(&host_->editsEnded_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterEvents(uint32_t mask, IUnknown* effect, uint64_t context,
                                           edius::HostEventCallback callback, void* callbackContext) override {
    host_->log().Add(Format("register-events mask=0x%x", mask));
    // The effect and context pointers are stored as they come, with no reference taken, so a
    // registration must be removed before its callback context goes away.
    host_->events().push_back({mask, effect, context, callback, callbackContext});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnregisterEvents(uint32_t mask, IUnknown*, uint64_t, edius::HostEventCallback,
                                             void* callbackContext) override {
    host_->log().Add(Format("unregister-events mask=0x%x", mask));
    auto& events = host_->events();
    // Only the callback context decides: every registration carrying it goes, whatever its mask,
    // and finding none still answers S_OK.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&](const HostServices::EventRegistration& registration) {
                                  return registration.callbackContext == callbackContext;
                                }),
                 events.end());
    return S_OK;
  }

 private:
  HostServices* host_;
};

namespace {

class Sequence final : public Object<edius::ISequence> {
 public:
  // Works on a copy of the setup, so later changes to the host's sequence do not show in a
  // Sequence already handed out.
  explicit Sequence(const SequenceSetup& setup) : T_Object(IID_IUnknown), setup_(setup) {}
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSize(int32_t* width, int32_t* height) override {
    *width = setup_.width;
    *height = setup_.height;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPixelAspect(int32_t* numerator, int32_t* denominator) override {
    *numerator = setup_.aspectNumerator;
    *denominator = setup_.aspectDenominator;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(int32_t* numerator, int32_t* denominator) override {
    *numerator = setup_.rateNumerator;
    *denominator = setup_.rateDenominator;
    return S_OK;
  }

 private:
  SequenceSetup setup_;
};

class SequenceService final : public Object<edius::ISequenceService> {
 public:
  explicit SequenceService(HostServices* host) : T_Object(IID_IUnknown), host_(host) {}
  HRESULT STDMETHODCALLTYPE GetSequence(edius::ISequence** out, int32_t) override {
    if (!host_->sequence().available) return E_FAIL;
    *out = new Sequence(host_->sequence());
    return S_OK;
  }

 private:
  HostServices* host_;
};

class InOutService final : public Object<edius::IInOutService> {
 public:
  explicit InOutService(HostServices* host) : T_Object(IID_IUnknown), host_(host) {}
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInOut(int32_t, int64_t* in, int64_t* out) override {
    // Read from the host at each call, so changed points show at once. On failure both outputs
    // stay untouched.
    if (!host_->sequence().inOutAvailable) return E_FAIL;
    *in = host_->sequence().in;
    *out = host_->sequence().out;
    return S_OK;
  }

 private:
  HostServices* host_;
};

class PositionService final : public Object<edius::IPositionService> {
 public:
  explicit PositionService(HostServices* host) : T_Object(IID_IUnknown), host_(host) {}
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPosition(int32_t two, int64_t frame, int32_t zero) override {
    host_->log().Add(Format("position %d %lld %d", two, static_cast<long long>(frame), zero));
    return S_OK;
  }

 private:
  HostServices* host_;
};

struct ServiceName {
  const GUID* id;
  const char* name;
};
// These names serve the log only. A new service also needs a branch in QueryService; without an
// entry here it is logged by its GUID text.
const ServiceName kServiceNames[] = {
    {&edius::kSID_Registration, "registration"}, {&edius::kSID_Copy, "copy"},
    {&edius::kSID_Notification, "notification"}, {&edius::kSID_InOut, "in-out"},
    {&edius::kSID_Position, "position"},          {&edius::kSID_Sequence, "sequence"},
};

}  // namespace

HostServices::HostServices() : T_Object(IID_IUnknown) {}

HostServices::~HostServices() {
  for (edius::ICtsPlugInInfo* info : registered_) info->Release();
}

HRESULT HostServices::QueryService(IUnknown* owner, uint64_t context, const GUID& service, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::string name = GuidText(service);
  for (const ServiceName& known : kServiceNames)
    if (IsEqualGUID(*known.id, service)) name = known.name;
  // Logged before any decision, so refused requests leave a line too, such as "query copy
  // owner=null context=42".
  log_.Add("query " + name + Format(" owner=%s context=%llu", owner ? "set" : "null",
                                    static_cast<unsigned long long>(context)));
  // Refusals come first, so a service listed in both missing and substitutes is not given.
  for (const GUID& gone : missing)
    if (IsEqualGUID(gone, service)) return E_NOINTERFACE;
  for (const auto& substitute : substitutes)
    if (IsEqualGUID(substitute.first, service)) {
      // The substitute belongs to someone else, so the caller needs a reference of its own. A
      // newly made service below gets no AddRef: its first reference passes to the caller.
      substitute.second->AddRef();
      *out = substitute.second;
      return S_OK;
    }
  // Each query makes a new object; nothing is lost by that, as the services keep their state in
  // HostServices.
  IUnknown* made = nullptr;
  if (IsEqualGUID(service, edius::kSID_Registration)) made = new RegistrationService(this);
  else if (IsEqualGUID(service, edius::kSID_Copy)) made = new CopyService(this);
  else if (IsEqualGUID(service, edius::kSID_Notification)) made = new NotificationService(this);
  else if (IsEqualGUID(service, edius::kSID_Sequence)) made = new SequenceService(this);
  else if (IsEqualGUID(service, edius::kSID_InOut)) made = new InOutService(this);
  else if (IsEqualGUID(service, edius::kSID_Position)) made = new PositionService(this);
  if (!made) return E_NOINTERFACE;
  *out = made;
  return S_OK;
}

// The new block is unallocated: Size() is 0 and Bytes() null until Allocate is called.
HRESULT HostServices::CreateMemory(edius::IHostMemory** out) {
  log_.Add("create memory");
  *out = new HostMemory();
  return S_OK;
}

HRESULT HostServices::CreateImageDescription(edius::IHostImageDescription** out) {
  *out = new HostImageDescription(&log_);
  return S_OK;
}

// The description must be a HostImageDescription. Its setup is copied, so setters called
// afterwards do not change this image. Values never set keep the ImageSetup defaults, which means
// no alpha plane and a zero fill.
HRESULT HostServices::CreateImage(edius::IHostImageDescription* description, int32_t one, edius::IHostImage** out) {
  log_.Add(Format("create image %d", one));
  *out = new HostImage(static_cast<HostImageDescription*>(description)->setup());
  return S_OK;
}

int32_t HostServices::Fire(uint32_t event) {
  int32_t answer = -1;
  // Walks a copy, so a callback may register or unregister without upsetting the loop; one removed
  // during the round is still called. A registration matches when it shares a bit with the event:
  // mask 0x6 takes event 0x2, mask 0x1 does not. The last matching callback's answer is returned,
  // or -1 when none matched.
  for (const EventRegistration& registration : std::vector<EventRegistration>(events_))
    if (registration.mask & event) answer = registration.callback(event, 0, registration.callbackContext);
  return answer;
}

}  // namespace edius_host
