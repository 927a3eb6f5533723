// Fonts: small objects that build a font handle on demand from the system's
// default GUI font with a few changes. Elements receive a font interface
// through SetFont; each native control keeps the handle it gives.
#ifndef GUI_FONT_H_
#define GUI_FONT_H_

#include <windows.h>

#include <cstdint>

#include "base/handles.h"
#include "gui/gui_interface.h"

namespace intui_gui {

class IDC_BaseFontInterface {
 public:
  virtual ~IDC_BaseFontInterface() = default;
  // The stored handle.
  virtual HFONT GetFont() { return font_; }

 protected:
  HFONT font_ = nullptr;
};

// The font interface that elements receive.
class IDC_GuiFontInterface : public IDC_BaseFontInterface {};

class IDC_NativeFont : public IDC_GuiFontInterface {
 public:
  IDC_NativeFont() = default;
  IDC_NativeFont(bool bold, int8_t relative_step) : relative_step_(relative_step), bold_(bold) {}
  IDC_NativeFont(const IDC_NativeFont&) = delete;
  IDC_NativeFont& operator=(const IDC_NativeFont&) = delete;

  // Deletes the handle.
  ~IDC_NativeFont() override;
  // Builds the handle on first use; null when building failed.
  HFONT GetFont() override;
  // A new handle from the default GUI font with this object's changes,
  // replacing (and deleting) the old one; true when a handle results.
  virtual bool BuildFont();

  // Null keeps the default face; the object keeps the pointer.
  void SetFaceName(const char* face) { face_ = face; }
  // A height in logical units above 0.0, else the default height.
  void SetSize(float size) { size_ = size; }
  // 0 or more replaces the character set; -1 keeps the default.
  void SetCharSet(int16_t charset) { charset_ = charset; }
  // The height changes by step/16 of itself.
  void SetRelativeStep(int8_t step) { relative_step_ = step; }
  void SetItalic(bool italic) { italic_ = italic; }
  void SetBold(bool bold) { bold_ = bold; }
  void SetUnderline(bool underline) { underline_ = underline; }

 private:
  // The handle this object built; font_ names it for the interface.
  T_GdiObject<HFONT> built_;
  const char* face_ = nullptr;
  float size_ = 0.0f;
  int16_t charset_ = -1;
  int8_t relative_step_ = 0;
  bool italic_ = false;
  bool bold_ = false;
  bool underline_ = false;
};

// The seven shared fonts of the module, made at module start and destroyed
// at exit; their handles are built on first use.
IDC_NativeFont* FontPlain();
IDC_NativeFont* FontBold();
IDC_NativeFont* FontBold175();
IDC_NativeFont* FontBold150();
IDC_NativeFont* FontBold125();
IDC_NativeFont* FontSmall();
IDC_NativeFont* FontHalf();

}  // namespace intui_gui

#endif  // GUI_FONT_H_
