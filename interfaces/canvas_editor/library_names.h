// The names the canvas editor library shares with the data-tree companion
// and the applications that configure it: its file and module tag, its node
// types and request names, the fixed global paths and node names, the texts
// and identifiers of its autoconfig entries, and the creation context that a
// caller of component 1000 hands in. Header only: the companion includes it
// without linking the library.
#ifndef CANVAS_EDITOR_LIBRARY_NAMES_H_
#define CANVAS_EDITOR_LIBRARY_NAMES_H_

#include <cstdint>

#include "kcom/kcom.h"
#include "veltra/veltra.h"

namespace canvas_editor_ns {

// The file's base name, under which the companion opens the library.
inline constexpr char kLibraryName[] = "CanvasEditorLib";
// The first argument of every log line, and the value of the text entry
// that MakeCanvasNode puts under each node it makes.
inline constexpr char kModuleTag[] = "CanvasEditor";
// The text entry under a canvas node that holds the module tag.
inline constexpr char kModuleTagEntry[] = "module";

// The node type whose driver carries a canvas (selector number 0), and the
// second node type the library holds while it is set up.
inline constexpr char kCanvasNodeType[] = "object.rz-canvas";
inline constexpr char kDocumentNodeType[] = "object.rz-canvas-document";

// The requests a canvas node's driver serves, by selector number (1 to 9).
// Write requests (A) are 5 and 8; the others are read requests (B).
enum CanvasRequest : int32_t {
  kRequestMakeGadget = 1,     // B: the gadget is made when missing; 1 when there is one
  kRequestDropGadget = 2,     // B: the gadget is detached and forgotten
  kRequestView = 3,           // B: the view into the data word
  kRequestWindow = 4,         // B: the gadget's window object into the data word
  kRequestBase = 5,           // A: the application base; a new view
  kRequestGadget = 6,         // B (8 bytes): the gadget, made when missing
  kRequestViewObject = 7,     // B (8 bytes): the view's wrapper object
  kRequestSettings = 8,       // A (8 bytes): the settings iterator of the next view
  kRequestComponent = 9,      // B: 16 bytes adopt a view; 8 bytes read its component
};
inline constexpr int32_t kRequestCount = 9;
// Indexed by request number; entry 0 unused.
inline constexpr const char* kRequestNames[kRequestCount + 1] = {
    nullptr,          "canvas.gadget",     "canvas.dropgadget", "canvas.view",   "canvas.window",
    "canvas.base",    "canvas.gadgetword", "canvas.viewobject", "canvas.settings", "canvas.component"};

// The selector numbers of the two components.
inline constexpr int32_t kComponentAtPlace = 1000;
inline constexpr int32_t kComponentFixedNode = 1001;

// The value node at which an application keeps its base handle
// (main_ns::T_Base*, stored as a 64-bit value).
inline constexpr char kApplicationBasePath[] = "/env/application/base";
// The stand-alone canvas of component 1001 and the node made under it.
inline constexpr char kStandaloneCanvasPath[] = "/env/canvaseditor";
inline constexpr char kFixedNodeName[] = "canvas";
// Component 1000: the folder made under the caller's place and the node in it.
inline constexpr char kPlaceFolderName[] = "canvaseditor";
inline constexpr char kPlaceNodeName[] = "view";

// The component identifiers.
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_CanvasViewAtPlace = {
    {0x6C0D81A4, 0x2B57, 0x4E19, {0x9F, 0x3A, 0x71, 0x2E, 0xC8, 0x05, 0xB6, 0x43}},
    "canvas_editor_ns::GUID_CanvasViewAtPlace"};
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_CanvasViewFixed = {
    {0x6C0D81A5, 0x2B57, 0x4E19, {0x9F, 0x3A, 0x71, 0x2E, 0xC8, 0x05, 0xB6, 0x43}},
    "canvas_editor_ns::GUID_CanvasViewFixed"};

// What a creation context offers a component made at the caller's place:
// a new iterator on that place (the caller of the query owns it), or null.
class IDC_CreationPlace : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x6C0D81A7, 0x2B57, 0x4E19, {0x9F, 0x3A, 0x71, 0x2E, 0xC8, 0x05, 0xB6, 0x43}},
      "canvas_editor_ns::IDC_CreationPlace"};
  virtual Veltra_Iterator AllocPlaceIterator() = 0;
};

// The autoconfig entries' texts (items 1 to 4).
inline constexpr char kEntryClass[] = "object";
inline constexpr char kEntryViewAtPlace[] = "rz-canvas-view";
inline constexpr char kEntryViewFixed[] = "rz-canvas-fixed";
inline constexpr char kEntryNode[] = "rz-canvas";
inline constexpr char kEntryVendor[] = "Korval";

// QueryLibraryVersion.
inline constexpr int32_t kVersionMajor = 1;
inline constexpr int32_t kVersionBuild = 289;

}  // namespace canvas_editor_ns

#endif  // CANVAS_EDITOR_LIBRARY_NAMES_H_
