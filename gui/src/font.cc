/*
 * Builds a GDI font on first request from the stock GUI font with the object's settings applied,
 * and keeps the handle for later calls.
 */
#include "gui/font.h"

#include <cstring>

namespace intui_gui {

IDC_NativeFont::~IDC_NativeFont() = default;

HFONT IDC_NativeFont::GetFont() {
  if (!built_) BuildFont();
  return built_.Get();
}

bool IDC_NativeFont::BuildFont() {
  LOGFONTA logfont{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof logfont, &logfont);
  if (bold_) logfont.lfWeight = 900;
  if (italic_) logfont.lfItalic = 1;
  if (underline_) logfont.lfUnderline = 1;
  if (size_ > 0.0f) logfont.lfHeight = static_cast<LONG>(size_);
  // Steps are sixteenths of the height, after any explicit size: -11 with step 12 gives -11 - 8 =
  // -19.
  if (relative_step_ != 0) logfont.lfHeight += (logfont.lfHeight * relative_step_) / 16;
  if (charset_ >= 0) logfont.lfCharSet = static_cast<BYTE>(charset_);
  if (face_ != nullptr) {
    std::strncpy(logfont.lfFaceName, face_, LF_FACESIZE - 1);
    logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  }
  built_.Reset(CreateFontIndirectA(&logfont));
  font_ = built_.Get();
  return font_ != nullptr;
}

}  // namespace intui_gui
