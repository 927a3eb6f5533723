// A small Edius host around a plug-in file: it loads the plug-in, runs its
// Startup with the host's service object, makes effects through the
// registered prototypes, renders frames as the host does (a frame's field
// calls on threads of their own, on a render slot), runs edits on the
// calling thread's message loop and keeps the settings blocks.
#ifndef EDIUS_HOST_TEST_HOST_H
#define EDIUS_HOST_TEST_HOST_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "edius/edius_interfaces.h"
#include "edius_host/host_objects.h"

namespace edius_host {

// One effect made through a prototype's CreateInstance.
class HostEffect {
 public:
  HostEffect() = default;
  HostEffect(edius::ICtsPlugInRenderer* renderer, bool transition);  // takes the reference
  HostEffect(const HostEffect&) = delete;
  HostEffect& operator=(const HostEffect&) = delete;
  ~HostEffect();

  edius::ICtsPlugInRenderer* renderer() const { return renderer_; }
  edius::ICtsPlugInVideoFilter* filter() const { return filter_; }
  edius::ICtsPlugInVideoMixer* mixer() const { return mixer_; }
  bool transition() const { return transition_; }

  HRESULT Acquire(int32_t* slot);
  HRESULT ReleaseSlot(int32_t slot);
  // One render call as the video interface of the effect takes it (the
  // filter's source is `a`).
  HRESULT RenderCall(HostImage* a, HostImage* b, HostImage* destination, int32_t length, int32_t frame,
                     int64_t order, int32_t slot, int64_t copyArgument = 7);
  // A frame split in `calls` calls (field indexes 0, 1, ...), each on a
  // thread of its own, on one slot acquired and released around them. The
  // answers of the calls, in field order; the slot's answer first.
  std::vector<HRESULT> RenderFrame(HostImage* a, HostImage* b, HostImage* destination, int32_t length,
                                   int32_t frame, int32_t calls);
  // SaveSettingsBlock; the block's bytes (empty on failure).
  std::vector<uint8_t> Save(HRESULT* result = nullptr);
  // OpenEdit, StartEdit(1), the message loop until the edit ends (at most
  // `milliseconds`, a limit that holds on a machine loaded at twice its
  // processors), CloseEdit. The first failing answer.
  HRESULT Edit(HostServices* host, HWND parent, DWORD milliseconds = 40000);
  // Takes the renderer's reference and asks for the video interface.
  void Attach(edius::ICtsPlugInRenderer* renderer, bool transition);
  // Releases the effect.
  void Reset();

 private:
  edius::ICtsPlugInRenderer* renderer_ = nullptr;
  edius::ICtsPlugInVideoFilter* filter_ = nullptr;
  edius::ICtsPlugInVideoMixer* mixer_ = nullptr;
  bool transition_ = false;
};

// Runs the thread's messages until `done` answers true or the time is up;
// false on time-out.
bool PumpMessagesUntil(bool (*done)(void*), void* context, DWORD milliseconds);

class TestHost {
 public:
  // Loads the plug-in file and finds its exports.
  explicit TestHost(const std::string& pluginPath);
  // Shutdown when Startup ran; the plug-in stays loaded unless Unload.
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  bool loaded() const { return startup_ != nullptr; }
  HMODULE module() const { return module_; }
  int32_t Startup();
  int32_t Shutdown();
  // Frees the plug-in file (after Shutdown).
  void Unload();

  HostServices& services() { return *services_.get(); }
  HostLog& log() { return services_->log(); }
  // The registered prototype of the kind (null when none).
  edius::ICtsPlugInInfo* prototype(bool transition);
  // An effect made with the settings block (none: a null memory object).
  HRESULT MakeEffect(bool transition, const std::vector<uint8_t>* settings, HostEffect* effect,
                     uint64_t context = 42);

 private:
  HMODULE module_ = nullptr;
  edius::StartupFn startup_ = nullptr;
  edius::ShutdownFn shutdown_ = nullptr;
  bool started_ = false;
  Ref<HostServices> services_;
};

// A host window for the edits, made on the calling thread.
HWND MakeHostWindow();

}  // namespace edius_host

#endif  // EDIUS_HOST_TEST_HOST_H
