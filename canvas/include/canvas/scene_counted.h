// The counting and locking of the canvas library's scene objects: the
// component model's counted object (a locked increment, the final release
// under the class lock) with one lock for the whole library.
#ifndef CANVAS_SCENE_COUNTED_H_
#define CANVAS_SCENE_COUNTED_H_

#include "kcom/component.h"

namespace canvas_ns {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

// The library-wide lock of the canvas library's component classes.
kcom::T_ClassLock& CanvasLibraryLock();

template <class T>
using T_Ref = IDC_AutoSPtr<T>;

// A counted reference of one's own to a scene object (null stays null).
template <class T>
T_Ref<T> ShareRef(T* object) {
  if (object != nullptr) object->AddRef();
  return T_Ref<T>(object);
}

}  // namespace canvas_ns

#endif  // CANVAS_SCENE_COUNTED_H_
