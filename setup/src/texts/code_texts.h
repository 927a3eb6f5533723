// Tables of codes and the texts the setup shows for them, written as X-macro
// lists of X(code, text).
#ifndef SETUP_SRC_CODE_TEXTS_H_
#define SETUP_SRC_CODE_TEXTS_H_

#include <cstddef>
#include <cstdint>

namespace setup_ns {

struct CodeText {
  uint32_t code;
  const char* text;
};

#define SETUP_CODE_TEXT_ENTRY(code, text) {code, text},
// The table of an X-macro list.
#define SETUP_CODE_TEXTS(list) {list(SETUP_CODE_TEXT_ENTRY)}

// The code's text, or `fallback` when the table has none.
template <size_t N>
const char* FindCodeText(const CodeText (&table)[N], uint32_t code, const char* fallback) {
  for (const CodeText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  return fallback;
}

}  // namespace setup_ns

#endif  // SETUP_SRC_CODE_TEXTS_H_
