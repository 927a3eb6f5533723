/*
 * Reads and writes numbers through the run time's locale-taking functions with one shared C
 * locale, so the decimal point stays '.' whatever locale the host has set.
 */
#include "base/number_text.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// The C locale of the run time, made once and freed when the module's
// static objects end (a DLL's unload gives it back).
class CLocale {
 public:
  CLocale() : locale_(_create_locale(LC_ALL, "C")) {}
  ~CLocale() {
    if (locale_) _free_locale(locale_);
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;
  _locale_t get() const { return locale_; }

 private:
  _locale_t locale_;
};

_locale_t TheCLocale() {
  // Made on the first call; later calls share it.
  static const CLocale locale;
  return locale.get();
}

}  // namespace

double TextToDoubleC(const char* text, char** end) {
  if (text == nullptr) {
    if (end) *end = nullptr;
    return 0.0;
  }
  return _strtod_l(text, end, TheCLocale());
}

int FormatNumberCV(char* buffer, size_t size, const char* format, va_list args) {
  if (buffer == nullptr || size == 0) return -1;
  // The count leaves out the last byte, because this function adds no terminator when the text
  // fills the count exactly.
  const int written = _vsnprintf_l(buffer, size - 1, format, TheCLocale(), args);
  // Cut text is still terminated but answers -1: "1.250000" with size 4 leaves "1.2".
  if (written < 0 || static_cast<size_t>(written) >= size) {
    buffer[size - 1] = '\0';
    return -1;
  }
  buffer[written] = '\0';
  return written;
}

int FormatNumberC(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = FormatNumberCV(buffer, size, format, args);
  va_end(args);
  return written;
}
