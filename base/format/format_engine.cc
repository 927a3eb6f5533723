// The format walk, the argument readers and the character senders.
#include "base/format.h"

#include <windows.h>

#include <cstring>

namespace {

const char kLowerDigits[] = "0123456789abcdef";
const char kUpperDigits[] = "0123456789ABCDEF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a width or precision: "*" takes the next argument, digits a decimal
// number. Answers false when neither is there.
bool ReadCount(T_FormatContext* c, uint16_t* out) {
  if (*c->format == '*') {
    ++c->format;
    *out = static_cast<uint16_t>(c->NextInt32());
    return true;
  }
  if (!IsDigit(*c->format)) return false;
  uint32_t value = 0;
  while (IsDigit(*c->format)) value = value * 10 + static_cast<uint32_t>(*c->format++ - '0');
  *out = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

void T_FormatContext::Run() {
  if (!hook) hook = FormatConversion;
  runWord = 0;
  while (*format) {
    if (*format != '%') {
      flags &= static_cast<uint16_t>(~kUnknown);
      character = static_cast<uint8_t>(*format++);
      sink(this);
      continue;
    }
    ++format;
    flags &= kCallerBits;
    if (*format == '#') {
      flags |= kAlternate;
      ++format;
    }
    if (*format == '-') {
      flags |= kLeft;
      ++format;
    }
    if (*format == '0') {
      flags |= kZero;
      ++format;
    }
    if (!ReadCount(this, &width)) width = 0;
    if (*format == '.') {
      flags |= kPrecision;
      ++format;
    }
    if (!ReadCount(this, &precision)) precision = kNoPrecision;
    if (*format == 'l') {
      ++format;
      flags &= static_cast<uint16_t>(~(k32Bit | k64Bit));
      if (*format == 'l') {
        ++format;
        flags |= k64Bit;
      } else {
        flags |= k32Bit;
      }
    } else if (*format == 'L') {
      ++format;
      flags &= static_cast<uint16_t>(~(k32Bit | k64Bit));
      flags |= k64Bit;
    }
    if (*format == 'w') {
      ++format;
      flags &= static_cast<uint16_t>(~(k32Bit | k64Bit));
      flags |= kWide;
    }
    // The hook sees the terminator too when the format ends inside a conversion;
    // it treats it as an unknown conversion and leaves the cursor on it.
    hook(this);
  }
}

int32_t T_FormatContext::NextInt32() {
  int32_t value;
  std::memcpy(&value, args, sizeof value);
  args += 8;
  return value;
}

int64_t T_FormatContext::NextInt64() {
  int64_t value;
  std::memcpy(&value, args, sizeof value);
  args += 8;
  return value;
}

double T_FormatContext::NextDouble() {
  double value;
  std::memcpy(&value, args, sizeof value);
  args += 8;
  return value;
}

const void* T_FormatContext::NextPointer() {
  const void* value;
  std::memcpy(&value, args, sizeof value);
  args += 8;
  return value;
}

void T_FormatContext::PutChar(int c) {
  character = static_cast<uint8_t>(c);
  sink(this);
}

void T_FormatContext::PutString(const char* text) {
  while (*text) PutChar(static_cast<unsigned char>(*text++));
}

void T_FormatContext::PutCharMode(int mode) {
  const uint8_t c = character;
  if (mode == kPrintable) {
    // Letters, digits and punctuation of the "C" classification: 0x21 to 0x7E.
    PutChar(c > 0x20 && c < 0x7F ? c : '.');
    return;
  }
  if (mode != kEscaped) {
    PutChar(c);
    return;
  }
  char escape = 0;
  switch (c) {
    case 7: escape = 'a'; break;
    case 8: escape = 'b'; break;
    case 9: escape = 't'; break;
    case 10: escape = 'n'; break;
    case 12: escape = 'f'; break;
    case 27: escape = 'e'; break;
    case '"': escape = '"'; break;
    case '\\': escape = '\\'; break;
    case 0xA0:
      PutChar('\\');
      PutChar(0xA0);
      return;
    default:
      if (c < 32) return;  // carriage return and other controls are dropped
      PutChar(c);
      return;
  }
  PutChar('\\');
  PutChar(escape);
}

void T_FormatContext::PutPrintable(const unsigned char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) PutChar(bytes[i] < 32 || bytes[i] > 126 ? '.' : bytes[i]);
}

void T_FormatContext::HexDump(const unsigned char* bytes, size_t n, int group, int mode) {
  for (size_t line = 0; line < n; line += 16) {
    if (line && mode) PutChar('\n');
    const size_t count = n - line < 16 ? n - line : 16;
    for (size_t i = 0; i < count; ++i) {
      if (i && group > 0 && i % static_cast<size_t>(group) == 0) PutChar(' ');
      PutChar(kUpperDigits[bytes[line + i] >> 4]);
      PutChar(kUpperDigits[bytes[line + i] & 15]);
    }
    if (mode & kDumpPrintable) {
      PutString("   ");
      PutPrintable(bytes + line, count);
    }
  }
}

void T_FormatContext::PutPadded(const char* digits, int count, bool negative, char separator) {
  const bool grouped = separator && count > 3;
  const unsigned n = static_cast<unsigned>(grouped ? count + (count - 1) / 3 : count);
  // The precision limits the characters sent, padding included.
  unsigned limit = precision;
  unsigned field = width > limit ? limit : width;
  if (!(flags & kLeft) && field > n + (negative ? 1u : 0u)) {
    if (negative) {
      PutChar('-');
      negative = false;
      --field;
    }
    unsigned pad = field - n;
    if (pad > limit) pad = limit;
    limit -= pad;
    const char fill = (flags & kZero) ? '0' : ' ';
    while (pad--) PutChar(fill);
  }
  if (negative) PutChar('-');
  if (!grouped) {
    const unsigned sent = static_cast<unsigned>(count) < limit ? static_cast<unsigned>(count) : limit;
    for (unsigned i = 0; i < sent; ++i) PutChar(digits[i]);
    return;
  }
  for (int i = 0; i < count; ++i) {
    PutChar(digits[i]);
    const int rest = count - 1 - i;
    if (rest > 0 && rest % 3 == 0) PutChar(separator);
  }
}

void T_FormatContext::PutStringArg(const void* text, int mode) {
  bool wide = (flags & kWide) != 0;
  if (!text) {
    text = "*NULL*";
    wide = false;
  } else if (IsBadReadPtr(text, 2)) {
    // The wide marker "**B A D**" read by 16-bit units sends the same low
    // bytes as the narrow one, so both forms print "*BAD*".
    text = "*BAD*";
    wide = false;
  }
  const auto unit = [&](size_t i) -> unsigned {
    return wide ? static_cast<const uint16_t*>(text)[i] : static_cast<const uint8_t*>(text)[i];
  };
  const unsigned limit = precision;
  const bool quoted = (flags & kAlternate) != 0;
  if (quoted) PutChar('"');
  if (width && !(flags & kLeft)) {
    unsigned count = 0;
    while (count < limit && unit(count) != 0) ++count;
    for (unsigned pad = count; pad < width; ++pad) PutChar(' ');
  }
  unsigned sent = 0;
  for (; sent < limit; ++sent) {
    const unsigned u = unit(sent);
    if (u == 0) break;
    character = static_cast<uint8_t>(u);
    PutCharMode(mode);
  }
  if (flags & kLeft) {
    for (; sent < width; ++sent) PutChar(' ');
  }
  if (quoted) PutChar('"');
}

namespace {

// Converts the next integer argument to digits in `base` and sends it.
void PutInteger(T_FormatContext* c, unsigned base, bool isSigned, const char* table,
                char separator) {
  uint64_t magnitude;
  bool negative = false;
  if (c->flags & T_FormatContext::k64Bit) {
    const int64_t value = c->NextInt64();
    negative = isSigned && value < 0;
    magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  } else {
    const int32_t value = c->NextInt32();
    negative = isSigned && value < 0;
    magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  }
  char digits[64];
  int n = 0;
  char reversed[64];
  do {
    reversed[n++] = table[magnitude % base];
    magnitude /= base;
  } while (magnitude);
  for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
  c->PutPadded(digits, n, negative, separator);
}

void DefaultTo32Bit(T_FormatContext* c) {
  if (!(c->flags & (T_FormatContext::k32Bit | T_FormatContext::k64Bit))) c->flags |= T_FormatContext::k32Bit;
}

// "p" and "P": a dump of precision bytes (16 when none). An unreadable
// address prints the same marker texts as a text argument instead of faulting.
void PutDump(T_FormatContext* c, int mode) {
  const size_t n = c->precision == T_FormatContext::kNoPrecision ? 16 : c->precision;
  const void* bytes = c->NextPointer();
  if (!bytes) {
    c->PutString("*NULL*");
  } else if (n && IsBadReadPtr(bytes, n)) {
    c->PutString("*BAD*");
  } else {
    c->HexDump(static_cast<const unsigned char*>(bytes), n, 4, mode);
  }
}

}  // namespace

void FormatConversion(T_FormatContext* c) {
  const char* at = c->format;
  const char conversion = *c->format++;
  switch (conversion) {
    case '%':
      c->PutChar('%');
      return;
    case 'c':
      DefaultTo32Bit(c);
      c->PutChar(static_cast<uint8_t>(c->NextInt64()));
      return;
    case 'C':
      DefaultTo32Bit(c);
      c->character = static_cast<uint8_t>(c->NextInt64());
      c->PutCharMode(T_FormatContext::kPrintable);
      return;
    case 'd':
    case 'i':
      DefaultTo32Bit(c);
      PutInteger(c, 10, true, kLowerDigits, 0);
      return;
    case 'D':
    case 'I':
      DefaultTo32Bit(c);
      PutInteger(c, 10, true, kLowerDigits, '.');
      return;
    case 'u':
      DefaultTo32Bit(c);
      PutInteger(c, 10, false, kLowerDigits, 0);
      return;
    case 'U':
      DefaultTo32Bit(c);
      PutInteger(c, 10, false, kLowerDigits, '.');
      return;
    case 'x':
    case 'X':
      DefaultTo32Bit(c);
      if (c->flags & T_FormatContext::kAlternate) c->PutString("0x");
      PutInteger(c, 16, false, conversion == 'x' ? kLowerDigits : kUpperDigits, 0);
      return;
    case 'o':
    case 'O':
      DefaultTo32Bit(c);
      if (c->flags & T_FormatContext::kAlternate) c->PutChar('0');
      PutInteger(c, 8, false, kLowerDigits, 0);
      return;
    case 'f':
      DefaultTo32Bit(c);
      c->FormatDouble(c->NextDouble());
      return;
    case 's':
      c->PutStringArg(c->NextPointer(), T_FormatContext::kAsIs);
      return;
    case 'S':
      c->PutStringArg(c->NextPointer(), T_FormatContext::kEscaped);
      return;
    case 'p':
      PutDump(c, 0);
      return;
    case 'P':
      PutDump(c, T_FormatContext::kDumpPrintable);
      return;
    case 'n':
      c->NextPointer();
      return;
    default:
      break;
  }
  // Unknown: the sink may have conversions of its own.
  c->format = at;
  c->flags |= T_FormatContext::kUnknown;
  c->sink(c);
  if (c->format == at && *at) ++c->format;
  c->flags &= static_cast<uint16_t>(~T_FormatContext::kUnknown);
}
