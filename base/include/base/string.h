// Texts of the base library.
//
// T_String keeps a text in a counted buffer (StrBuf) that comes from a pool,
// tagged with the code page in which its bytes are meant. T_WString does the
// same for UTF-16. A string without buffer has no text, which is not the same
// as an empty text.
//
// Capacity rule (strbuf_realloc): a buffer grows to the wanted capacity plus
// 16 spare bytes when the step is below 256 bytes, to exactly the wanted
// capacity otherwise, and shrinks only when more than 16 bytes would be left
// over, then keeping 8 spare bytes. Writing a shorter text never shrinks.
//
// Conversions between code pages always go through UTF-16.
//
// Memory: every buffer comes from the string's pool (the default pool). An
// operation whose allocation fails leaves the string as it was and answers
// null (or false).
#ifndef BASE_STRING_H_
#define BASE_STRING_H_

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/mempool.h"

// ---------------------------------------------------------------------------
// Code pages

// 0 the system ANSI code page, 1 Windows-1252, 2 UTF-8; any other value is
// taken as 0.
using CodePageSelector = uint32_t;
constexpr CodePageSelector kCodePageSystem = 0;
constexpr CodePageSelector kCodePage1252 = 1;
constexpr CodePageSelector kCodePageUtf8 = 2;

// The Windows code page of a selector (CP_ACP, 1252 or 65001).
uint32_t CodePageOf(CodePageSelector selector);

// MultiByteToWideChar of `source_length` bytes into `wide` (room for
// `wide_capacity` units, the terminator included) and, when `target` is given,
// WideCharToMultiByte of those units into `target` (`target_size` bytes, the
// terminator included). Nothing is written past either buffer: output that
// does not fit, or a source the code page rejects, gives the empty text.
// True when the whole text was converted.
bool ConvertViaWide(const char* source, size_t source_length, uint32_t source_code_page,
                    wchar_t* wide, size_t wide_capacity, char* target, size_t target_size,
                    uint32_t target_code_page);

// Converts `length` bytes of `text` from one selector's code page to
// another's into `target` (`target_size` bytes, terminator included). Output
// that does not fit gives the empty text.
void IDL_ConvertCodePage(const char* text, size_t length, CodePageSelector source,
                         char* target, size_t target_size, CodePageSelector target_selector);

// `length` bytes in the selector's code page to terminated UTF-16 in `wide`
// (`capacity` units, terminator included). Answers the number of units
// written before the terminator; 0 with an empty text when the result does
// not fit or the source is rejected.
size_t IDL_ToWide(const char* text, size_t length, CodePageSelector selector, wchar_t* wide,
                  size_t capacity);

// The two system-code-page conversions answer the same way: the buffer when
// the whole text was converted (an empty or null text gives an empty text),
// null when it was not. On failure a buffer with room holds the empty text; a
// null buffer or a size of 0 answers null and leaves the buffer alone. A
// caller that only needs a text may use the buffer either way.
//
// A terminated text in the system code page to UTF-16 (`capacity` units,
// terminator included).
wchar_t* IDL_ToWideACP(wchar_t* wide, const char* text, size_t capacity);
// UTF-16 to the system code page (`size` bytes, terminator included), no
// default character.
char* IDL_ToNarrowACP(char* buffer, const wchar_t* wide, size_t size);

// Number of 16-bit units before the terminator; 0 for null.
size_t IDL_WideLength(const wchar_t* wide);

// UTF-16 to the system code page into a buffer that holds as many bytes as
// the text has units, plus a terminator. An empty text, or one whose bytes do
// not fit in that many, gives an empty result. Returns `buffer`.
char* IDL_WideToNarrow(char* buffer, const wchar_t* wide);

// The run time's case-insensitive comparison: negative, 0 or positive.
int IDL_StrCmpNoCase(const char* a, const char* b);
int IDL_StrNCmpNoCase(const char* a, const char* b, size_t n);

// A to Z and 0xC0 to 0xDE except 0xD7 map to the byte 0x20 higher; every
// other byte to itself. Case-insensitive matching of names goes through it.
extern const unsigned char kLowerCaseTable[256];
// Every byte to itself.
extern const unsigned char kIdentityTable[256];

inline unsigned char LowerCaseByte(unsigned char c) { return kLowerCaseTable[c]; }

// ---------------------------------------------------------------------------
// Counted buffers

// `capacity` text bytes and a terminator position behind them; allocated as
// capacity + 9 bytes.
struct StrBuf {
  uint64_t capacity;

  char* text() { return reinterpret_cast<char*>(this + 1); }
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};

// `capacity` UTF-16 units and a terminator position; 2 x capacity + 10 bytes.
struct WStrBuf {
  uint64_t capacity;

  wchar_t* text() { return reinterpret_cast<wchar_t*>(this + 1); }
  const wchar_t* text() const { return reinterpret_cast<const wchar_t*>(this + 1); }
};

using StrPool = const IDC_MemPoolReference*;

inline size_t strbuf_size(uint64_t n) { return static_cast<size_t>(n + 9); }
inline size_t wstrbuf_size(uint64_t n) { return static_cast<size_t>(2 * n + 10); }
inline size_t round_block_size(size_t size) { return size; }

// Every operation that answers a buffer answers the one that now holds the
// text (the same or a new one, the old one given back), or null when the
// pool could not give memory; the old buffer is then untouched and still the
// caller's.

// A buffer of exactly `capacity`, zero filled.
StrBuf* strbuf_alloc(StrPool pool, uint64_t capacity);
void strbuf_free(StrPool pool, StrBuf* buffer);
// A copy of a terminated text with capacity exactly its length; null for null.
StrBuf* strbuf_new(StrPool pool, const char* text);
// A copy of n bytes with capacity n, terminated.
StrBuf* strbuf_new_len(StrPool pool, const void* data, uint64_t n);
// A buffer of capacity n holding n copies of *fill, terminated. A null fill
// (or one pointing at a zero byte) gives a zero-filled buffer: an empty text
// with room for n bytes, which the caller then writes itself.
StrBuf* strbuf_new_filled(StrPool pool, const char* fill, uint64_t n);
// Capacity n by the rule above, keeping the text (cut at n when shrinking).
StrBuf* strbuf_resize(StrPool pool, StrBuf* buffer, uint64_t n);
// The core of every size change: wanted capacity n; with a source, the first
// `keep` bytes of the old buffer, then at most n - keep bytes of the source
// up to its terminator, then a terminator. Without `clear` a replaced old
// buffer is left to the caller to free.
StrBuf* strbuf_realloc(StrPool pool, StrBuf* buffer, const char* source, uint64_t n,
                       uint64_t keep, bool clear);
// Opens `count` bytes at `position` (at most the capacity); the capacity
// grows by count on every call.
StrBuf* strbuf_insert_gap(StrPool pool, StrBuf* buffer, uint64_t position, uint64_t count);
// strbuf_insert_gap, then the data into the gap. The data may lie in the
// buffer itself.
StrBuf* strbuf_insert(StrPool pool, StrBuf* buffer, uint64_t position, const void* data,
                      uint64_t count);
// Overwrites count bytes from the position, growing to position + count;
// adds no terminator. The data may lie in the buffer itself.
StrBuf* strbuf_write(StrPool pool, StrBuf* buffer, uint64_t position, const void* data,
                     uint64_t count);
// strbuf_write of one repeated byte.
StrBuf* strbuf_fill(StrPool pool, StrBuf* buffer, uint64_t position, int byte, uint64_t count);

WStrBuf* wstrbuf_alloc(StrPool pool, uint64_t capacity);
void wstrbuf_free(StrPool pool, WStrBuf* buffer);
// The same growth rule in units; keeps the first min(n, old capacity) units.
WStrBuf* wstrbuf_realloc(StrPool pool, WStrBuf* buffer, uint64_t n);
// Overwrites count units from the position, growing to position + count.
WStrBuf* wstrbuf_write(StrPool pool, WStrBuf* buffer, uint64_t position, const wchar_t* data,
                       uint64_t count);

// ---------------------------------------------------------------------------
// T_String

class T_String {
 public:
  // No buffer, selector 0, the default pool.
  T_String();
  // string_init.
  explicit T_String(const char* text, CodePageSelector selector = kCodePageSystem);
  // string_copy.
  T_String(const T_String& other);
  T_String(T_String&& other) noexcept;
  // Assign.
  T_String& operator=(const T_String& other);
  T_String& operator=(T_String&& other) noexcept;
  ~T_String();

  // Null frees the buffer (the selector stays); else writes the text and its
  // terminator at 0, growing only when length + 1 exceeds the capacity.
  // Answers the text pointer (null without buffer or on failure).
  char* Set(const char* text);
  // Overwrites from the position with the text and its terminator, growing
  // to position + length + 1.
  char* WriteText(uint64_t position, const char* text);
  // Overwrites `length` bytes from the position, growing to position +
  // length; no terminator is added.
  char* Write(uint64_t position, const void* data, uint64_t length);
  // Opens a gap of the text's length at the position (at most the capacity)
  // and copies the text into it. Answers a pointer to the inserted part.
  char* Insert(uint64_t position, const char* text);
  // Insert at the end of the text; answers a pointer to the appended part.
  char* Append(const char* text);
  char* AppendData(const void* data, uint64_t n);
  // The character and a terminator behind it.
  char* AppendChar(char character);
  // Appends the other's text when it has one; answers where the appended
  // part begins.
  char* AppendString(const T_String& other);
  // Insert at 0; answers the text pointer.
  char* Prepend(const char* text);
  // Takes the other's selector and a copy of its text; an other without
  // buffer frees this buffer.
  void Assign(const T_String& other);
  // Stores the target selector and the text converted from the source
  // selector; a null or empty text gives the empty text.
  void AssignConverted(const char* text, CodePageSelector source, CodePageSelector target);
  // Converts the text from its selector to the new one.
  void SetCodePage(CodePageSelector selector);
  // Replaces every byte equal to `from` by `to` over the whole capacity,
  // bytes behind the terminator included; the terminator position at the end
  // of the capacity is never touched, so the text stays terminated.
  void ReplaceChar(char from, char to);
  // Replaces the text by the printf engine's output (format.h).
  char* VFormat(const char* format, va_list args);
  char* Format(const char* format, ...);
  // Appends the printf engine's output behind the text.
  char* AppendVFormat(const char* format, va_list args);
  char* AppendFormat(const char* format, ...);
  // Appends a path component with IDL_AddPart (paths.h); a string without
  // buffer takes the component as its text. False when it does not fit.
  bool AddPart(const char* component);

  // The text, or "" for a string without buffer: never null, so it can go
  // straight to printf-style and C callers.
  const char* c_str() const;
  // The text up to its terminator; empty for a string without buffer.
  std::string_view view() const;

 private:
  friend void string_free(T_String& s);
  friend StrBuf* string_buffer(const T_String& s);
  friend StrPool string_pool(const T_String& s);
  friend CodePageSelector string_codepage(const T_String& s);
  friend void string_store_codepage(T_String& s, CodePageSelector selector);
  friend char* string_reserve(T_String& s, uint64_t n);
  friend T_String string_init_size(uint64_t n, CodePageSelector selector);

  // Takes a buffer that an operation answered; null (a failed allocation)
  // leaves the string as it was.
  bool Take(StrBuf* buffer);
  char* FormatFrom(uint64_t position, const char* format, va_list args);

  StrPool pool_;
  StrBuf* buffer_ = nullptr;
  CodePageSelector codepage_ = kCodePageSystem;
};

T_String string_init(const char* text, CodePageSelector selector);
// A buffer of capacity n whose n + 1 bytes are zero.
T_String string_init_size(uint64_t n, CodePageSelector selector);
// The other's pool and selector, a copy of its text (capacity exactly its
// length) or no buffer.
T_String string_copy(const T_String& other);

void string_free(T_String& s);
inline void string_clear(T_String& s) { string_free(s); }

inline StrBuf* string_buffer(const T_String& s) { return s.buffer_; }
inline StrPool string_pool(const T_String& s) { return s.pool_; }
inline CodePageSelector string_codepage(const T_String& s) { return s.codepage_; }
inline void string_store_codepage(T_String& s, CodePageSelector selector) {
  s.codepage_ = selector;
}

inline bool string_isnull(const T_String& s) { return string_buffer(s) == nullptr; }
inline bool string_isset(const T_String& s) { return string_buffer(s) != nullptr; }
// Null when there is no buffer.
inline char* string_text(const T_String& s) {
  StrBuf* b = string_buffer(s);
  return b ? b->text() : nullptr;
}
inline const char* T_String::c_str() const {
  const char* text = string_text(*this);
  return text != nullptr ? text : "";
}
inline std::string_view T_String::view() const { return std::string_view(c_str()); }
size_t string_textlen(const T_String& s);
inline uint64_t string_capacity(const T_String& s) {
  StrBuf* b = string_buffer(s);
  return b ? b->capacity : 0;
}
// strbuf_resize to capacity n; answers the text pointer.
char* string_reserve(T_String& s, uint64_t n);
inline char* string_at(const T_String& s, uint64_t offset) {
  char* t = string_text(s);
  return t ? t + offset : nullptr;
}
inline char* string_end(const T_String& s) { return string_at(s, string_capacity(s)); }

// ---------------------------------------------------------------------------
// T_WString

class T_WString {
 public:
  T_WString();
  T_WString(T_WString&& other) noexcept;
  T_WString& operator=(T_WString&& other) noexcept;
  T_WString(const T_WString&) = delete;
  T_WString& operator=(const T_WString&) = delete;
  ~T_WString();

  // Null frees the buffer; else the text with its terminator at 0, growing
  // as needed. Answers the text pointer.
  wchar_t* Set(const wchar_t* text);
  // Stores the target selector and the UTF-16 form of the text in the source
  // selector; a null or empty text gives the empty text.
  void AssignConverted(const char* text, CodePageSelector source, CodePageSelector target);
  void AssignText(const char* text, CodePageSelector source);
  void AssignString(const T_String& string);

 private:
  friend void wstring_free(T_WString& s);
  friend WStrBuf* wstring_buffer(const T_WString& s);
  friend CodePageSelector wstring_codepage(const T_WString& s);

  StrPool pool_;
  WStrBuf* buffer_ = nullptr;
  CodePageSelector codepage_ = kCodePageUtf8;
};

void wstring_free(T_WString& s);
inline void wstring_clear(T_WString& s) { wstring_free(s); }

inline WStrBuf* wstring_buffer(const T_WString& s) { return s.buffer_; }
inline CodePageSelector wstring_codepage(const T_WString& s) { return s.codepage_; }
inline bool wstring_isnull(const T_WString& s) { return wstring_buffer(s) == nullptr; }
inline bool wstring_isset(const T_WString& s) { return wstring_buffer(s) != nullptr; }
// Null when there is no buffer.
inline wchar_t* wstring_text(const T_WString& s) {
  WStrBuf* b = wstring_buffer(s);
  return b ? b->text() : nullptr;
}
inline size_t wstring_textlen(const T_WString& s) { return IDL_WideLength(wstring_text(s)); }
inline uint64_t wstring_capacity(const T_WString& s) {
  WStrBuf* b = wstring_buffer(s);
  return b ? b->capacity : 0;
}

#endif  // BASE_STRING_H_
