// The flat C interface: each export one line over a helper that sets the
// last-error word, converts its arguments and calls one operation.
#include <windows.h>

#include "canvas_editor/canvas_editor.h"

#include <cstring>

#include "base/comref.h"
#include "base/export_boundary.h"
#include "canvas/canvas_view.h"
#include "canvas/popup_menu.h"
#include "canvas/scene_document.h"
#include "flat_values.h"

using canvas_ns::T_CanvasEvent;
using canvas_ns::T_CanvasView;
using canvas_ns::T_Listener;
using canvas_ns::T_ListenerCallback;
using canvas_ns::T_MenuObject;
using canvas_ns::T_Point3;
using canvas_ns::T_SceneDocument;
using namespace canvas_editor_ns;

namespace {

// One plain global for the whole process. Setter and Query zero it, the event accessors leave it
// alone, and the only nonzero value stored here is the 3 in PlaceBetween, so a caller reads it
// right after the call it asks about.
int32_t g_last_error = 0;

// The C handles are the objects' own addresses under opaque types. These casts check nothing and
// take no reference: a null handle stays null, and a handle of the wrong kind is not noticed.
T_SceneDocument* Doc(CanvasDocument document) { return reinterpret_cast<T_SceneDocument*>(document); }
T_CanvasView* View(CanvasView view) { return reinterpret_cast<T_CanvasView*>(view); }
T_Listener* Lis(CanvasListener listener) { return reinterpret_cast<T_Listener*>(listener); }
T_CanvasEvent* Ev(CanvasEvent event) { return reinterpret_cast<T_CanvasEvent*>(event); }
T_MenuObject* Menu(CanvasMenuObject object) { return reinterpret_cast<T_MenuObject*>(object); }
// The way back: the overload picks the handle type from the object's type, and a null object
// becomes a null handle, which is how a failed creation reaches the caller.
CanvasListener Out(T_Listener* listener) { return reinterpret_cast<CanvasListener>(listener); }
CanvasMenuObject Out(T_MenuObject* object) { return reinterpret_cast<CanvasMenuObject>(object); }

// The client's callback takes the library's event and table under their C
// names: the same pointers.
T_ListenerCallback Callback(CanvasListenerCallback callback) {
  // The pointer passes through a generic function pointer because the two callback types differ.
  // Nothing is adapted at the call, so both types must keep the same parameters, return type and
  // calling convention.
  return reinterpret_cast<T_ListenerCallback>(reinterpret_cast<void (*)()>(callback));
}

// A setter of the document, view, menu or listener groups: the word to 0,
// the call, 1.
template <class Work>
int32_t Setter(Work&& work) {
  // Zeroed before the work and outside PlainExport, so a call that fails cannot leave an earlier
  // call's code behind.
  g_last_error = 0;
  // The 0 is the failure answer. The 1 says only that work() returned: whatever the operation
  // itself answers is dropped, so an operation whose result matters to the caller belongs in
  // Query.
  return seh_ns::PlainExport(0, [&] {
    work();
    return 1;
  });
}

// A query of those groups: the word to 0, the operation's answer.
template <class R, class Work>
R Query(R failure, Work&& work) {
  // Zeroing comes first so that the operation may set the word itself, as PlaceBetween does.
  // Callers name R explicitly, because a failure value such as nullptr would otherwise deduce its
  // own type instead of the handle's.
  g_last_error = 0;
  return seh_ns::PlainExport(failure, work);
}

// An event accessor: the word stays.
template <class R, class Work>
R EventQuery(R failure, Work&& work) {
  // Without the reset, a callback can read the fields of its event and still find the code of the
  // last document call in the word.
  return seh_ns::PlainExport(failure, work);
}

// Scales by 255 and truncates, so 0.5 gives 127 and not 128.
uint8_t Fd(double c) { return ColorByteFromDouble(c); }
// Wraps and does not clamp: 300 gives 44 and -1 gives 255.
uint8_t Id(int32_t c) { return ColorByteFromInt(c); }

// False means there is no such neighbour, and then `out` is left as it was. A negative id is the
// caller's way to say that a side has no neighbour.
bool DepthOf(T_SceneDocument* document, int32_t id, float* out) {
  // The order matters: the null test stands before HasElement, and GetElementDepth below is
  // reached only for an element the document has.
  if (id < 0 || document == nullptr || !document->HasElement(id)) return false;
  *out = document->GetElementDepth(id);
  return true;
}

// Gives element `id` a depth relative to up to two neighbours. Neighbours at 2 and 6 give 4; with
// only the first one, at 6, the result is 7; with only the second one, at 2, it is 1.
int32_t PlaceBetween(T_SceneDocument* document, int32_t id, T_SceneDocument* a, int32_t id_a,
                     T_SceneDocument* b, int32_t id_b) {
  float za = 0, zb = 0, depth = 0;
  // A null neighbour document stands for the element's own document, so the neighbours may also
  // come from two other documents.
  const bool found_a = DepthOf(a != nullptr ? a : document, id_a, &za);
  const bool found_b = DepthOf(b != nullptr ? b : document, id_b, &zb);
  // A missing neighbour is passed as a null pointer and not as its initial 0, since 0 is a depth
  // an element can really have.
  if (!DepthBetween(found_a ? &za : nullptr, found_b ? &zb : nullptr, &depth)) {
    // Neither neighbour was found: the element keeps its depth and the caller gets 0 with the word
    // at 3. The caller's Query zeroed the word beforehand, so the 3 stays until the next Setter or
    // Query.
    g_last_error = 3;
    return 0;
  }
  // Reached only with a computed depth. The 1 below reports that, whatever the document does with
  // the id.
  document->SetElementDepth(id, depth);
  return 1;
}

}  // namespace

// ---- Documents and objects ---------------------------------------------------

// Out of memory leaves the word at 0 and answers null.
CanvasDocument NewSceneDocument(void) {
  return Query<CanvasDocument>(nullptr, [] { return reinterpret_cast<CanvasDocument>(T_SceneDocument::Create().Detach()); });
}
// The clone is an object with its own reference, detached from its holder as in NewSceneDocument,
// so it needs a ReleaseObject of its own beside the source's.
CanvasDocument CloneObject(CanvasDocument d) {
  return Query<CanvasDocument>(nullptr, [&] { return reinterpret_cast<CanvasDocument>(Doc(d)->Clone().Detach()); });
}
// Gives back the reference that NewSceneDocument or CloneObject handed out; the caller must not
// use the handle afterwards. The export returns nothing, so Setter's 1 is dropped, but the word is
// still reset.
void ReleaseObject(CanvasDocument d) { Setter([&] { Doc(d)->Release(); }); }
// Reads the word directly: going through Query would zero it before it could be returned.
int32_t QueryLastError(void) { return g_last_error; }
// The value of the assignment is the answer, so this returns 0 where the setters return 1.
int32_t ClearLastError(void) { return g_last_error = 0; }

// ---- Drawing -------------------------------------------------------------------

int32_t SetDrawColorF(CanvasDocument d, double r, double g, double b) {
  // Alpha is fixed at 255 and comes first. Components 0.0, 1.0 and 0.2 reach the document as 255,
  // 0, 255, 51.
  return Setter([&] { Doc(d)->SetDrawColor(255, Fd(r), Fd(g), Fd(b)); });
}
int32_t SetDrawColor(CanvasDocument d, int32_t r, int32_t g, int32_t b) {
  // The integer form keeps low bytes: 0x101, 7 and 300 become 1, 7 and 44, again behind an alpha
  // of 255.
  return Setter([&] { Doc(d)->SetDrawColor(255, Id(r), Id(g), Id(b)); });
}
int32_t SetPlacement(CanvasDocument d, int32_t p) { return Setter([&] { Doc(d)->SetPlacement(p); }); }
int32_t BeginEdgeMarker(CanvasDocument d, int32_t id) { return Setter([&] { Doc(d)->BeginEdgeMarker(id); }); }
// Exported as BeginPath (see the module-definition file): GDI's function
// of that name is declared here too.
extern "C" int32_t CanvasEditor_BeginPath(CanvasDocument d, int32_t id, int32_t closed) {
  // Opens the path that AddPoint and its relatives then fill and EndElement finishes; the calls
  // must come in that order. A nonzero `closed` of whatever value counts as true.
  return Setter([&] { Doc(d)->BeginPath(id, FlagOf(closed)); });
}
int32_t EndElement(CanvasDocument d, int32_t a, int32_t b, int32_t c) {
  return Setter([&] { Doc(d)->EndElement(a, b, c); });
}
int32_t AddPoint(CanvasDocument d, double x, double y) { return Setter([&] { Doc(d)->AddPoint(x, y); }); }
int32_t AddPoint3(CanvasDocument d, double x, double y, double z) {
  return Setter([&] { Doc(d)->AddPoint3(x, y, z); });
}
int32_t AddCurve(CanvasDocument d, double cx, double cy, double ex, double ey) {
  return Setter([&] { Doc(d)->AddCurve(cx, cy, ex, ey); });
}
int32_t AddCurve3(CanvasDocument d, double cx, double cy, double cz, double ex, double ey, double ez) {
  // The six numbers become two points, the c triple first and the e triple second; swapping them
  // would compile without complaint.
  return Setter([&] { Doc(d)->AddCurve3(T_Point3{cx, cy, cz}, T_Point3{ex, ey, ez}); });
}
int32_t AddMarker(CanvasDocument d, double x, double y, int32_t id, int32_t style) {
  return Setter([&] { Doc(d)->AddMarker(x, y, id, style); });
}
int32_t CreateElementByKind(CanvasDocument d, double x, double y, int32_t kind, const void* data) {
  // The kind and the untyped pointer go through unread, so caller and document must agree on what
  // `data` points to.
  return Setter([&] { Doc(d)->CreateElementByKind(x, y, kind, data); });
}
int32_t SetDirection(CanvasDocument d, double x, double y, double z) {
  return Setter([&] { Doc(d)->SetDirection(x, y, z); });
}
int32_t SetDirectionNormalized(CanvasDocument d, double x, double y, double z) {
  return Setter([&] { Doc(d)->SetDirectionNormalized(x, y, z); });
}
int32_t SetDocumentEnabled(CanvasDocument d, int32_t flag) { return Setter([&] { Doc(d)->SetEnabled(FlagOf(flag)); }); }
int32_t SetNextId(CanvasDocument d, int32_t id) { return Setter([&] { Doc(d)->SetNextId(id); }); }
int32_t AddLabel(CanvasDocument d, double x, double y, const char* text) {
  // Passes 0 for the value that AddLabelEx lets the caller choose.
  return Setter([&] { Doc(d)->AddLabel(x, y, text, 0); });
}
int32_t AddLabelEx(CanvasDocument d, double x, double y, const char* text, int32_t value) {
  return Setter([&] { Doc(d)->AddLabel(x, y, text, value); });
}
CanvasListener AddDocumentListener(CanvasDocument d, CanvasListenerCallback callback, void* user) {
  // The returned handle is what EnableListener, DisableListener and ReleaseListener take. The
  // `user` pointer is only passed along: it stays the caller's to keep valid while the listener
  // can be called and to free afterwards.
  return Query<CanvasListener>(nullptr, [&] { return Out(Doc(d)->AddListener(Callback(callback), user)); });
}
int32_t SetDocumentRule(CanvasDocument d, int32_t key, int32_t value) {
  return Setter([&] { Doc(d)->SetRule(key, value); });
}
int32_t SetDocumentTransform(CanvasDocument d, const double* matrix) {
  // A null matrix is answered here because Setter can only answer 1 once its work has returned.
  // The word is zeroed by hand so that this path resets it like the other document calls.
  if (matrix == nullptr) {
    g_last_error = 0;
    return 0;
  }
  return Setter([&] { Doc(d)->SetTransform(matrix); });
}
// The three unnamed integers belong to the exported signature and are ignored; dropping them would
// change the interface that C clients are built against. The same holds for the next three
// exports.
int32_t ClearDocument(CanvasDocument d, int32_t, int32_t, int32_t) { return Setter([&] { Doc(d)->Clear(); }); }
int32_t BeginFreePathOf(CanvasDocument d, int32_t, int32_t, int32_t) {
  return Setter([&] { Doc(d)->BeginFreePath(); });
}
int32_t DocumentCallA(CanvasDocument d, int32_t, int32_t, int32_t) { return Setter([&] { Doc(d)->RealizeAll(); }); }
int32_t DocumentCallC(CanvasDocument d, int32_t, int32_t, int32_t) {
  return Setter([&] { Doc(d)->InvalidateAll(); });
}

// ---- Elements --------------------------------------------------------------------

int32_t SetElementWidth(CanvasDocument d, int32_t id, int32_t width) {
  // The short form addresses index 0; SetElementWidthAt takes the index from the caller. The style
  // pair below works the same way.
  return Setter([&] { Doc(d)->SetElementWidth(id, width, 0); });
}
int32_t SetElementWidthAt(CanvasDocument d, int32_t id, int32_t width, int32_t index) {
  return Setter([&] { Doc(d)->SetElementWidth(id, width, index); });
}
int32_t SetElementStyle(CanvasDocument d, int32_t id, int32_t style) {
  return Setter([&] { Doc(d)->SetElementStyle(id, style, 0); });
}
int32_t SetElementStyleAt(CanvasDocument d, int32_t id, int32_t style, int32_t index) {
  return Setter([&] { Doc(d)->SetElementStyle(id, style, index); });
}
int32_t SetElementText(CanvasDocument d, int32_t id, const char* text) {
  // The three text exports end in one document call: this one passes 0 for both trailing values,
  // SetElementTextEx supplies the first and SetElementTextEx2 both.
  return Setter([&] { Doc(d)->SetElementText(id, text, 0, 0); });
}
int32_t SetElementTextEx(CanvasDocument d, int32_t id, const char* text, int32_t value) {
  return Setter([&] { Doc(d)->SetElementText(id, text, value, 0); });
}
int32_t SetElementTextEx2(CanvasDocument d, int32_t id, const char* text, int32_t value, int32_t text_value) {
  return Setter([&] { Doc(d)->SetElementText(id, text, value, text_value); });
}
int32_t SetElementPosition(CanvasDocument d, int32_t id, double x, double y, double z) {
  return Setter([&] { Doc(d)->SetElementPosition(id, T_Point3{x, y, z}); });
}
int32_t MoveElement(CanvasDocument d, int32_t id, double dx, double dy, double dz) {
  return Setter([&] { Doc(d)->MoveElement(id, T_Point3{dx, dy, dz}); });
}
int32_t SetElementColorF(CanvasDocument d, int32_t id, double r, double g, double b, double a) {
  // The C interface takes alpha last, the document takes it first. Red 1.0, green 0.5, blue 0.0
  // with alpha 1.0 is stored as 255, 255, 127, 0.
  return Setter([&] { Doc(d)->SetElementColor(id, Fd(a), Fd(r), Fd(g), Fd(b), 0); });
}
int32_t SetElementColorFAt(CanvasDocument d, int32_t id, double r, double g, double b, double a, int32_t index) {
  // Components past 1 wrap: 2.0 scales to 510, whose low byte is 254.
  return Setter([&] { Doc(d)->SetElementColor(id, Fd(a), Fd(r), Fd(g), Fd(b), index); });
}
int32_t SetElementColorAt(CanvasDocument d, int32_t id, int32_t r, int32_t g, int32_t b, int32_t a, int32_t index) {
  // The same reordering with low bytes: an alpha of 0x180 is stored as 0x80, and a blue of -1 as
  // 0xFF.
  return Setter([&] { Doc(d)->SetElementColor(id, Id(a), Id(r), Id(g), Id(b), index); });
}
int32_t SetElementColorOpaqueAt(CanvasDocument d, int32_t id, int32_t r, int32_t g, int32_t b, int32_t index) {
  return Setter([&] { Doc(d)->SetElementColor(id, 255, Id(r), Id(g), Id(b), index); });
}
// FlagOf reduces the integer to a bool first, so 42 selects just as 1 does. The flag setters below
// rely on it too.
int32_t SelectElement(CanvasDocument d, int32_t id, int32_t f) { return Setter([&] { Doc(d)->SelectElement(id, FlagOf(f)); }); }
int32_t SetElementFlag2(CanvasDocument d, int32_t id, int32_t f) { return Setter([&] { Doc(d)->SetElementFlag2(id, FlagOf(f)); }); }
int32_t SetElementFlag3(CanvasDocument d, int32_t id, int32_t f) { return Setter([&] { Doc(d)->SetElementFlag3(id, FlagOf(f)); }); }
int32_t SetElementFlag4(CanvasDocument d, int32_t id, int32_t f) { return Setter([&] { Doc(d)->SetElementFlag4(id, FlagOf(f)); }); }
int32_t SetElementFlag5(CanvasDocument d, int32_t id, int32_t f) { return Setter([&] { Doc(d)->SetElementFlag5(id, FlagOf(f)); }); }
int32_t SetElementFlag6(CanvasDocument d, int32_t id, int32_t f) { return Setter([&] { Doc(d)->SetElementFlag6(id, FlagOf(f)); }); }
int32_t SelectAll(CanvasDocument d, int32_t f) { return Setter([&] { Doc(d)->SelectAll(FlagOf(f)); }); }
int32_t IsElementSelected(CanvasDocument d, int32_t id) {
  return Query<int32_t>(0, [&] { return Doc(d)->IsElementSelected(id) ? 1 : 0; });
}
int32_t InvalidateElement(CanvasDocument d, int32_t id) { return Setter([&] { Doc(d)->InvalidateElement(id); }); }
// Passing -1 starts the walk: with element 1 selected, the answer is 1. The failure answer is -1
// and not 0, because 0 is a possible id.
int32_t NextSelectedId(CanvasDocument d, int32_t id) { return Query<int32_t>(-1, [&] { return Doc(d)->NextSelectedId(id); }); }
int32_t CountSelected(CanvasDocument d) { return Query<int32_t>(0, [&] { return Doc(d)->CountSelected(); }); }
int32_t SetElementDepth(CanvasDocument d, int32_t id, double depth) {
  // The document keeps depths as float, so close doubles can become equal: 16777217.0 arrives as
  // 16777216.
  return Setter([&] { Doc(d)->SetElementDepth(id, static_cast<float>(depth)); });
}
int32_t PlaceElementBetween(CanvasDocument d, int32_t id, CanvasDocument a, int32_t id_a, CanvasDocument b,
                            int32_t id_b) {
  // Goes through Query and not Setter because PlaceBetween can answer 0, and Setter would report 1
  // regardless.
  return Query<int32_t>(0, [&] { return PlaceBetween(Doc(d), id, Doc(a), id_a, Doc(b), id_b); });
}

// ---- Views -------------------------------------------------------------------------

CanvasListener AddRawKeyListener(CanvasView v, CanvasListenerCallback callback, void* user, double priority,
                                 int32_t f1, int32_t f2, int32_t f3) {
  // Each flag is reduced to a byte of 0 or 1 before the call. The view receives them by position,
  // so the order f1, f2, f3 is part of the contract.
  const uint8_t flags[3] = {FlagOf(f1), FlagOf(f2), FlagOf(f3)};
  return Query<CanvasListener>(nullptr, [&] { return Out(View(v)->AddRawKeyListener(Callback(callback), user, priority, flags)); });
}
CanvasListener AddCharListener(CanvasView v, CanvasListenerCallback callback, void* user, double priority,
                               const char* characters) {
  return Query<CanvasListener>(nullptr, [&] { return Out(View(v)->AddCharListener(Callback(callback), user, priority, characters)); });
}
CanvasListener AddKeyListener(CanvasView v, CanvasListenerCallback callback, void* user, double priority,
                              const int32_t* key_actions) {
  // No length travels with the array, so its extent is a convention between the caller and the
  // view.
  return Query<CanvasListener>(nullptr, [&] { return Out(View(v)->AddKeyListener(Callback(callback), user, priority, key_actions)); });
}
int32_t AttachDocumentToLayer(CanvasView v, CanvasDocument d, int32_t layer) {
  return Setter([&] { View(v)->AttachToLayer(Doc(d), layer, 0); });
}
int32_t DetachDocumentFromLayer(CanvasView v, CanvasDocument d, int32_t layer) {
  return Setter([&] { View(v)->DetachFromLayer(Doc(d), layer); });
}
// The last integer is ignored here and in LayerCallB.
int32_t LayerCallA(CanvasView v, int32_t mode, int32_t layer, int32_t) { return Setter([&] { View(v)->LayerCallA(mode, layer); }); }
// The box pointer is not const, so the view may write to the caller's array.
int32_t LayerCallB(CanvasView v, double* box, int32_t layer, int32_t) { return Setter([&] { View(v)->LayerCallB(box, layer); }); }
int32_t TranslateLayer(CanvasView v, double x, double y, double z, int32_t layer) {
  return Setter([&] { View(v)->TranslateLayer(x, y, z, layer); });
}
int32_t ScaleLayer(CanvasView v, double x, double y, double z, int32_t layer) {
  return Setter([&] { View(v)->ScaleLayer(x, y, z, layer); });
}
// The view's two setters of its attached gadget: the switch bytes (a flag)
// and the controller's default cursor kind (an integer).
int32_t SetViewSwitch(CanvasView v, int32_t flag) { return Setter([&] { View(v)->SetSwitch(FlagOf(flag)); }); }
int32_t SetViewValue(CanvasView v, int32_t value) { return Setter([&] { View(v)->SetDefaultCursor(value); }); }
// Despite the name, the code reaches the view as the full integer and does not go through FlagOf.
int32_t SetViewFlag(CanvasView v, int32_t code) { return Setter([&] { View(v)->SetViewFlag(code); }); }

// ---- Listeners ---------------------------------------------------------------------

int32_t EnableListener(CanvasListener l) { return Setter([&] { Lis(l)->SetEnabled(true); }); }
int32_t DisableListener(CanvasListener l) { return Setter([&] { Lis(l)->SetEnabled(false); }); }
// Gives back a handle that one of the Add calls returned; the caller treats it as dead from here
// on. DisableListener is the call for a pause that EnableListener can end.
int32_t ReleaseListener(CanvasListener l) { return Setter([&] { Lis(l)->Release(); }); }

// ---- Events ------------------------------------------------------------------------

int32_t EventHitPartIndex(CanvasEvent e) { return EventQuery<int32_t>(-1, [&] { return Ev(e)->hit_part_index; }); }
int32_t EventActionCode(CanvasEvent e) { return EventQuery<int32_t>(0, [&] { return Ev(e)->action; }); }
int32_t EventCall3(CanvasEvent e, void* object) {
  return EventQuery<int32_t>(0, [&] {
    // A cast from void* adjusts no address, so the caller must pass the IDC_Unknown pointer itself
    // and not a pointer to another base of the same object.
    Ev(e)->SetDragData(static_cast<interface_kcom_ns::IDC_Unknown*>(object));
    return 1;
  });
}
int32_t EventKeyAction(CanvasEvent e) { return EventQuery<int32_t>(0, [&] { return Ev(e)->key_action; }); }
int32_t EventChar(CanvasEvent e) { return EventQuery<int32_t>(0, [&] { return Ev(e)->character; }); }

namespace {

// The pointer to member lets one helper read all of the event's points. Axis 0 is x, 1 is y and
// any other value is z.
double Point(CanvasEvent e, T_Point3 T_CanvasEvent::*point, int axis) {
  return EventQuery<double>(0.0, [&] {
    const T_Point3& p = Ev(e)->*point;
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
  });
}

// A hit word read as the double it holds.
double HitWord(CanvasEvent e, bool stored, int index) {
  return EventQuery<double>(0.0, [&] {
    // A null array means there is no such hit. The answer is then 0.0, which a caller cannot tell
    // from a coordinate of 0.
    const uint64_t* words = stored ? Ev(e)->StoredHit() : Ev(e)->CurrentHit();
    double value = 0.0;
    // The bits are copied, not converted: 0x3FF0000000000000 reads as 1.0, where a numeric
    // conversion would give about 4.6e18. memcpy also avoids reading the integer through a double
    // pointer.
    if (words != nullptr) memcpy(&value, &words[index], sizeof(value));
    return value;
  });
}

// Indices start at 0 while the exports count from 1, so EventFlag1 asks for index 0 and EventFlag8
// for index 7.
int32_t FlagAt(CanvasEvent e, int index) { return EventQuery<int32_t>(0, [&] { return Ev(e)->Flag(index) ? 1 : 0; }); }

}  // namespace

// The view points are exported as X and Y only; the document points and the hits further down also
// have a Z.
double EventPressViewX(CanvasEvent e) { return Point(e, &T_CanvasEvent::press_view, 0); }
double EventPressViewY(CanvasEvent e) { return Point(e, &T_CanvasEvent::press_view, 1); }
double EventViewX(CanvasEvent e) { return Point(e, &T_CanvasEvent::event_view, 0); }
double EventViewY(CanvasEvent e) { return Point(e, &T_CanvasEvent::event_view, 1); }
// True picks the stored hit and false the current one; words 0, 1 and 2 are read as x, y and z.
double EventStoredHitX(CanvasEvent e) { return HitWord(e, true, 0); }
double EventStoredHitY(CanvasEvent e) { return HitWord(e, true, 1); }
double EventStoredHitZ(CanvasEvent e) { return HitWord(e, true, 2); }
double EventCurrentHitX(CanvasEvent e) { return HitWord(e, false, 0); }
double EventCurrentHitY(CanvasEvent e) { return HitWord(e, false, 1); }
double EventCurrentHitZ(CanvasEvent e) { return HitWord(e, false, 2); }
double EventPressDocX(CanvasEvent e) { return Point(e, &T_CanvasEvent::press_document, 0); }
double EventPressDocY(CanvasEvent e) { return Point(e, &T_CanvasEvent::press_document, 1); }
double EventPressDocZ(CanvasEvent e) { return Point(e, &T_CanvasEvent::press_document, 2); }
double EventDocX(CanvasEvent e) { return Point(e, &T_CanvasEvent::event_document, 0); }
double EventDocY(CanvasEvent e) { return Point(e, &T_CanvasEvent::event_document, 1); }
double EventDocZ(CanvasEvent e) { return Point(e, &T_CanvasEvent::event_document, 2); }
int32_t EventFlag1(CanvasEvent e) { return FlagAt(e, 0); }
int32_t EventFlag2(CanvasEvent e) { return FlagAt(e, 1); }
int32_t EventFlag3(CanvasEvent e) { return FlagAt(e, 2); }
int32_t EventFlag4(CanvasEvent e) { return FlagAt(e, 3); }
int32_t EventFlag5(CanvasEvent e) { return FlagAt(e, 4); }
int32_t EventFlag6(CanvasEvent e) { return FlagAt(e, 5); }
int32_t EventFlag7(CanvasEvent e) { return FlagAt(e, 6); }
int32_t EventFlag8(CanvasEvent e) { return FlagAt(e, 7); }
// Not one of the indexed flags: it tells whether the event carries drop data, without handing out
// an object as EventObject does.
int32_t EventFlag9(CanvasEvent e) { return EventQuery<int32_t>(0, [&] { return Ev(e)->drop_data != nullptr ? 1 : 0; }); }
int32_t EventObject(CanvasEvent e, void** out) {
  return EventQuery<int32_t>(0, [&] {
    // The holder keeps the object until Take. With a null `out` it keeps it to the end and
    // releases its reference there, so a caller may ask only whether there is data.
    T_ComRef<interface_kcom_ns::IDC_Unknown> data(Ev(e)->DropData());
    // Read before Take, which empties the holder; tested afterwards, it would give 0 even when
    // there was data.
    const int32_t any = data ? 1 : 0;
    // The reference passes to the caller, who must release it. Without data a null is stored, so
    // `*out` does not keep an old value.
    if (out != nullptr) *out = data.Take();
    return any;
  });
}

// ---- Menus -------------------------------------------------------------------------

CanvasMenuObject NewMenuSeparator(void) {
  return Query<CanvasMenuObject>(nullptr, [] { return Out(canvas_ns::T_MenuSeparator::Create()); });
}
CanvasMenuObject NewMenuCommand(int32_t command, int32_t run) {
  // The command number goes through unchanged; only `run` is reduced to a bool.
  return Query<CanvasMenuObject>(nullptr, [&] { return Out(canvas_ns::T_MenuCommand::Create(command, FlagOf(run))); });
}
CanvasMenuObject NewSubmenu(const char* title) {
  return Query<CanvasMenuObject>(nullptr, [&] { return Out(canvas_ns::T_Submenu::Create(title)); });
}
CanvasMenuObject NewMenuPopup(CanvasMenuOwner owner) {
  return Query<CanvasMenuObject>(nullptr, [&] {
    // A null owner gives a null handle without a popup being made, and the word stays 0.
    return owner == nullptr ? nullptr
                            : Out(canvas_ns::T_MenuPopup::Create(reinterpret_cast<canvas_ns::IDC_MenuOwner*>(owner)));
  });
}
int32_t AppendMenuItem(CanvasMenuObject container, CanvasMenuObject item) {
  // Container first, item second: both have the same handle type, so the compiler does not catch a
  // swap.
  return Setter([&] { Menu(container)->Append(Menu(item)); });
}
int32_t SetMenuItemEnabled(CanvasMenuObject item, int32_t flag) {
  // Uses Query because the integer from the object's SetEnabled is itself the answer, where Setter
  // would replace it with 1.
  return Query<int32_t>(0, [&] { return Menu(item)->SetEnabled(FlagOf(flag)); });
}
int32_t AddMenuItemTo(CanvasMenuObject item, CanvasMenuBuilder builder) {
  return Query<int32_t>(0, [&] {
    // Narrowing to an unsigned byte before widening keeps the answer within 0 to 255, with no sign
    // carried into the upper bits.
    return static_cast<int32_t>(static_cast<uint8_t>(
        Menu(item)->AddTo(reinterpret_cast<canvas_ns::IDC_ContextMenuBuilder*>(builder))));
  });
}
// Only a popup shows; the caller hands one.
int32_t ShowMenu(CanvasMenuObject popup) {
  // The downcast is not checked at run time, so a handle from NewSubmenu or NewMenuCommand must
  // not come here.
  return Query<int32_t>(0, [&] { return static_cast<canvas_ns::T_MenuPopup*>(Menu(popup))->Show() ? 1 : 0; });
}
int32_t DestroyMenuObject(CanvasMenuObject object) { return Setter([&] { Menu(object)->Destroy(); }); }
