// The identifiers the canvas library and the companion share: the canvas
// view shell's class and its interfaces, the companion's drop-target and
// drag-source components, and the interfaces through which dragged data,
// drop handlers and drag sources talk. Fixed here once.
#ifndef VELTRATANDEM_CANVAS_IDENTIFIERS_H_
#define VELTRATANDEM_CANVAS_IDENTIFIERS_H_

#include <windows.h>

#include <cstdint>

#include "kcom/kcom.h"

namespace canvas_ids_ns {

using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

// --- the canvas view shell (the canvas library's component)
inline constexpr IDC_NamedGUID kViewShellClass = {
    {0x5E2C81A0, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xC0}}, "canvas_ns::T_CanvasViewShell"};
inline constexpr IDC_NamedGUID kCanvasBinding = {
    {0x5E2C81A1, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xC1}}, "canvas_ns::IDC_CanvasBinding"};
inline constexpr IDC_NamedGUID kGadgetMaker = {
    {0x5E2C81A2, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xC2}}, "canvas_ns::IDC_GadgetMaker"};
inline constexpr IDC_NamedGUID kViewNode = {
    {0x5E2C81A3, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xC3}}, "canvas_ns::IDC_ViewNode"};
inline constexpr IDC_NamedGUID kViewHandle = {
    {0x5E2C81A4, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xC4}}, "canvas_ns::IDC_ViewHandle"};

// --- the companion's components for the system's drag-and-drop
inline constexpr IDC_NamedGUID kDropTargetClass = {
    {0x5E2C81B0, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xD0}}, "tandem.DropTarget"};
inline constexpr IDC_NamedGUID kDragSourceClass = {
    {0x5E2C81B1, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xD1}}, "tandem.DragSource"};

// A drop handler of a window: what the companion's drop target passes the
// system's drag-and-drop calls to. `data` offers IDC_DropPosition and
// IDC_DropEffect.
class IDC_DropHandler : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x5E2C81B2, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xD2}}, "IDC_DropHandler"};
  virtual void DragEnter(IDC_Unknown* data) = 0;
  virtual void DragLeave() = 0;
  virtual void DragOver(IDC_Unknown* data) = 0;
  virtual void Drop(IDC_Unknown* data) = 0;
};

// The drop target's registration: the window and its handler (OLE
// RegisterDragDrop); a second call replaces the first.
class IDC_DropRegistration : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x5E2C81B3, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xD3}}, "IDC_DropRegistration"};
  virtual int32_t Register(HWND window, IDC_DropHandler* handler) = 0;
};

// Dragged data: where it is (screen coordinates).
class IDC_DropPosition : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x5E2C81B4, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xD4}}, "IDC_DropPosition"};
  virtual void ReadPosition(int32_t* x, int32_t* y) = 0;
};

// Dragged data: the effect the target answers (1 taken, 0 refused); a drag
// source: the effect of its last run (0 none).
class IDC_DropEffect : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x5E2C81B5, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xD5}}, "IDC_DropEffect"};
  virtual void SetEffect(int32_t effect) = 0;
  virtual int32_t Effect() = 0;
};

// The drag source: the data to drag, then the run (OLE DoDragDrop); the
// run answers 0 when it ran.
class IDC_DragSource : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x5E2C81B6, 0x7D14, 0x4B9A, {0xA3, 0x6E, 0x10, 0x4F, 0xD2, 0x88, 0x01, 0xD6}}, "IDC_DragSource"};
  virtual void SetData(IDC_Unknown* data) = 0;
  virtual int32_t Run() = 0;
};

}  // namespace canvas_ids_ns

#endif  // VELTRATANDEM_CANVAS_IDENTIFIERS_H_
