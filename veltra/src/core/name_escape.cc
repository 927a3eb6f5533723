// Name escaping: arbitrary texts become names of safe characters and back.
#include <cstring>

#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/name_atom.h"
#include "veltra/veltra.h"

namespace database {
namespace {

// Bytes written as themselves: space + , - . 0-9 @ A-Z _ a-z ~
bool IsKeptByte(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  return c == ' ' || c == '+' || c == ',' || c == '-' || c == '.' || c == '@' || c == '_' ||
         c == '~';
}

// Digit value of an escape digit: 0-9, then a-z and A-Z from 10 on; -1 else.
int EscapeDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void FailInto(char* buffer, InternalError code) {
  buffer[0] = 0;
  ThrowDatabaseError(code);
}

}  // namespace

void EscapeName(const char* text, char* buffer, int32_t size) {
  static const char kHex[] = "0123456789abcdef";
  // Room is kept for the terminator and one more byte.
  const int64_t limit = static_cast<int64_t>(size) - 2;
  int64_t written = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (written >= limit) FailInto(buffer, kErrBufferTooSmall);
    const unsigned char c = *p;
    if (IsKeptByte(c)) {
      buffer[written++] = static_cast<char>(c);
    } else if (c == '%') {
      buffer[written++] = '%';
      buffer[written++] = '%';
    } else {
      buffer[written++] = '%';
      if (limit - written <= 4) FailInto(buffer, kErrBufferTooSmall);
      buffer[written++] = '0';
      buffer[written++] = '0';
      buffer[written++] = kHex[c >> 4];
      buffer[written++] = kHex[c & 15];
    }
  }
  buffer[written] = 0;
}

void UnescapeName(const char* name, char* buffer, int32_t size) {
  const int64_t limit = static_cast<int64_t>(size) - 2;
  int64_t written = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  while (*p != 0) {
    if (written >= limit) FailInto(buffer, kErrBufferTooSmall);
    if (*p != '%') {
      buffer[written++] = static_cast<char>(*p++);
      continue;
    }
    if (p[1] == '%') {
      buffer[written++] = '%';
      p += 2;
      continue;
    }
    unsigned value = 0;
    for (int i = 1; i <= 4; ++i) {
      // A NUL fails here too, so the walk never passes the terminator.
      const int digit = EscapeDigit(p[i]);
      if (digit < 0) FailInto(buffer, kErrGeneral);
      value = (value << 4) | static_cast<unsigned>(digit);
    }
    buffer[written++] = static_cast<char>(value & 0xFF);
    p += 5;
  }
  buffer[written] = 0;
}

}  // namespace database

using namespace database;

namespace {

// Success leaves the last error as it was; only a failure sets it.
template <class Convert>
int ConvertNameExport(Convert convert, const char* source, char* buffer, int size) {
  bool faulted = false;
  const int result = RunInEntryGuard(0, [&] {
    try {
      RequireMemory(buffer, size);
      convert(source != nullptr ? source : "", buffer, size);
      return 1;
    } catch (...) {
      SetLastErrorFromCurrentException();
      if (buffer != nullptr) buffer[0] = 0;
      return 0;
    }
  }, faulted);
  if (faulted) SetLastPublicError(kPublicGeneral);
  return result;
}

}  // namespace

int Veltra_String2Name_ssi(const char* text, char* buffer, int size) {
  return ConvertNameExport(EscapeName, text, buffer, size);
}

int Veltra_Name2String_ssi(const char* name, char* buffer, int size) {
  return ConvertNameExport(UnescapeName, name, buffer, size);
}
