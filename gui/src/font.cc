#include "gui/font.h"

#include <cstring>

namespace intui_gui {

IDC_NativeFont::~IDC_NativeFont() {
  if (font_ != nullptr) DeleteObject(font_);
}

HFONT IDC_NativeFont::GetFont() {
  if (font_ == nullptr) BuildFont();
  return font_;
}

bool IDC_NativeFont::BuildFont() {
  LOGFONTA logfont{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof logfont, &logfont);
  if (bold_) logfont.lfWeight = 900;
  if (italic_) logfont.lfItalic = 1;
  if (underline_) logfont.lfUnderline = 1;
  if (size_ > 0.0f) logfont.lfHeight = static_cast<LONG>(size_);
  if (relative_step_ != 0) logfont.lfHeight += (logfont.lfHeight * relative_step_) / 16;
  if (charset_ >= 0) logfont.lfCharSet = static_cast<BYTE>(charset_);
  if (face_ != nullptr) {
    std::strncpy(logfont.lfFaceName, face_, LF_FACESIZE - 1);
    logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  }
  HFONT built = CreateFontIndirectA(&logfont);
  if (font_ != nullptr) DeleteObject(font_);
  font_ = built;
  return built != nullptr;
}

}  // namespace intui_gui
