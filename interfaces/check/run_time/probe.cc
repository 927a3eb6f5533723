// An application of the other side meeting the product's binaries in the
// folder it runs from, beside the other side's application base,
// GUI-object library and companion: it loads the project, panels and canvas
// libraries as outside callers do (the loads themselves show that every
// name the libraries import is there), calls their operations across the
// tables, passes holders by value both ways, catches the project library's
// failure, has this side's libraries raise their own C++ exception under
// the libraries' calls (BORDER_THROW), and runs the launcher. Each check
// prints one line; the exit code is the number of failed checks.
#include "ms_side.h"
#include "canvas_editor/library_names.h"
#include "canvas_editor/view_shell.h"
#include "gui/gadget.h"
#include "gui/gui_interface.h"
#include "kcom/kcom.h"
#include "kcom/tree_interfaces.h"
#include "project/library_protocol.h"
#include "project/project.h"
#include "spfgui/panel_interfaces.h"

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;
using ms_side::Length;
using ms_side::Same;

namespace {

int g_failed = 0;

void Print(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(Length(text)), &written, nullptr);
}

void Check(bool ok, const char* what, int64_t seen = INT64_MIN) {
  char line[256] = {};
  ms_side::Put(line, sizeof(line), ok ? "ok   " : "FAIL ");
  ms_side::Put(line, sizeof(line), what);
  if (seen != INT64_MIN) {
    ms_side::Put(line, sizeof(line), " (");
    ms_side::PutNumber(line, sizeof(line), seen);
    ms_side::Put(line, sizeof(line), ")");
  }
  ms_side::Put(line, sizeof(line), "\n");
  Print(line);
  if (!ok) ++g_failed;
}

// How often `line` stands in the trace so far (defined with the trace).
int TraceCount(const char* line);

// The crash reporter's dumps of this program (named after it) in the
// user's application data.
int DumpCount() {
  char pattern[MAX_PATH];
  if (GetEnvironmentVariableA("APPDATA", pattern, sizeof(pattern)) == 0) return 0;
  ms_side::Put(pattern, sizeof(pattern), "\\Korval\\CrashReport\\border_probe*.dmp");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do ++count;
  while (FindNextFileA(search, &found));
  FindClose(search);
  return count;
}

// An outside library that raises at `at` from now on (null: none).
void ThrowAt(const char* at) { SetEnvironmentVariableA("BORDER_THROW", at); }

// What an exception raised by this side's library at the border must leave:
// the object thrown ended once (by whoever took the exception) and no crash
// dump, as for any failed call.
struct ThrowMarks {
  int ended = TraceCount("thrown.Ended");
  int dumps = DumpCount();
};
void CheckTaken(const ThrowMarks& before, const char* what) {
  char line[160] = {};
  ms_side::Put(line, sizeof(line), what);
  ms_side::Put(line, sizeof(line), ": the thrown object ended once");
  Check(TraceCount("thrown.Ended") - before.ended == 1, line, TraceCount("thrown.Ended") - before.ended);
  line[0] = 0;
  ms_side::Put(line, sizeof(line), what);
  ms_side::Put(line, sizeof(line), ": no crash dump");
  Check(DumpCount() == before.dumps, line);
}

bool NodeExists(const char* path) {
  Veltra_Iterator at = Veltra_AllocIterator_tps(nullptr, nullptr, path);
  if (at == nullptr) return false;
  Veltra_Free_t(at);
  return true;
}

template <class F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

// The reference count of a component, read through its AddRef and Release.
uint32_t CountOf(IDC_Unknown* object) {
  object->AddRef();
  return object->Release();
}

template <class I>
I* Query(IDC_Unknown* object, const IDC_GUID& id) {
  IDC_Unknown* answer = nullptr;
  if (object == nullptr || object->QueryInterface(&id, &answer) != 0) return nullptr;
  return static_cast<I*>(answer);
}

// A component made through a library's protocol export, as the companion
// makes it.
IDC_Unknown* MakeComponent(HMODULE library, const IDC_NamedGUID& id, IDC_Unknown* context,
                           int32_t* answer = nullptr) {
  auto make = Export<decltype(&Library_QKCom_yaa)>(library, "Library_QKCom_yaa");
  if (make == nullptr) return nullptr;
  char name[40];
  ms_side::ClassTypeName(&id.guid, name);
  Veltra_Type type = Veltra_AllocType_si(name, 0);
  IDC_Unknown* made = nullptr;
  const int32_t answered = make(type, &made, context);
  if (answer != nullptr) *answer = answered;
  Veltra_Free_y(type);
  return made;
}

// The creation context of a panel: it answers the application base.
class BaseContext final : public main_ns::kcom_ns::T_GetBase {
 public:
  void* DeletingDestructor(uint32_t) override { return this; }
  int32_t QueryInterface(const IDC_GUID* id, IDC_Unknown** out) override {
    if (!ms_side::SameGuid(id, IDC_Unknown::kId.guid) && !ms_side::SameGuid(id, T_GetBase::kId.guid)) return -1;
    *out = this;
    AddRef();
    return 0;
  }
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override { return --count_; }
  main_ns::T_Base* GetBase() override { return reinterpret_cast<main_ns::T_Base*>(&base_); }

 private:
  uint32_t count_ = 1;
  int base_ = 0;
};

// A gadget of this side without a layout part, counting its disposals.
int g_disposed = 0;
class PlainGadget final : public main_ns::T_Gui {
 public:
  void Dispose() override {
    ++g_disposed;
    delete this;
  }
};

// ---- the project library ----------------------------------------------------

void ProjectLibrary() {
  HMODULE library = LoadLibraryA("Mirelanta40Projectexp.dll");
  Check(library != nullptr, "project library loads");
  if (library == nullptr) return;
  auto info = Export<decltype(&Project_Info_i)>(library, "Project_Info_i");
  auto generation = Export<decltype(&Project_GenVersion)>(library, "Project_GenVersion");
  auto make = Export<decltype(&Project_Make_tps)>(library, "Project_Make_tps");
  auto alloc_handle = Export<decltype(&Project_AllocHandle_tps)>(library, "Project_AllocHandle_tps");
  auto write = Export<decltype(&Project_WriteGenVersion_hi)>(library, "Project_WriteGenVersion_hi");
  auto read = Export<decltype(&Project_ReadGenVersion_h)>(library, "Project_ReadGenVersion_h");
  auto create = Export<decltype(&Project_Create_h)>(library, "Project_Create_h");
  auto repair = Export<decltype(&Project_CorrectOldDatas_h)>(library, "Project_CorrectOldDatas_h");
  auto free_handle = Export<decltype(&Project_Free_h)>(library, "Project_Free_h");
  Check(info(1) == 1 && info(2) == 289 && info(3) == 0, "Project_Info_i 1, 2, 3");
  Check(generation() == 2, "Project_GenVersion");
  Check(make(nullptr, nullptr, "/border_project") == 1, "Project_Make_tps");
  Project_Handle handle = alloc_handle(nullptr, nullptr, "/border_project");
  Check(handle != nullptr, "Project_AllocHandle_tps");
  if (handle == nullptr) return;
  Check(write(handle, 7) == 1 && read(handle) == 7, "generation written and read");

  // Our own throw first: the runtime of this side catches it.
  int caught = 0;
  try {
    throw Project_Error_Step;
  } catch (Project_Error_Enum error) {
    caught = error;
  }
  Check(caught == Project_Error_Step, "this side's own throw caught");
  // A project without a timeline cannot be repaired: the step that links
  // the timeline's settings fails.
  caught = 0;
  try {
    repair(handle);
  } catch (Project_Error_Enum error) {
    caught = error;
  }
  Check(caught == Project_Error_Step, "Project_CorrectOldDatas_h failure caught as Project_Error_Enum", caught);
  caught = 0;
  try {
    create(nullptr);
  } catch (...) {
    caught = 1;
  }
  Check(caught == 1, "Project_Create_h failure caught by catch (...)");
  free_handle(handle);

  // Application type 4: the new project's timeline is wired to the
  // component objects of this side's timeline library.
  auto set_type = Export<int (*)(int)>(GetModuleHandleA("Mirelanta40veltratandemexp.dll"), "Veltra_SetApplicationType");
  Check(set_type != nullptr, "the companion of this side is the one loaded");
  if (set_type == nullptr) return;
  set_type(4);
  Check(make(nullptr, nullptr, "/border_wired") == 1, "Project_Make_tps of a second project");
  handle = alloc_handle(nullptr, nullptr, "/border_wired");
  int built = 0;
  try {
    built = create(handle);
  } catch (...) {
    built = -1;
  }
  Check(built == 1, "Project_Create_h with the timeline library of this side", built);
  free_handle(handle);

  // The timeline's objects raise this side's exception in the middle of the
  // wiring: the library raises its documented failure, and every cleanup
  // of its own has run on the way: the references it held given back (the
  // timeline object then destroyed), the node handle freed, the new
  // "timeline" removed.
  struct Throwing {
    const char* at;
    const char* project;
    const char* timeline;
  };
  static const Throwing kSteps[] = {
      {"timeline.Create", "/border_throw_create", "/border_throw_create/timeline"},
      {"timeline.SetParameter", "/border_throw_parameter", "/border_throw_parameter/timeline"}};
  for (const Throwing& step : kSteps) {
    make(nullptr, nullptr, step.project);
    handle = alloc_handle(nullptr, nullptr, step.project);
    const ThrowMarks marks;
    const int made = TraceCount("timeline.TimelineObject");
    const int destroyed = TraceCount("timeline.Destroyed");
    const int allocated = TraceCount("timeline.AllocHandle");
    const int freed = TraceCount("timeline.FreeHandle");
    caught = 0;
    ThrowAt(step.at);
    try {
      built = create(handle);
    } catch (Project_Error_Enum error) {
      caught = error;
    } catch (...) {
      caught = -1;
    }
    ThrowAt(nullptr);
    char what[160] = {};
    ms_side::Put(what, sizeof(what), step.at);
    ms_side::Put(what, sizeof(what), " raises in Project_Create_h");
    Check(caught == Project_Error_Step, what, caught);
    Check(TraceCount("timeline.TimelineObject") - made == 1 && TraceCount("timeline.Destroyed") - destroyed == 1,
          "  every reference to the timeline's object given back");
    Check(TraceCount("timeline.AllocHandle") - allocated == 1 && TraceCount("timeline.FreeHandle") - freed == 1,
          "  the timeline's node handle freed");
    Check(!NodeExists(step.timeline), "  the new \"timeline\" removed");
    CheckTaken(marks, step.at);
    free_handle(handle);
    Veltra_Remove_tpsi(nullptr, nullptr, step.project, 1);
  }
  set_type(0);
}

// ---- the panels library -----------------------------------------------------

// Gadget disposals that the call caused.
template <class Call>
int Disposals(Call call) {
  const int before = g_disposed;
  call();
  return g_disposed - before;
}

// The run-time gadget of a panel model, made by its GUI maker; null when
// there is none.
main_ns::T_Gui* MakeRunTimeGadget(IDC_Unknown* model) {
  auto* specify = Query<IDC_Unknown>(model, kcom_ns::GUID_ModelSpecifyGui.guid);
  auto* maker = Query<main_ns::kcom_ns::T_MakeGui>(specify, main_ns::kcom_ns::T_MakeGui::kId.guid);
  if (specify != nullptr) specify->Release();
  if (maker == nullptr) return nullptr;
  main_ns::T_Gui* gadget = maker->MakeGui();
  maker->Release();
  return gadget;
}

void RunTimeGadgets(IDC_Unknown* tab) {
  main_ns::T_Gui* gadget = MakeRunTimeGadget(tab);
  Check(gadget != nullptr, "the run-time tab gadget");
  if (gadget == nullptr) return;
  // Slots 8, 18 and 46 of the gadget's table.
  Check(gadget->SetTextEx(nullptr, 1000, 0), "tab gadget SetTextEx option");
  Check(gadget->GetGuiInterface() != nullptr, "tab gadget layout part");
  gadget->Reserved46();
  // This side's call ends nothing it passes: the callee ends the holder.
  bool answer = false;
  Check(Disposals([&] { answer = gadget->AddChild(main_ns::T_GuiHolder(new PlainGadget), 0); }) == 1 && answer,
        "tab gadget AddChild: a page without layout part disposed once, true", g_disposed);
  Check(Disposals([&] { answer = gadget->Adopt(main_ns::T_GuiHolder(new PlainGadget)); }) == 1 && !answer,
        "tab gadget Adopt (the toolkit's default): disposed once, false");
  // Slot 0 with bit 0: disposed.
  gadget->DeletingDestructor(1);
}

void GroupContainer(IDC_Unknown* item) {
  main_ns::T_Gui* group = MakeRunTimeGadget(item);
  Check(group != nullptr, "the run-time group container");
  if (group == nullptr) return;
  bool answer = true;
  Check(Disposals([&] { answer = group->AddChild(main_ns::T_GuiHolder(new PlainGadget), 0); }) == 1 && !answer,
        "group AddChild: a child without layout part disposed once, false");
  group->DeletingDestructor(1);
}

using TabItemList = main_ns::kcom_ns::T_SpfGuiTabItemList;

// Runs `call` with this side's library raising at `at`: true when no
// exception came back to this side (the libraries took it at their call).
template <class Call>
bool TakenInside(const char* at, Call call) {
  bool escaped = false;
  ThrowAt(at);
  try {
    call();
  } catch (...) {
    escaped = true;
  }
  ThrowAt(nullptr);
  return !escaped;
}

// The companion's list container raises under the list operations and the
// tab's queries: each answers its failure, and the list keeps what it held.
void ContainerThrows(IDC_Unknown* tab, TabItemList* list) {
  struct Case {
    const char* at;
    bool (*failed)(IDC_Unknown* tab, TabItemList* list);
  };
  static const Case kCases[] = {
      {"container.Count", [](IDC_Unknown*, TabItemList* list) { return list->Count() == -1; }},
      {"container.Get",
       [](IDC_Unknown*, TabItemList* list) {
         IDC_Unknown* element = nullptr;
         return !list->Get(0, &element) && element == nullptr;
       }},
      {"container.Remove", [](IDC_Unknown*, TabItemList* list) { return !list->Remove(0); }},
      {"container.Move", [](IDC_Unknown*, TabItemList* list) { return !list->Move(0, 0); }},
      {"container.QueryInterface",
       [](IDC_Unknown* tab, TabItemList*) {
         return Query<IDC_Unknown>(tab, veltra_ns::T_ObjectInstance::kId.guid) == nullptr;
       }},
  };
  const int32_t count = list->Count();
  for (const Case& step : kCases) {
    const ThrowMarks marks;
    bool failed = false;
    const bool taken = TakenInside(step.at, [&] { failed = step.failed(tab, list); });
    char what[160] = {};
    ms_side::Put(what, sizeof(what), step.at);
    ms_side::Put(what, sizeof(what), " raises under the panels library: its operation answers a failure");
    Check(taken && failed, what);
    CheckTaken(marks, step.at);
  }
  Check(list->Count() == count, "  the tab item list keeps its items", list->Count());
}

// The new item's own container raises in Create, which the companion calls
// back from inside its Append under the list's New: New answers false and
// leaves no half-made item in the list, and the container made for the item
// is destroyed with it.
void NestedCreateThrows(TabItemList* list) {
  const int32_t count = list->Count();
  const int made = TraceCount("tandem.QKCom container");
  const int destroyed = TraceCount("container.Destroyed");
  const ThrowMarks marks;
  IDC_Unknown* item = nullptr;
  bool answer = true;
  const bool taken = TakenInside("container.Create", [&] { answer = list->New(&item); });
  Check(taken && !answer && item == nullptr, "container.Create raises inside the tab item list's New: false");
  Check(list->Count() == count, "  no half-made item left in the list", list->Count());
  const int made_now = TraceCount("tandem.QKCom container") - made;
  Check(made_now == 1 && TraceCount("container.Destroyed") - destroyed == made_now,
        "  the container made for the item destroyed", made_now);
  CheckTaken(marks, "container.Create");
}

DWORD WINAPI ReleaseOnThread(void* object) {
  static_cast<IDC_Unknown*>(object)->Release();
  return 0;
}

// A tab item's final Release gives back its container, whose Release
// raises: the item's class lock is still left, so another thread's Release
// of that class goes on.
void ReleaseThrows(TabItemList* list) {
  IDC_Unknown* first = nullptr;
  IDC_Unknown* second = nullptr;
  const bool made = list->New(&first) && list->New(&second);
  const int32_t count = list->Count();
  if (made) {
    list->Remove(static_cast<uint32_t>(count - 1));
    list->Remove(static_cast<uint32_t>(count - 2));
  }
  Check(made && CountOf(first) == 1 && CountOf(second) == 1, "two tab items, each held by this caller alone");
  if (!made) return;
  const ThrowMarks marks;
  const int destroyed = TraceCount("container.Destroyed");
  Check(TakenInside("container.Release", [&] { first->Release(); }),
        "container.Release raises under a tab item's final Release: taken there");
  Check(TraceCount("container.Destroyed") - destroyed == 1, "  the item's container destroyed");
  CheckTaken(marks, "container.Release");
  HANDLE thread = CreateThread(nullptr, 0, &ReleaseOnThread, second, 0, nullptr);
  // The suite's limit for an answer of the test's own (base/testing/time_limits.h,
  // which this side's build does not reach).
  const bool ended = thread != nullptr && WaitForSingleObject(thread, 40000) == WAIT_OBJECT_0;
  Check(ended, "  another thread's Release of a tab item is not blocked afterwards");
  if (thread != nullptr) CloseHandle(thread);
}

// The GUI-object library's widget raises while the tab's GUI maker builds
// the run-time panel: the panel is made without that widget, every widget
// made is disposed and every reference to the tab given back.
void WidgetThrows(IDC_Unknown* tab) {
  static const char* const kThrowing[] = {"gui.GetGuiInterface", "gui.Dispose"};
  for (const char* at : kThrowing) {
    const ThrowMarks marks;
    const int made = TraceCount("gui.NewVeltraGuiObject");
    const int disposed = TraceCount("gui.Dispose");
    const uint32_t count = CountOf(tab);
    main_ns::T_Gui* gadget = nullptr;
    const bool taken = TakenInside(at, [&] { gadget = MakeRunTimeGadget(tab); });
    if (gadget != nullptr) gadget->DeletingDestructor(1);
    char what[160] = {};
    ms_side::Put(what, sizeof(what), at);
    ms_side::Put(what, sizeof(what), " raises under MakeGui: the run-time tab gadget still made");
    Check(taken && gadget != nullptr, what);
    const int made_now = TraceCount("gui.NewVeltraGuiObject") - made;
    Check(made_now >= 1 && TraceCount("gui.Dispose") - disposed == made_now, "  every widget disposed", made_now);
    Check(CountOf(tab) == count, "  every reference to the tab given back", CountOf(tab));
    CheckTaken(marks, at);
  }
}

// Widgets with a layout part sit in the run-time panel's groups (of a tab,
// or of one tab item). The
// GUI-object library raises in a widget's LoadState, SaveState or
// NotifyTree1, which the panel passes down its tree, or in its part's
// GetMinSize, which the toolkit asks as it lays the panel out: the
// exception stays inside the panels library, and every widget is disposed
// once with the panel.
void PartWidgetThrows(IDC_Unknown* model) {
  struct Case {
    const char* at;
    void (*call)(main_ns::T_Gui* panel);
  };
  static const Case kCases[] = {
      {"gui.LoadState", [](main_ns::T_Gui* panel) { panel->LoadState(); }},
      {"gui.SaveState", [](main_ns::T_Gui* panel) { panel->SaveState(); }},
      {"gui.NotifyTree1", [](main_ns::T_Gui* panel) { panel->NotifyTree1(1, true); }},
      {"part.GetMinSize",
       [](main_ns::T_Gui* panel) {
         intui_gui::IDC_SizePair size{0, 0};
         panel->GetGuiInterface()->GetMinSize(&size);
       }},
  };
  SetEnvironmentVariableA("BORDER_PARTS", "1");
  for (const Case& step : kCases) {
    const ThrowMarks marks;
    const int made = TraceCount("gui.NewVeltraGuiObject");
    const int disposed = TraceCount("gui.Dispose");
    const uint32_t count = CountOf(model);
    main_ns::T_Gui* panel = MakeRunTimeGadget(model);
    Check(panel != nullptr, "the run-time panel, its widgets with layout parts");
    if (panel == nullptr) continue;
    const int reached = TraceCount(step.at);
    const bool taken = TakenInside(step.at, [&] { step.call(panel); });
    char what[160] = {};
    ms_side::Put(what, sizeof(what), step.at);
    ms_side::Put(what, sizeof(what), " raises under the run-time panel: taken inside the panels library");
    Check(taken && TraceCount(step.at) > reached, what);
    panel->DeletingDestructor(1);
    const int made_now = TraceCount("gui.NewVeltraGuiObject") - made;
    Check(made_now >= 1 && TraceCount("gui.Dispose") - disposed == made_now, "  every widget disposed once",
          TraceCount("gui.Dispose") - disposed);
    Check(CountOf(model) == count, "  every reference to the model given back", CountOf(model));
    CheckTaken(marks, step.at);
  }
  SetEnvironmentVariableA("BORDER_PARTS", nullptr);
}

void PanelsLibrary() {
  HMODULE library = LoadLibraryA("Mirelanta40SpfGuiexp.dll");
  Check(library != nullptr, "panels library loads against this side's base, GUI objects and companion");
  if (library == nullptr) return;
  auto open = Export<decltype(&Library_Open_y)>(library, "Library_Open_y");
  Check(open != nullptr && open(nullptr) == 1, "Library_Open_y");
  BaseContext context;
  IDC_Unknown* tab = MakeComponent(library, kcom_ns::GUID_SpfGuiTab, &context);
  Check(tab != nullptr && CountOf(tab) == 1, "a tab through Library_QKCom_yaa, count 1");
  if (tab == nullptr) return;
  // The component model's slots: QueryInterface (1), ReadGuid (4).
  IDC_NamedGUID record{};
  tab->ReadGuid(&record);
  Check(ms_side::SameGuid(&record.guid, kcom_ns::GUID_SpfGuiTab.guid), "tab ReadGuid");
  auto* own = Query<main_ns::kcom_ns::T_SpfGuiTab>(tab, main_ns::kcom_ns::T_SpfGuiTab::kId.guid);
  Check(own != nullptr && CountOf(tab) == 2, "tab QueryInterface raises the count");
  // The panel on a node: the storage is this side's container, aggregated.
  auto* storage = Query<veltra_ns::T_ObjectInstance>(tab, veltra_ns::T_ObjectInstance::kId.guid);
  Check(storage != nullptr && storage->Create(nullptr, nullptr, nullptr, "/border_panel"),
        "the tab's storage (this side's container) on a node");
  IDC_Unknown* items = nullptr;
  Check(own != nullptr && own->GetTabItemList(&items) && items != nullptr, "tab GetTabItemList (last slot)");
  auto* list = Query<main_ns::kcom_ns::T_SpfGuiTabItemList>(items, main_ns::kcom_ns::T_SpfGuiTabItemList::kId.guid);
  if (list != nullptr) {
    // New hands the item to this side's list container in a holder: the
    // container keeps one reference, this caller has the other.
    IDC_Unknown* item = nullptr;
    Check(list->New(&item) && item != nullptr, "tab item list New (middle slot)");
    Check(list->Count() == 1, "tab item list Count (first own slot)");
    if (item != nullptr) {
      Check(CountOf(item) == 2, "the new tab item: the container's reference and the caller's",
            CountOf(item));
      auto* page = Query<main_ns::kcom_ns::T_SpfGuiTabItem>(item, main_ns::kcom_ns::T_SpfGuiTabItem::kId.guid);
      IDC_Unknown* gadgets = nullptr;
      if (page != nullptr && page->GetGadgetList(&gadgets) && gadgets != nullptr) {
        auto* gadget_list =
            Query<main_ns::kcom_ns::T_SpfGuiGadgetList>(gadgets, main_ns::kcom_ns::T_SpfGuiGadgetList::kId.guid);
        IDC_Unknown* gadget = nullptr;
        Check(gadget_list != nullptr && gadget_list->New(&gadget, 0) && gadget != nullptr, "gadget list New");
        if (gadget != nullptr) {
          Check(CountOf(gadget) == 2, "the new gadget: the container's reference and the caller's",
                CountOf(gadget));
          gadget->Release();
        }
        if (gadget_list != nullptr) gadget_list->Release();
        gadgets->Release();
      }
      if (page != nullptr) page->Release();
      GroupContainer(item);
      PartWidgetThrows(item);
      item->Release();
    }
    ContainerThrows(tab, list);
    NestedCreateThrows(list);
    ReleaseThrows(list);
    list->Release();
  }
  if (items != nullptr) items->Release();
  WidgetThrows(tab);
  PartWidgetThrows(tab);
  RunTimeGadgets(tab);
  if (storage != nullptr) {
    storage->Close();
    storage->Release();
  }
  if (own != nullptr) own->Release();
  const uint32_t count = CountOf(tab);
  Check(tab->Release() == count - 1, "tab Release (slot 3)");
  Veltra_Remove_tpsi(nullptr, nullptr, "/border_panel", 1);
}

// ---- the canvas library -----------------------------------------------------

void CanvasLibrary() {
  HMODULE library = LoadLibraryA("CanvasEditorLib.dll");
  Check(library != nullptr, "canvas library loads against this side's base and companion");
  if (library == nullptr) return;
  auto open = Export<decltype(&Library_Open_y)>(library, "Library_Open_y");
  Check(open != nullptr && open(nullptr) == 1, "Library_Open_y");
  Veltra_MakeDirTree_tps(nullptr, nullptr, canvas_editor_ns::kStandaloneCanvasPath);
  char node_path[96] = {};
  ms_side::Put(node_path, sizeof(node_path), canvas_editor_ns::kStandaloneCanvasPath);
  ms_side::Put(node_path, sizeof(node_path), "/");
  ms_side::Put(node_path, sizeof(node_path), canvas_editor_ns::kFixedNodeName);
  {
    // The application base's settings store raises while the view is made:
    // the creation fails as a failed call, with no node left for a view
    // that is not there, and no command handle left registered.
    const ThrowMarks marks;
    const int appended = TraceCount("base.Append 87") + TraceCount("base.Append 111");
    const int removed = TraceCount("base.Remove 87") + TraceCount("base.Remove 111");
    int32_t answer = 0;
    ThrowAt("base.OpenSettingsSection");
    IDC_Unknown* failed = MakeComponent(library, canvas_editor_ns::GUID_CanvasViewFixed, nullptr, &answer);
    ThrowAt(nullptr);
    Check(answer == -1 && failed == nullptr, "base.OpenSettingsSection raises in Library_QKCom_yaa: -1, no view",
          answer);
    Check(!NodeExists(node_path), "  no canvas node left");
    Check(TraceCount("base.Append 87") + TraceCount("base.Append 111") - appended ==
              TraceCount("base.Remove 87") + TraceCount("base.Remove 111") - removed,
          "  no command handle left with the application base");
    CheckTaken(marks, "base.OpenSettingsSection");
  }
  IDC_Unknown* view = MakeComponent(library, canvas_editor_ns::GUID_CanvasViewFixed, nullptr);
  Check(view != nullptr, "a canvas view through Library_QKCom_yaa");
  if (view == nullptr) return;
  const uint32_t made_count = CountOf(view);
  IDC_NamedGUID record{};
  view->ReadGuid(&record);
  Check(ms_side::SameGuid(&record.guid, canvas_ids_ns::kViewShellClass.guid), "view shell ReadGuid");
  auto* binding = Query<canvas_ns::IDC_CanvasBinding>(view, canvas_ns::IDC_CanvasBinding::kId.guid);
  auto* node = Query<canvas_ns::IDC_ViewNode>(view, canvas_ns::IDC_ViewNode::kId.guid);
  auto* handle = Query<canvas_ns::IDC_ViewHandle>(view, canvas_ns::IDC_ViewHandle::kId.guid);
  auto* maker = Query<canvas_ns::IDC_GadgetMaker>(view, canvas_ns::IDC_GadgetMaker::kId.guid);
  Check(binding != nullptr && node != nullptr && handle != nullptr && maker != nullptr,
        "the view shell's four interfaces");
  if (binding != nullptr && node != nullptr && handle != nullptr && maker != nullptr) {
    Check(CountOf(view) == made_count + 4, "one count for the four interfaces", CountOf(view));
    binding->UpdateScrollBounds(false, 0, false);
    Veltra_Iterator at = node->NodeIterator();
    Check(at != nullptr, "IDC_ViewNode NodeIterator");
    Veltra_Free_t(at);
    Check(handle->NodeComponent() == nullptr, "IDC_ViewHandle NodeComponent: this side's companion has none");
    maker->Release();
    handle->Release();
    node->Release();
    binding->Release();
  }
  Check(view->Release() == made_count - 1, "view Release");
  // The node holds the view; removing it ends the view.
  Check(Veltra_Remove_tpsi(nullptr, nullptr, canvas_editor_ns::kStandaloneCanvasPath, 1) == 1,
        "the canvas node removed with its view");
}

// ---- the control --------------------------------------------------------------

void ThrowForControl() { ms_side::ThrowScripted("control"); }

// Without the guard, this side's exception passes over a frame of our
// compiler: its object is not ended and its catch (...) does not run; only
// this side's catch above it sees the exception.
void OurFrameControl() {
  HMODULE library = LoadLibraryA("border_our_frame.dll");
  auto frame = Export<void (*)(void (*)(), int32_t*, int32_t*)>(library, "OurFrame");
  Check(frame != nullptr, "control: a frame of our compiler loads");
  if (frame == nullptr) return;
  int32_t ends = 0;
  int32_t caught = 0;
  bool outside = false;
  try {
    frame(&ThrowForControl, &ends, &caught);
  } catch (...) {
    outside = true;
  }
  Check(outside && ends == 0 && caught == 0,
        "control: unguarded, this side's exception passes over our frame's destructor and catch", ends + caught);
}

// ---- the launcher -----------------------------------------------------------

void Launcher() {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  char command[] = "Mirelanta.exe";
  const bool started =
      CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != 0;
  Check(started, "the launcher starts against this side's base and companion");
  if (!started) return;
  // The suite's limit for a child's whole run (base/testing/time_limits.h).
  const bool ended = WaitForSingleObject(process.hProcess, 240000) == WAIT_OBJECT_0;
  DWORD code = 1;
  if (!ended) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  Check(ended && code == 0, "the launcher ends with 0", code);
}

// ---- the trace --------------------------------------------------------------

char g_trace[65536];

void ReadTrace(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD read = 0;
  ReadFile(file, g_trace, sizeof(g_trace) - 1, &read, nullptr);
  g_trace[read] = 0;
  CloseHandle(file);
}

// The position after `line` (a whole line) from `from` on, or null.
const char* FindLine(const char* from, const char* line) {
  if (from == nullptr) return nullptr;
  const size_t length = Length(line);
  for (const char* at = from; *at != 0;) {
    const char* end = at;
    while (*end != 0 && *end != '\n') ++end;
    if (static_cast<size_t>(end - at) == length && memcmp(at, line, length) == 0) return *end ? end + 1 : end;
    at = *end ? end + 1 : end;
  }
  return nullptr;
}

int CountLines(const char* line) {
  int count = 0;
  for (const char* at = FindLine(g_trace, line); at != nullptr; at = FindLine(at, line)) ++count;
  return count;
}

const char* g_trace_path = "";

int TraceCount(const char* line) {
  ReadTrace(g_trace_path);
  return CountLines(line);
}

// The lines in this order, others between them allowed.
bool InOrder(const char* const* lines, int count, const char* from) {
  for (int i = 0; i < count && from != nullptr; ++i) from = FindLine(from, lines[i]);
  return from != nullptr;
}

void CheckTrace() {
  static const char* const kLauncher[] = {
      "tandem.SetApplicationType 4",         "base.Slie 3",         "base.Slie.key 21846",
      "base.Slie.value 0",                   "base.NewKickstart1",  "kickstart.SetStartValues 12",
      "kickstart.SetStartValues.second 1",   "kickstart.SetVersionText",
      "Mirelanta 4.0.288 (25.11.2020)",      "kickstart.Run",       "kickstart.Release"};
  Check(InOrder(kLauncher, sizeof(kLauncher) / sizeof(*kLauncher), g_trace), "the launcher's calls in order");
  static const char* const kWired[] = {"tandem.OpenLibrary timeline 1", "timeline.MakeNode 1",
                                       "timeline.TimelineObject", "timeline.SetParameter 26",
                                       "timeline.SetParameter.kind 6", "timeline.Create",
                                       "vum.SetParameter 21", "vum.SetParameter.value 8",
                                       "timeline.Destroyed"};
  Check(InOrder(kWired, sizeof(kWired) / sizeof(*kWired), g_trace),
        "the timeline wired through this side's components, which are then released");
  static const char* const kCanvas[] = {"base.Append 87", "base.Append 111", "base.Remove 111", "base.Remove 87"};
  Check(InOrder(kCanvas, 4, g_trace), "the canvas view registers its two command handles and takes them back");
  const int made = CountLines("gui.NewVeltraGuiObject");
  Check(made >= 1 && CountLines("gui.Dispose") == made, "every widget of the GUI-object library disposed once",
        made);
  Check(CountLines("container.Append") >= 2, "tab item and gadget appended to this side's container");
}

}  // namespace

extern "C" void ProbeStart() {
  char path[MAX_PATH];
  GetTempPathA(sizeof(path), path);
  ms_side::Put(path, sizeof(path), "border-trace-");
  ms_side::PutNumber(path, sizeof(path), GetCurrentProcessId());
  ms_side::Put(path, sizeof(path), ".txt");
  DeleteFileA(path);
  SetEnvironmentVariableA("BORDER_TRACE", path);
  g_trace_path = path;

  OurFrameControl();
  ProjectLibrary();
  PanelsLibrary();
  CanvasLibrary();
  Launcher();
  ReadTrace(path);
  DeleteFileA(path);
  CheckTrace();
  if (g_failed != 0) {
    Print("what reached this side's libraries:\n");
    Print(g_trace);
  }
  Print(g_failed == 0 ? "all checks passed\n" : "checks failed\n");
  ExitProcess(static_cast<UINT>(g_failed));
}
