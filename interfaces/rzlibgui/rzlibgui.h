// Our declaration of the outside GUI-object library
// (Mirelanta40rzLibGUIexp.dll) as far as the panels library uses it: the
// widget of a stored object, built from its settings node.
#ifndef RZLIBGUI_RZLIBGUI_H_
#define RZLIBGUI_RZLIBGUI_H_

#include "gui/gadget.h"
#include "ms_name.h"
#include "rzlibbase/autosptr.h"
#include "veltra/veltra.h"

#ifdef RZLIBGUI_BUILDING
#define RZLIBGUI_API __declspec(dllexport)
#else
#define RZLIBGUI_API __declspec(dllimport)
#endif

// A gadget in the library's one-word pointer ends by Dispose (through the
// module's route, as every holder's end, rzlibbase/autosptr.h).
template <>
struct pointer_attributs<main_ns::T_Gui> {
  static void End(main_ns::T_Gui* gadget) {
    if (rzlibbase_border::ReleaseRoute route = rzlibbase_border::g_release_route) {
      route([](void* held) { static_cast<main_ns::T_Gui*>(held)->Dispose(); }, gadget);
    } else {
      gadget->Dispose();
    }
  }
};

namespace main_ns {

class T_Base;

// A new widget of the object kind `type` named `name` over the settings at
// `settings` (the caller keeps the iterator); an empty holder when the
// library makes none.
RZLIBGUI_API IDC_AutoSPtr<T_Gui> NewVeltraGuiObject(T_Base* base, const char* type, const char* name,
                                                    Veltra_Iterator settings)
    MS_NAME("?NewVeltraGuiObject@main_ns@@YA?AV?$IDC_AutoSPtr@VT_Gui@main_ns@@@@PEAVT_Base@1@PEBD1PEAUVeltra_IteratorRec@@@Z");

}  // namespace main_ns

#endif  // RZLIBGUI_RZLIBGUI_H_
