// T_WString: UTF-16 texts in pool buffers.
#include <cstring>

#include "base/mempool.h"
#include "base/string.h"

T_WString::T_WString() : pool_(DefaultPool()) {}

// The pool moves along with the buffer, because wstring_free hands the buffer back to the pool
// stored beside it.
T_WString::T_WString(T_WString&& other) noexcept
    : pool_(other.pool_), buffer_(other.buffer_), codepage_(other.codepage_) {
  other.buffer_ = nullptr;
}

T_WString& T_WString::operator=(T_WString&& other) noexcept {
  // Without this test a self-move would free its own buffer and lose the text.
  if (this != &other) {
    // Must run before pool_ is overwritten, since the old buffer belongs to the old pool.
    wstring_free(*this);
    pool_ = other.pool_;
    buffer_ = other.buffer_;
    codepage_ = other.codepage_;
    other.buffer_ = nullptr;
  }
  return *this;
}

T_WString::~T_WString() { wstring_free(*this); }

void wstring_free(T_WString& s) {
  wstrbuf_free(s.pool_, s.buffer_);
  s.buffer_ = nullptr;
}

// Null is returned both for a null text, which frees the buffer, and for a failed write.
wchar_t* T_WString::Set(const wchar_t* text) {
  codepage_ = kCodePageUtf8;
  if (text == nullptr) {
    wstring_free(*this);
    return nullptr;
  }
  WStrBuf* now = wstrbuf_write(pool_, buffer_, 0, text, IDL_WideLength(text) + 1);
  if (now == nullptr) return nullptr;
  buffer_ = now;
  return buffer_->text();
}

void T_WString::AssignConverted(const char* text, CodePageSelector source,
                                CodePageSelector target) {
  if (text == nullptr || text[0] == 0) {
    Set(L"");
    codepage_ = target;  // Set stores 2
    return;
  }
  size_t length = std::strlen(text);
  // Keeps the byte count below from wrapping: (2 * length + 8) units of 2 bytes are 4 * length +
  // 16 bytes. For "abc" that is 14 units, or 28 bytes.
  if (length > (SIZE_MAX - 16) / 4) return;
  size_t units = 2 * length + 8;
  auto* wide = static_cast<wchar_t*>(IDL_AllocVec(units * sizeof(wchar_t), 0));
  if (wide == nullptr) return;  // the string stays as it was
  IDL_ToWide(text, length, source, wide, units);
  Set(wide);
  codepage_ = target;  // Set stores 2
  IDL_FreeVec(wide);
}

void T_WString::AssignText(const char* text, CodePageSelector source) {
  AssignConverted(text, source, kCodePageUtf8);
}

// A string without text passes null on and so becomes an empty wide text.
void T_WString::AssignString(const T_String& string) {
  AssignConverted(string_text(string), string_codepage(string), kCodePageUtf8);
}
