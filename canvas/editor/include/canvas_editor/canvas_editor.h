/* The canvas editor library's flat C interface (CanvasEditorLib.dll): scene
 * documents built and changed element by element, documents put into a
 * view's layers, listeners on documents and views, the events those
 * listeners receive, and popup menus.
 *
 * Every function takes its object first and does not check it: the caller
 * passes live objects. One process-wide last-error word: every document,
 * view, menu and listener function sets it to 0 (PlaceElementBetween to 3
 * when it finds neither neighbour); the event accessors leave it alone.
 * Setters answer 1.
 *
 * Colours: doubles 0.0 to 1.0 are multiplied by 255 as a 32-bit float and
 * truncated, integers give their low byte; functions without alpha use 255.
 * Flags are taken as 0 or 1.
 *
 * Beside these the library exports the library protocol, QueryLibraryVersion
 * (1: major version 1, 2: build 289, else 0) and MakeCanvasNode (a canvas
 * node at a data-tree triple; 1 when made). */
#ifndef CANVAS_EDITOR_CANVAS_EDITOR_H_
#define CANVAS_EDITOR_CANVAS_EDITOR_H_

#include <stdint.h>

#include "veltra/veltra.h"

#ifdef __cplusplus
#define CANVAS_EDITOR_API extern "C"
#else
#define CANVAS_EDITOR_API extern
#endif

typedef struct CanvasDocumentRec* CanvasDocument;    /* counted; the creator's count is 1 */
typedef struct CanvasViewRec* CanvasView;            /* node request 3 hands it out */
typedef struct CanvasListenerRec* CanvasListener;    /* released once by its client */
typedef struct CanvasEventRec* CanvasEvent;          /* valid during a callback */
typedef struct CanvasMenuRec* CanvasMenuObject;      /* count 0 until a container takes it */
typedef struct CanvasMenuBuilderRec* CanvasMenuBuilder;
typedef struct CanvasMenuOwnerRec* CanvasMenuOwner;

/* A listener's callback: the event and the library's function table (the
 * table Library_Base_y answers). Non-zero answers "handled". */
typedef int32_t (*CanvasListenerCallback)(CanvasEvent event, const void* functions);

CANVAS_EDITOR_API int32_t QueryLibraryVersion(int32_t kind);
CANVAS_EDITOR_API int32_t MakeCanvasNode(Veltra_Iterator iterator, Veltra_Path path, const char* text);

/* ---- Documents and objects -------------------------------------------- */
CANVAS_EDITOR_API CanvasDocument NewSceneDocument(void);
/* A copy of the document with a count of 1 for the caller. */
CANVAS_EDITOR_API CanvasDocument CloneObject(CanvasDocument document);
CANVAS_EDITOR_API void ReleaseObject(CanvasDocument document);
CANVAS_EDITOR_API int32_t QueryLastError(void);
CANVAS_EDITOR_API int32_t ClearLastError(void);

/* ---- Drawing into a document ---------------------------------------------- */
CANVAS_EDITOR_API int32_t SetDrawColorF(CanvasDocument document, double r, double g, double b);
CANVAS_EDITOR_API int32_t SetDrawColor(CanvasDocument document, int32_t r, int32_t g, int32_t b);
CANVAS_EDITOR_API int32_t SetPlacement(CanvasDocument document, int32_t placement);
CANVAS_EDITOR_API int32_t BeginEdgeMarker(CanvasDocument document, int32_t id);
/* BeginPath shares its name with a GDI function: a program that includes
 * windows.h (before or after this header) binds it by name with this type. */
typedef int32_t (*CanvasBeginPathFn)(CanvasDocument document, int32_t id, int32_t closed);
#ifndef _WINGDI_
CANVAS_EDITOR_API int32_t BeginPath(CanvasDocument document, int32_t id, int32_t closed);
#endif
CANVAS_EDITOR_API int32_t EndElement(CanvasDocument document, int32_t a, int32_t b, int32_t c);
CANVAS_EDITOR_API int32_t AddPoint(CanvasDocument document, double x, double y);
CANVAS_EDITOR_API int32_t AddPoint3(CanvasDocument document, double x, double y, double z);
CANVAS_EDITOR_API int32_t AddCurve(CanvasDocument document, double cx, double cy, double ex, double ey);
CANVAS_EDITOR_API int32_t AddCurve3(CanvasDocument document, double cx, double cy, double cz, double ex, double ey,
                                    double ez);
CANVAS_EDITOR_API int32_t AddMarker(CanvasDocument document, double x, double y, int32_t id, int32_t style);
CANVAS_EDITOR_API int32_t CreateElementByKind(CanvasDocument document, double x, double y, int32_t kind,
                                              const void* data);
CANVAS_EDITOR_API int32_t SetDirection(CanvasDocument document, double x, double y, double z);
CANVAS_EDITOR_API int32_t SetDirectionNormalized(CanvasDocument document, double x, double y, double z);
CANVAS_EDITOR_API int32_t SetDocumentEnabled(CanvasDocument document, int32_t flag);
CANVAS_EDITOR_API int32_t SetNextId(CanvasDocument document, int32_t id);
CANVAS_EDITOR_API int32_t AddLabel(CanvasDocument document, double x, double y, const char* text);
CANVAS_EDITOR_API int32_t AddLabelEx(CanvasDocument document, double x, double y, const char* text,
                                     int32_t text_value);
/* The listener record (the caller releases it once), or null. */
CANVAS_EDITOR_API CanvasListener AddDocumentListener(CanvasDocument document, CanvasListenerCallback callback,
                                                     void* user);
CANVAS_EDITOR_API int32_t SetDocumentRule(CanvasDocument document, int32_t key, int32_t value);
/* 16 doubles, column-major; a null matrix answers 0 and changes nothing. */
CANVAS_EDITOR_API int32_t SetDocumentTransform(CanvasDocument document, const double* matrix);
/* Clear: every element goes; the three values are not used. */
CANVAS_EDITOR_API int32_t ClearDocument(CanvasDocument document, int32_t a, int32_t b, int32_t c);
CANVAS_EDITOR_API int32_t BeginFreePathOf(CanvasDocument document, int32_t a, int32_t b, int32_t c);
/* DocumentCallA realises every element now (their visuals made in the view
 * the document is attached to); DocumentCallC invalidates every element, so
 * the view draws them again. The three values are not used. */
CANVAS_EDITOR_API int32_t DocumentCallA(CanvasDocument document, int32_t a, int32_t b, int32_t c);
CANVAS_EDITOR_API int32_t DocumentCallC(CanvasDocument document, int32_t a, int32_t b, int32_t c);

/* ---- A document's elements, by identifier --------------------------------- */
CANVAS_EDITOR_API int32_t SetElementWidth(CanvasDocument document, int32_t id, int32_t width);
CANVAS_EDITOR_API int32_t SetElementWidthAt(CanvasDocument document, int32_t id, int32_t width, int32_t index);
CANVAS_EDITOR_API int32_t SetElementStyle(CanvasDocument document, int32_t id, int32_t style);
CANVAS_EDITOR_API int32_t SetElementStyleAt(CanvasDocument document, int32_t id, int32_t style, int32_t index);
CANVAS_EDITOR_API int32_t SetElementText(CanvasDocument document, int32_t id, const char* text);
CANVAS_EDITOR_API int32_t SetElementTextEx(CanvasDocument document, int32_t id, const char* text, int32_t value);
CANVAS_EDITOR_API int32_t SetElementTextEx2(CanvasDocument document, int32_t id, const char* text, int32_t value,
                                            int32_t text_value);
CANVAS_EDITOR_API int32_t SetElementPosition(CanvasDocument document, int32_t id, double x, double y, double z);
CANVAS_EDITOR_API int32_t MoveElement(CanvasDocument document, int32_t id, double dx, double dy, double dz);
CANVAS_EDITOR_API int32_t SetElementColorF(CanvasDocument document, int32_t id, double r, double g, double b,
                                           double a);
CANVAS_EDITOR_API int32_t SetElementColorFAt(CanvasDocument document, int32_t id, double r, double g, double b,
                                             double a, int32_t index);
CANVAS_EDITOR_API int32_t SetElementColorAt(CanvasDocument document, int32_t id, int32_t r, int32_t g, int32_t b,
                                            int32_t a, int32_t index);
CANVAS_EDITOR_API int32_t SetElementColorOpaqueAt(CanvasDocument document, int32_t id, int32_t r, int32_t g,
                                                  int32_t b, int32_t index);
CANVAS_EDITOR_API int32_t SelectElement(CanvasDocument document, int32_t id, int32_t flag);
CANVAS_EDITOR_API int32_t SetElementFlag2(CanvasDocument document, int32_t id, int32_t flag);
CANVAS_EDITOR_API int32_t SetElementFlag3(CanvasDocument document, int32_t id, int32_t flag);
CANVAS_EDITOR_API int32_t SetElementFlag4(CanvasDocument document, int32_t id, int32_t flag);
CANVAS_EDITOR_API int32_t SetElementFlag5(CanvasDocument document, int32_t id, int32_t flag);
CANVAS_EDITOR_API int32_t SetElementFlag6(CanvasDocument document, int32_t id, int32_t flag);
CANVAS_EDITOR_API int32_t SelectAll(CanvasDocument document, int32_t flag);
CANVAS_EDITOR_API int32_t IsElementSelected(CanvasDocument document, int32_t id);
CANVAS_EDITOR_API int32_t InvalidateElement(CanvasDocument document, int32_t id);
/* The first selected identifier after `id` (from the start for id < 0); -1 when none. */
CANVAS_EDITOR_API int32_t NextSelectedId(CanvasDocument document, int32_t id);
CANVAS_EDITOR_API int32_t CountSelected(CanvasDocument document);
CANVAS_EDITOR_API int32_t SetElementDepth(CanvasDocument document, int32_t id, double depth);
/* The element's depth between two neighbours (null documents stand for
 * `document`; a negative id is no neighbour): both found, their mean
 * ((zA + zB) x 0.5); only A, zA + 1; only B, zB - 1. Neither: 0 and
 * last error 3. */
CANVAS_EDITOR_API int32_t PlaceElementBetween(CanvasDocument document, int32_t id, CanvasDocument document_a,
                                              int32_t id_a, CanvasDocument document_b, int32_t id_b);

/* ---- Views (layer non-zero: the content layer, 0: the overlay) ------------ */
CANVAS_EDITOR_API CanvasListener AddRawKeyListener(CanvasView view, CanvasListenerCallback callback, void* user,
                                                   double priority, int32_t flag1, int32_t flag2, int32_t flag3);
/* Null or empty characters: every character. */
CANVAS_EDITOR_API CanvasListener AddCharListener(CanvasView view, CanvasListenerCallback callback, void* user,
                                                 double priority, const char* characters);
/* Key actions up to the first 0. */
CANVAS_EDITOR_API CanvasListener AddKeyListener(CanvasView view, CanvasListenerCallback callback, void* user,
                                                double priority, const int32_t* key_actions);
CANVAS_EDITOR_API int32_t AttachDocumentToLayer(CanvasView view, CanvasDocument document, int32_t layer);
CANVAS_EDITOR_API int32_t DetachDocumentFromLayer(CanvasView view, CanvasDocument document, int32_t layer);
/* LayerCallA hands the mode word to every document of the layer;
 * LayerCallB writes the layer's bounds (left, top, right, bottom) into
 * `box`. The last value is not used. */
CANVAS_EDITOR_API int32_t LayerCallA(CanvasView view, int32_t mode, int32_t layer, int32_t unused);
CANVAS_EDITOR_API int32_t LayerCallB(CanvasView view, double* box, int32_t layer, int32_t unused);
CANVAS_EDITOR_API int32_t TranslateLayer(CanvasView view, double x, double y, double z, int32_t layer);
CANVAS_EDITOR_API int32_t ScaleLayer(CanvasView view, double x, double y, double z, int32_t layer);
CANVAS_EDITOR_API int32_t SetViewSwitch(CanvasView view, int32_t flag);
/* The controller's default cursor kind. */
CANVAS_EDITOR_API int32_t SetViewValue(CanvasView view, int32_t value);
CANVAS_EDITOR_API int32_t SetViewFlag(CanvasView view, int32_t code);

/* ---- Listeners -------------------------------------------------------------- */
CANVAS_EDITOR_API int32_t EnableListener(CanvasListener listener);
CANVAS_EDITOR_API int32_t DisableListener(CanvasListener listener);
/* The client's one release: the record goes, or (held by its owner) is disabled. */
CANVAS_EDITOR_API int32_t ReleaseListener(CanvasListener listener);

/* ---- Events (during a listener's callback) --------------------------------- */
/* The hit part being served, -1 for none. */
CANVAS_EDITOR_API int32_t EventHitPartIndex(CanvasEvent event);
/* 1 press, 2 drag, 3 release, 4 release after a move, 5 double press,
 * 7 and 8 hover enter and leave, 9 raw key, 10 key, 15 to 17 the context
 * menu (prepare, end, build), 18 to 21 drops (enter, leave, over, drop),
 * 22 a press offered for capture, 23 capture ended, 24 capture dropped. */
CANVAS_EDITOR_API int32_t EventActionCode(CanvasEvent event);
/* Asks for a drag-and-drop of `object` (the event keeps a reference); 1. */
CANVAS_EDITOR_API int32_t EventCall3(CanvasEvent event, void* object);
CANVAS_EDITOR_API int32_t EventKeyAction(CanvasEvent event);
CANVAS_EDITOR_API int32_t EventChar(CanvasEvent event);
CANVAS_EDITOR_API double EventPressViewX(CanvasEvent event);
CANVAS_EDITOR_API double EventPressViewY(CanvasEvent event);
CANVAS_EDITOR_API double EventViewX(CanvasEvent event);
CANVAS_EDITOR_API double EventViewY(CanvasEvent event);
CANVAS_EDITOR_API double EventStoredHitX(CanvasEvent event);
CANVAS_EDITOR_API double EventStoredHitY(CanvasEvent event);
CANVAS_EDITOR_API double EventStoredHitZ(CanvasEvent event);
CANVAS_EDITOR_API double EventCurrentHitX(CanvasEvent event);
CANVAS_EDITOR_API double EventCurrentHitY(CanvasEvent event);
CANVAS_EDITOR_API double EventCurrentHitZ(CanvasEvent event);
CANVAS_EDITOR_API double EventPressDocX(CanvasEvent event);
CANVAS_EDITOR_API double EventPressDocY(CanvasEvent event);
CANVAS_EDITOR_API double EventPressDocZ(CanvasEvent event);
CANVAS_EDITOR_API double EventDocX(CanvasEvent event);
CANVAS_EDITOR_API double EventDocY(CanvasEvent event);
CANVAS_EDITOR_API double EventDocZ(CanvasEvent event);
/* The record's flag bytes as 0 or 1 (the fourth: shift held, the fifth:
 * control held, the seventh: a repeated key, the eighth: a key going up). */
CANVAS_EDITOR_API int32_t EventFlag1(CanvasEvent event);
CANVAS_EDITOR_API int32_t EventFlag2(CanvasEvent event);
CANVAS_EDITOR_API int32_t EventFlag3(CanvasEvent event);
CANVAS_EDITOR_API int32_t EventFlag4(CanvasEvent event);
CANVAS_EDITOR_API int32_t EventFlag5(CanvasEvent event);
CANVAS_EDITOR_API int32_t EventFlag6(CanvasEvent event);
CANVAS_EDITOR_API int32_t EventFlag7(CanvasEvent event);
CANVAS_EDITOR_API int32_t EventFlag8(CanvasEvent event);
/* 1 while data is being dropped on the canvas (EventObject gives it). */
CANVAS_EDITOR_API int32_t EventFlag9(CanvasEvent event);
/* The data being dropped, with a reference for the caller, into *out;
 * 1, or 0 with *out null when there is none. */
CANVAS_EDITOR_API int32_t EventObject(CanvasEvent event, void** out);

/* ---- Popup menus -------------------------------------------------------------- */
CANVAS_EDITOR_API CanvasMenuObject NewMenuSeparator(void);
CANVAS_EDITOR_API CanvasMenuObject NewMenuCommand(int32_t command, int32_t run);
CANVAS_EDITOR_API CanvasMenuObject NewSubmenu(const char* title);
/* A popup on the owner's context-menu builder; null when it gives none. */
CANVAS_EDITOR_API CanvasMenuObject NewMenuPopup(CanvasMenuOwner owner);
CANVAS_EDITOR_API int32_t AppendMenuItem(CanvasMenuObject container, CanvasMenuObject item);
/* 1 (enabled) or -1 (disabled). */
CANVAS_EDITOR_API int32_t SetMenuItemEnabled(CanvasMenuObject item, int32_t flag);
CANVAS_EDITOR_API int32_t AddMenuItemTo(CanvasMenuObject item, CanvasMenuBuilder builder);
CANVAS_EDITOR_API int32_t ShowMenu(CanvasMenuObject popup);
/* Ends the object whatever its count. */
CANVAS_EDITOR_API int32_t DestroyMenuObject(CanvasMenuObject object);

#endif /* CANVAS_EDITOR_CANVAS_EDITOR_H_ */
