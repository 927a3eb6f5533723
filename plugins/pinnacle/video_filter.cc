/*
 * Answers the host's calls on one effect object: it checks the host's pointers, fetches images
 * through the host's interfaces and leaves the project and the drawing to ql_.
 * CreateEffectInstance makes the object; ProcessBegin has the host create a result, Process
 * renders into the output image of the result it is given, and DisplayCustomDialog runs a T_UI on
 * the same ql_. Calls back into the host go through CallOutside. The object lives by its reference
 * count, and the last Release deletes it.
 */
#include "video_filter.h"

#include <memory>
#include <new>

#include "base/comref.h"
#include "base/export_boundary.h"
#include "pinnacle/identifiers.h"
#include "plugin_log.h"
#include "plugin_state.h"
#include "ui.h"

namespace pinnacle_ns {
namespace {

using seh_ns::CallOutside;

// The host's answer for an input list without a source.
constexpr HRESULT kNoInputs = static_cast<HRESULT>(0x80100000);

// Runs one operation for the host in the entry frame.
template <class Work>
HRESULT GuardedOperation(Work&& work) {
  return HostEntry(E_UNEXPECTED, work);
}

// The pointer checks of ProcessBegin and Process, in the host's order. The
// texts name the operation.
HRESULT CheckProcessArguments(const char* operation, const void* outResult, RTFxV2::IRTFxInputList* inInputs,
                              RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore,
                              RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) {
  // Null pointers are gathered, not returned at the first one, so the log names each of them: with
  // inParam and inHost both null it gets two lines and the host one E_POINTER.
  HRESULT result = S_OK;
  const struct {
    const void* pointer;
    const char* name;
  } checks[] = {{inParam, "inParam"}, {inDataStore, "inDataStore"}, {inSettings, "inSettings"},
                {inHost, "inHost"}, {inInputs, "inInputs"}};
  for (const auto& check : checks) {
    if (check.pointer) continue;
    PluginLog("\aT_VideoFilter::%s Error: %s == NULL\n", operation, check.name);
    result = E_POINTER;
  }
  if (!outResult) {
    PluginLog("\aT_VideoFilter::%s Error: outResult == NULL\n", operation);
    return E_POINTER;
  }
  // Must stay ahead of GetSize: inInputs may be one of the null pointers found above.
  if (FAILED(result)) return result;
  const int32_t size = CallOutside([&] { return inInputs->GetSize(); });
  // After this test the callers can ask for input 0. A negative size is refused like an empty
  // list.
  if (size < 1) {
    PluginLog("\aT_VideoFilter::%s Error: wrong inInputs->GetSize() [%d]\n", operation, size);
    return kNoInputs;
  }
  return S_OK;
}

}  // namespace

// The count of live objects is shared by all effects, hence the interlocked call. The object
// starts with one reference, which belongs to whoever called new.
T_VideoFilter::T_VideoFilter(bool filter) : ql_(filter) { InterlockedIncrement(&gbVideoFilterInstanceCount); }

T_VideoFilter::~T_VideoFilter() { InterlockedDecrement(&gbVideoFilterInstanceCount); }

// Hands out one of the two interface pointers with a new reference. An unknown identifier gives
// E_NOINTERFACE and a null pointer, and leaves the count alone.
HRESULT T_VideoFilter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // The identifier and the out pointer are the host's.
  return GuardedOperation([&] {
    *object = nullptr;
    // IUnknown is answered with the effect interface each time: COM compares IUnknown pointers to
    // tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == RTFxV2::IID_IRTFxEffect || iid == RTFxV2::IID_IRTFxEffectBase)
      *object = static_cast<RTFxV2::IRTFxEffect*>(this);
    else if (iid == RTFxV2::IID_IRTFxEffectDialog)
      *object = static_cast<RTFxV2::IRTFxEffectDialog*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  });
}

ULONG T_VideoFilter::AddRef() {
  return seh_ns::CalledOperation(0UL, [&] { return static_cast<ULONG>(InterlockedIncrement(&references_)); });
}

ULONG T_VideoFilter::Release() {
  // The decrement's own result is kept: rereading references_ could let two threads both see zero,
  // and after the delete the member no longer exists.
  const LONG count = InterlockedDecrement(&references_);
  // The last release frees the library's instance and session: a fault in
  // there stays in the plug-in.
  if (count == 0) GuardedEntry(gPluginLock, false, [this] {
      delete this;
      return true;
    });
  return static_cast<ULONG>(count);
}

HRESULT T_VideoFilter::Create(RTFxV2::IRTFxParamSet* inParam) {
  return GuardedOperation([&] {
    if (!inParam) {
      PluginLog("\aT_VideoFilter::Create Error: inParam == NULL\n");
      return E_POINTER;
    }
    // S_OK means only that this call came back; the host is told nothing about the project itself.
    ql_.OpenProject(inParam);
    return S_OK;
  });
}

HRESULT T_VideoFilter::ProcessBegin(RTFxV2::IRTFxResult** outResult, RTFxV2::IRTFxInputList* inInputs,
                                    RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore,
                                    RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) {
  return GuardedOperation(
      [&] { return ProcessBeginWork(outResult, inInputs, inParam, inDataStore, inSettings, inHost); });
}

// A chain in which each step needs the one before: input 0 gives an image, the image its
// description, and the host makes the result from that description. The first failure ends the
// chain and its code goes to the host.
HRESULT T_VideoFilter::ProcessBeginWork(RTFxV2::IRTFxResult** outResult, RTFxV2::IRTFxInputList* inInputs,
                                        RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore,
                                        RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) {
  HRESULT result =
      CheckProcessArguments("ProcessBegin", outResult, inInputs, inParam, inDataStore, inSettings, inHost);
  if (FAILED(result)) return result;
  T_ComRef<RTFxV2::IRTFxImage> image;
  T_ComRef<IUnknown> description;
  void** imageOut = image.outVoid();
  result = CallOutside([&] { return inInputs->GetElem(RTFxV2::IID_IRTFxImage, imageOut, 0); });
  if (FAILED(result) || !image) {
    PluginLog("\aT_VideoFilter::ProcessBegin Error: inInputs->GetElem() failed\n");
    // Success without an image becomes E_POINTER; otherwise the host would read success although
    // no result was made.
    if (SUCCEEDED(result)) result = E_POINTER;
  } else {
    void** descriptionOut = description.outVoid();
    result = CallOutside(
        [&] { return image->CreateImageDescriptionInstance(RTFxV2::IID_IRTFxImageDescription, descriptionOut); });
    if (FAILED(result)) {
      PluginLog("\aT_VideoFilter::ProcessBegin Error: img->CreateImageDescriptionInstance() failed\n");
    } else {
      result =
          CallOutside([&] { return inHost->CreateResult(RTFxV2::IID_IRTFxResult, outResult, description.get()); });
      if (FAILED(result)) PluginLog("\aT_VideoFilter::ProcessBegin Error: inHost->CreateResult() failed\n");
    }
  }
  return result;
}

HRESULT T_VideoFilter::Process(RTFxV2::IRTFxResult* outResult, RTFxV2::IRTFxInputList* inInputs,
                               RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore,
                               RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) {
  return GuardedOperation([&] { return ProcessWork(outResult, inInputs, inParam, inDataStore, inSettings, inHost); });
}

// Fetches the output image and one or two inputs, then renders. With a single input b stays null
// and goes to RenderFrame as such.
HRESULT T_VideoFilter::ProcessWork(RTFxV2::IRTFxResult* outResult, RTFxV2::IRTFxInputList* inInputs,
                                   RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore,
                                   RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) {
  HRESULT result = CheckProcessArguments("Process", outResult, inInputs, inParam, inDataStore, inSettings, inHost);
  if (FAILED(result)) return result;
  T_ComRef<RTFxV2::IRTFxImage> output;
  T_ComRef<RTFxV2::IRTFxImage> a;
  T_ComRef<RTFxV2::IRTFxImage> b;
  void** outputOut = output.outVoid();
  void** aOut = a.outVoid();
  void** bOut = b.outVoid();
  result = CallOutside([&] { return outResult->GetElem(RTFxV2::IID_IRTFxOutputImage, outputOut); });
  // Compared with S_OK, not with FAILED as in ProcessBeginWork: a success code such as S_FALSE
  // also skips the rendering and is returned to the host unchanged.
  if (result != S_OK) {
    PluginLog("\aT_VideoFilter::Process Error: outResult->GetElem() failed\n");
  } else {
    result = CallOutside([&] { return inInputs->GetElem(RTFxV2::IID_IRTFxImage, aOut, 0); });
    if (result != S_OK) {
      PluginLog("\aT_VideoFilter::Process Error: inInputs->GetElem(&imgA, 0) failed\n");
    } else if (CallOutside([&] { return inInputs->GetSize(); }) > 1) {
      result = CallOutside([&] { return inInputs->GetElem(RTFxV2::IID_IRTFxImage, bOut, 1); });
      if (result != S_OK) PluginLog("\aT_VideoFilter::Process Error: inInputs->GetElem(&imgB, 1) failed\n");
    }
  }
  if (result == S_OK) {
    // The parameters come with each call and may differ from the last ones, so the project is
    // opened before the frame is drawn from it.
    ql_.OpenProject(inParam);
    result = ql_.RenderFrame(inSettings, a.get(), b.get(), output.get());
  }
  return result;
}

HRESULT T_VideoFilter::GetProperty(void* outProp) {
  return GuardedOperation([&] {
    if (!outProp) {
      PluginLog("\aT_VideoFilter::GetProperty Error: outProp == NULL\n");
      return E_POINTER;
    }
    return S_OK;
  });
}

HRESULT T_VideoFilter::SetProperty(const void* inProp) {
  return GuardedOperation([&] {
    if (!inProp) {
      PluginLog("\aT_VideoFilter::SetProperty Error: inProp == NULL\n");
      return E_POINTER;
    }
    return S_OK;
  });
}

HRESULT T_VideoFilter::DisplayCustomDialog(RTFxV2::IRTFxParamSetOut* outParam, RTFxV2::IRTFxInputList* inInputs,
                                           RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) {
  return GuardedOperation([&] { return DisplayCustomDialogWork(outParam, inInputs, inSettings, inHost); });
}

// Logs each null argument before refusing, as CheckProcessArguments does; outParam comes last
// because its test returns at once.
HRESULT T_VideoFilter::DisplayCustomDialogWork(RTFxV2::IRTFxParamSetOut* outParam, RTFxV2::IRTFxInputList* inInputs,
                                               RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) {
  HRESULT result = S_OK;
  if (!inSettings) {
    PluginLog("\aT_VideoFilter::DisplayCustomDialog Error: inSettings == NULL\n");
    result = E_POINTER;
  }
  if (!inHost) {
    PluginLog("\aT_VideoFilter::DisplayCustomDialog Error: inHost == NULL\n");
    result = E_POINTER;
  }
  if (!inInputs) {
    PluginLog("\aT_VideoFilter::DisplayCustomDialog Error: inInputs == NULL\n");
    result = E_POINTER;
  }
  if (!outParam) {
    PluginLog("\aT_VideoFilter::DisplayCustomDialog Error: outParam == NULL\n");
    return E_POINTER;
  }
  if (FAILED(result)) return result;

  // An entry of its own inside the one DisplayCustomDialog already opened, with a log text that
  // names the dialog.
  return HostEntry(
      E_UNEXPECTED,
      [&]() -> HRESULT {
        // Held, so that a host's raise in the dialog still gives back the
        // image source and the host objects.
        const std::unique_ptr<T_UI> ui(new (std::nothrow) T_UI(ql_, outParam, inInputs, inSettings, inHost));
        if (!ui) {
          PluginLog("\aT_VideoFilter::DisplayCustomDialog Error: T_UI E_OUTOFMEMORY\n");
          return E_OUTOFMEMORY;
        }
        // S_OK tells the host that the project changed, E_FAIL that it did not, so closing the
        // dialog without a change also ends in a failure code.
        return ui->DoModal();
      },
      "\aT_VideoFilter::DisplayCustomDialog Exception\n");
}

// ---------------------------------------------------------------------------
// Exports

HRESULT CreateEffectInstance(const GUID& iid, void** object, const GUID& category, const GUID& cls) {
  if (!object) {
    PluginLog("\aCreateEffectInstance error #1\n");
    return E_FAIL;
  }
  return GuardedOperation([&] {
    *object = nullptr;
    const DWORD thread = GetCurrentThreadId();
    HRESULT result = E_FAIL;
    // Category and class must both match; otherwise result stays E_FAIL and the host's pointer
    // stays null.
    const bool known = category == RTFxV2::kCategoryVideoEffect && (cls == kClassFilter || cls == kClassTransition);
    if (!known) {
      PluginLog("\aCreateEffectInstance error #8\n");
    } else {
      const bool filter = cls == kClassFilter;
      PluginLog(filter ? "CreateEffectInstance thread=%d [Filter]\n" : "CreateEffectInstance thread=%d [Transition]\n",
                static_cast<int>(thread));
      // The creator's reference goes with the holder: a refusal frees the effect.
      const T_ComRef<T_VideoFilter> effect(new (std::nothrow) T_VideoFilter(filter));
      if (!effect) {
        result = E_OUTOFMEMORY;
      } else {
        // Adds the host's reference. On success the count goes from 1 to 2 here and back to 1 when
        // the holder goes; for a refused iid it goes from 1 to 0 and the effect is deleted.
        result = effect->QueryInterface(iid, object);
        if (FAILED(result)) {
          PluginLog("\aCreateEffectInstance error #4\n");
        } else {
          effect->set_filter(filter);
        }
      }
    }
    // Reached after success and refusal alike. On a refusal obj is 0; on a 64-bit build only the
    // low 32 bits of the address are shown.
    PluginLog("CreateEffectInstance thread=%d obj=0x%x hr=0x%x\n", static_cast<int>(thread),
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(*object)), static_cast<unsigned>(result));
    return result;
  });
}

// Logs the number of live effects; a count above 0 means that some have not been released. Nothing
// is freed here.
HRESULT Shutdown() {
  return GuardedOperation([] {
    PluginLog("Shutdown thread=%d\n", static_cast<int>(GetCurrentThreadId()));
    PluginLog("gbVideoFilterInstanceCount = %d\n", static_cast<int>(gbVideoFilterInstanceCount));
    return S_OK;
  });
}

}  // namespace pinnacle_ns
