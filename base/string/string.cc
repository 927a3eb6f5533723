// T_String: construction, writing, inserting and code pages.
#include <cstring>

#include "base/mempool.h"
#include "base/string.h"

T_String::T_String() : pool_(DefaultPool()) {}

// Members initialise in declaration order, so pool_ has to be declared before buffer_, which is
// allocated from it. A null text leaves the string without a buffer.
T_String::T_String(const char* text, CodePageSelector selector)
    : pool_(DefaultPool()), buffer_(strbuf_new(pool_, text)), codepage_(selector) {}

// Copies up to the first zero byte into a buffer of exactly that capacity; spare room and bytes
// behind the terminator are not carried over.
T_String::T_String(const T_String& other)
    : pool_(other.pool_),
      buffer_(other.buffer_ != nullptr ? strbuf_new(pool_, other.buffer_->text()) : nullptr),
      codepage_(other.codepage_) {}

T_String::T_String(T_String&& other) noexcept
    : pool_(other.pool_), buffer_(other.buffer_), codepage_(other.codepage_) {
  // Without this both destructors would free the same buffer.
  other.buffer_ = nullptr;
}

T_String& T_String::operator=(const T_String& other) {
  Assign(other);
  return *this;
}

T_String& T_String::operator=(T_String&& other) noexcept {
  if (this != &other) {
    // The old buffer has to go back to its own pool before pool_ is overwritten.
    string_free(*this);
    pool_ = other.pool_;
    buffer_ = other.buffer_;
    codepage_ = other.codepage_;
    other.buffer_ = nullptr;
  }
  return *this;
}

T_String::~T_String() { string_free(*this); }

T_String string_init(const char* text, CodePageSelector selector) { return T_String(text, selector); }

// Starts without a buffer and then takes one of n zero bytes; if that allocation fails, the string
// stays without one.
T_String string_init_size(uint64_t n, CodePageSelector selector) {
  T_String s(nullptr, selector);
  s.Take(strbuf_new_filled(s.pool_, nullptr, n));
  return s;
}

T_String string_copy(const T_String& other) { return T_String(other); }

void string_free(T_String& s) {
  strbuf_free(s.pool_, s.buffer_);
  // Makes a repeated free harmless, including the one in the destructor.
  s.buffer_ = nullptr;
}

size_t string_textlen(const T_String& s) {
  const char* t = string_text(s);
  return t != nullptr ? std::strlen(t) : 0;
}

// This can also shrink: with capacity 40 and n = 5 the text is cut to 5 bytes and the capacity
// becomes 13.
char* string_reserve(T_String& s, uint64_t n) {
  s.Take(strbuf_resize(s.pool_, s.buffer_, n));
  return string_text(s);
}

// Accepts the result of a strbuf call. On null the string keeps its old buffer, which those calls
// leave alive when they fail; on success they have already released a replaced one, so nothing is
// freed here.
bool T_String::Take(StrBuf* buffer) {
  if (buffer == nullptr) return false;
  buffer_ = buffer;
  return true;
}

char* T_String::Set(const char* text) {
  if (text == nullptr) {
    string_free(*this);
    return nullptr;
  }
  return WriteText(0, text);
}

char* T_String::WriteText(uint64_t position, const char* text) {
  if (text == nullptr) return nullptr;
  // The + 1 writes the terminator too, so older text behind it is cut off. It counts towards the
  // capacity: setting "abc" on an empty string gives 4, where the constructor gives 3.
  if (!Take(strbuf_write(pool_, buffer_, position, text, std::strlen(text) + 1))) return nullptr;
  return string_text(*this);
}

// Writes exactly length bytes and no terminator, so zero bytes are allowed in the data and older
// text behind it stays.
char* T_String::Write(uint64_t position, const void* data, uint64_t length) {
  if (data == nullptr && length != 0) return nullptr;
  if (!Take(strbuf_write(pool_, buffer_, position, data, length))) return nullptr;
  return string_text(*this);
}

char* T_String::Insert(uint64_t position, const char* text) {
  if (text == nullptr) return nullptr;
  if (!Take(strbuf_insert(pool_, buffer_, position, text, std::strlen(text)))) return nullptr;
  return string_at(*this, position);
}

// The old terminator moves up behind the inserted text. Appending the string's own text works,
// because the length is taken first and the old buffer is released after the copy.
char* T_String::Append(const char* text) { return Insert(string_textlen(*this), text); }

char* T_String::AppendData(const void* data, uint64_t n) {
  if (data == nullptr && n != 0) return nullptr;
  uint64_t end = string_textlen(*this);
  if (!Take(strbuf_insert(pool_, buffer_, end, data, n))) return nullptr;
  return string_at(*this, end);
}

char* T_String::AppendChar(char character) {
  uint64_t end = string_textlen(*this);
  // Room for the character makes the capacity at least end + 1, so the
  // terminator behind it lands at most on the terminator position.
  if (!Take(strbuf_fill(pool_, buffer_, end, static_cast<unsigned char>(character), 1))) {
    return nullptr;
  }
  buffer_->text()[end + 1] = 0;
  return string_at(*this, end);
}

char* T_String::AppendString(const T_String& other) {
  if (other.buffer_ == nullptr) return string_at(*this, string_textlen(*this));
  return Append(other.buffer_->text());
}

char* T_String::Prepend(const char* text) {
  if (Insert(0, text) == nullptr) return nullptr;
  return string_text(*this);
}

// Keeps this string's own pool and copies only the text and the selector.
void T_String::Assign(const T_String& other) {
  if (this == &other) return;
  codepage_ = other.codepage_;
  if (other.buffer_ == nullptr) {
    string_free(*this);
  } else {
    Set(other.buffer_->text());
  }
}

void T_String::AssignConverted(const char* text, CodePageSelector source, CodePageSelector target) {
  codepage_ = target;
  if (text == nullptr || text[0] == 0) {
    Set("");
    return;
  }
  if (source == target) {
    Set(text);
    return;
  }
  size_t length = std::strlen(text);
  // Keeps 4 * length + 16 from wrapping around; 5 source bytes give a block of 36.
  if (length > (SIZE_MAX - 16) / 4) return;
  size_t size = 4 * length + 16;
  auto* converted = static_cast<char*>(IDL_AllocVec(size, 0));
  if (converted == nullptr) return;  // text unchanged, selector changed
  // The text may be this string's own buffer, so the conversion goes to a separate block before
  // Set overwrites anything.
  IDL_ConvertCodePage(text, length, source, converted, size, target);
  Set(converted);
  IDL_FreeVec(converted);
}

void T_String::SetCodePage(CodePageSelector selector) {
  if (selector == codepage_) return;
  if (buffer_ == nullptr) {
    codepage_ = selector;
    return;
  }
  // The old selector is passed by value, so it survives AssignConverted storing the new one first.
  AssignConverted(buffer_->text(), codepage_, selector);
}

void T_String::ReplaceChar(char from, char to) {
  if (buffer_ == nullptr) return;
  char* t = buffer_->text();
  // Runs over the whole capacity, not just the text. Replacing zero by x therefore turns "ab" in a
  // zeroed buffer of capacity 4 into "abxx"; the terminator at index 4 is not touched.
  for (uint64_t i = 0; i < buffer_->capacity; ++i) {
    if (t[i] == from) t[i] = to;
  }
}
