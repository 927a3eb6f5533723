// The objects of a small Edius host: its service object with the services
// the plug-in asks for (registration, copy, notification, sequence, in and
// out points, position), memory blocks, image descriptions and images. Every
// call of the plug-in into them is written to the host's log.
#ifndef EDIUS_HOST_HOST_OBJECTS_H
#define EDIUS_HOST_HOST_OBJECTS_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "edius/edius_interfaces.h"
#include "standin/com_object.h"
#include "standin/host_text.h"

namespace edius_host {

using standin_text::GuidText;
using standin_text::Narrow;

// The host's log, written from any thread.
class HostLog {
 public:
  void Add(const std::string& line);
  std::vector<std::string> lines() const;
  // The lines that begin with `prefix`.
  std::vector<std::string> LinesOf(const std::string& prefix) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

template <class Interface>
using Object = standin_com::T_Object<Interface>;

// A reference held for a scope.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* object) : object_(object) {}  // takes the reference
  Ref(const Ref& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  Ref& operator=(Ref other) {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) object_->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T** out() { return &object_; }

 private:
  T* object_ = nullptr;
};

class HostMemory final : public Object<edius::IHostMemory> {
 public:
  HostMemory() : T_Object(IID_IUnknown) {}
  // A block holding `bytes` (none: a block never allocated).
  explicit HostMemory(const std::vector<uint8_t>& bytes);
  void* STDMETHODCALLTYPE Allocate(uint32_t bytes, uint32_t zero) override;
  uint32_t STDMETHODCALLTYPE Size() override { return static_cast<uint32_t>(bytes_.size()); }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  void* STDMETHODCALLTYPE Bytes() override { return allocated_ ? bytes_.data() : nullptr; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  bool allocated_ = false;
  std::vector<uint8_t> bytes_;
};

// How a host image is made.
struct ImageSetup {
  int32_t width = 8;
  int32_t height = 4;
  int32_t bitsPerPixel = 32;
  uint32_t fourCc = edius::kFormatBGRA;
  int32_t alphaKind = 0;
  bool alphaPlane = false;
  int32_t fieldOrder = 0;
  int32_t rateNumerator = 25;
  int32_t rateDenominator = 1;
  int32_t aspectNumerator = 1;
  int32_t aspectDenominator = 1;
  uint8_t fill = 0;  // every byte of a new image
};

class HostImage final : public Object<edius::IHostImage> {
 public:
  explicit HostImage(const ImageSetup& setup);
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  int32_t STDMETHODCALLTYPE BitsPerPixel() override { return setup_.bitsPerPixel; }
  HRESULT STDMETHODCALLTYPE GetSize(int32_t* width, int32_t* height, int32_t one, int32_t field) override;
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPixelAspect(int32_t* numerator, int32_t* denominator) override;
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  uint32_t STDMETHODCALLTYPE PixelFormat() override { return setup_.fourCc; }
  int32_t STDMETHODCALLTYPE AlphaKind() override { return setup_.alphaKind; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(int32_t* numerator, int32_t* denominator) override;
  int32_t STDMETHODCALLTYPE FieldOrder() override { return setup_.fieldOrder; }
  HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
  int32_t STDMETHODCALLTYPE RowStride() override { return rowBytes(); }
  int32_t STDMETHODCALLTYPE AlphaStride() override { return setup_.alphaPlane ? setup_.width : 0; }
  HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
  uint8_t* STDMETHODCALLTYPE Pixels() override;
  uint8_t* STDMETHODCALLTYPE AlphaPixels() override { return setup_.alphaPlane ? alpha_.data() : nullptr; }

  int32_t rowBytes() const { return setup_.width * (setup_.bitsPerPixel / 8); }
  std::vector<uint8_t>& pixels() { return pixels_; }
  // The first bytes of a row, as hex.
  std::string RowHex(int32_t row, int32_t bytes = 8) const;
  // A fault in the next pixel read (a host object gone bad).
  bool faultInPixels = false;
  // Pixels() answers null (no memory for the picture).
  bool noPixels = false;

 private:
  ImageSetup setup_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> alpha_;
};

class HostImageDescription final : public Object<edius::IHostImageDescription> {
 public:
  explicit HostImageDescription(HostLog* log) : T_Object(IID_IUnknown), log_(log) {}
  HRESULT STDMETHODCALLTYPE SetSize(int32_t width, int32_t height) override;
  HRESULT STDMETHODCALLTYPE SetBitsPerPixel(int32_t bits) override;
  HRESULT STDMETHODCALLTYPE SetPixelAspect(int32_t numerator, int32_t denominator) override;
  HRESULT STDMETHODCALLTYPE SetPixelFormat(uint32_t fourCc) override;
  const ImageSetup& setup() const { return setup_; }

 private:
  HostLog* log_;
  ImageSetup setup_;
};

// The sequence the host edits, and the effect's in and out points.
struct SequenceSetup {
  bool available = true;
  int32_t width = 720;
  int32_t height = 576;
  int32_t aspectNumerator = 16;
  int32_t aspectDenominator = 15;
  int32_t rateNumerator = 25;
  int32_t rateDenominator = 1;
  bool inOutAvailable = true;
  int64_t in = 100;
  int64_t out = 150;
};

class HostServices;

// The host's service object with its services; what the plug-in registered
// and the events it asked for are kept here.
class HostServices final : public Object<edius::IHostServices> {
 public:
  HostServices();
  ~HostServices() override;
  HRESULT STDMETHODCALLTYPE QueryService(IUnknown* owner, uint64_t context, const GUID& service, void** out) override;
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateMemory(edius::IHostMemory** out) override;
  HRESULT STDMETHODCALLTYPE CreateImageDescription(edius::IHostImageDescription** out) override;
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateImage(edius::IHostImageDescription* description, int32_t one,
                                        edius::IHostImage** out) override;

  HostLog& log() { return log_; }
  SequenceSetup& sequence() { return sequence_; }
  // The info interfaces registered, in order (references held).
  std::vector<edius::ICtsPlugInInfo*>& registered() { return registered_; }
  // Services the host does not give (by identifier).
  std::vector<GUID> missing;
  // Services handed out as the given objects instead (a broken host's; not
  // owned, a reference added for each hand-out).
  std::vector<std::pair<GUID, IUnknown*>> substitutes;

  // The event callback an edit registered; Fire calls it.
  struct EventRegistration {
    uint32_t mask = 0;
    IUnknown* effect = nullptr;
    uint64_t context = 0;
    edius::HostEventCallback callback = nullptr;
    void* callbackContext = nullptr;
  };
  std::vector<EventRegistration>& events() { return events_; }
  int32_t Fire(uint32_t event);
  // Edits that ended (EditEnded), counted.
  LONG editsEnded() const { return editsEnded_; }

 private:
  friend class NotificationService;
  HostLog log_;
  SequenceSetup sequence_;
  std::vector<edius::ICtsPlugInInfo*> registered_;
  std::vector<EventRegistration> events_;
  volatile LONG editsEnded_ = 0;
};

}  // namespace edius_host

#endif  // EDIUS_HOST_HOST_OBJECTS_H
