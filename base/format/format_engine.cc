// The format walk, the argument readers and the character senders.
#include "base/format.h"

#include <emmintrin.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "base/seh.h"
#include "format_run_buffer.h"

namespace {

const char kLowerDigits[] = "0123456789abcdef";
const char kUpperDigits[] = "0123456789ABCDEF";
// "00" to "99": decimal digits two at a time.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first '%' or terminator at or after `p`, found 16 bytes at a time. Only
// whole aligned blocks are read: such a block never reaches into a page that
// the format's own bytes do not, so the search cannot fault where a byte by
// byte one would not (the bytes read before `p` or past the terminator are
// ignored).
const char* LiteralEnd(const char* p) {
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i zero = _mm_setzero_si128();
  const auto stops = [&](const char* block) {
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, percent), _mm_cmpeq_epi8(bytes, zero))));
  };
  const unsigned skip = static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15);
  const char* block = p - skip;
  unsigned mask = stops(block) >> skip;
  if (mask) return p + __builtin_ctz(mask);
  for (;;) {
    block += 16;
    mask = stops(block);
    if (mask) return block + __builtin_ctz(mask);
  }
}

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
      const char* literal = format;
      format = LiteralEnd(format);
      PutRun(literal, static_cast<size_t>(format - literal));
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

void T_FormatContext::PutRun(const char* bytes, size_t n) {
  if (n == 0) return;
  if (!sinkRun) {
    for (size_t i = 0; i < n; ++i) PutChar(static_cast<unsigned char>(bytes[i]));
    return;
  }
  character = static_cast<uint8_t>(bytes[n - 1]);
  sinkRun(this, bytes, n);
}

void T_FormatContext::PutRepeated(char c, size_t n) {
  format_detail::RunBuffer out(this);
  out.Repeat(c, n);
}

void T_FormatContext::PutString(const char* text) { PutRun(text, std::strlen(text)); }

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

namespace {

void PutPrintableInto(format_detail::RunBuffer* out, const unsigned char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) out->Put(static_cast<char>(bytes[i] < 32 || bytes[i] > 126 ? '.' : bytes[i]));
}

}  // namespace

void T_FormatContext::PutPrintable(const unsigned char* bytes, size_t n) {
  format_detail::RunBuffer out(this);
  PutPrintableInto(&out, bytes, n);
}

void T_FormatContext::HexDump(const unsigned char* bytes, size_t n, int group, int mode) {
  format_detail::RunBuffer out(this);
  for (size_t line = 0; line < n; line += 16) {
    if (line && mode) out.Put('\n');
    const size_t count = n - line < 16 ? n - line : 16;
    for (size_t i = 0; i < count; ++i) {
      if (i && group > 0 && i % static_cast<size_t>(group) == 0) out.Put(' ');
      out.Put(kUpperDigits[bytes[line + i] >> 4]);
      out.Put(kUpperDigits[bytes[line + i] & 15]);
    }
    if (mode & kDumpPrintable) {
      out.Put("   ", 3);
      PutPrintableInto(&out, bytes + line, count);
    }
  }
}

void T_FormatContext::PutPadded(const char* digits, int count, bool negative, char separator) {
  const bool grouped = separator && count > 3;
  const unsigned n = static_cast<unsigned>(grouped ? count + (count - 1) / 3 : count);
  // The precision limits the characters sent, padding included.
  unsigned limit = precision;
  unsigned field = width > limit ? limit : width;
  if (!grouped && !negative && (field <= n || (flags & kLeft))) {
    // Nothing to add: the digits go out as they are.
    PutRun(digits, static_cast<unsigned>(count) < limit ? static_cast<unsigned>(count) : limit);
    return;
  }
  format_detail::RunBuffer out(this);
  if (!(flags & kLeft) && field > n + (negative ? 1u : 0u)) {
    if (negative) {
      out.Put('-');
      negative = false;
      --field;
    }
    unsigned pad = field - n;
    if (pad > limit) pad = limit;
    limit -= pad;
    out.Repeat((flags & kZero) ? '0' : ' ', pad);
  }
  if (negative) out.Put('-');
  if (!grouped) {
    const unsigned sent = static_cast<unsigned>(count) < limit ? static_cast<unsigned>(count) : limit;
    out.Put(digits, sent);
    return;
  }
  for (int i = 0; i < count; ++i) {
    out.Put(digits[i]);
    const int rest = count - 1 - i;
    if (rest > 0 && rest % 3 == 0) out.Put(separator);
  }
}

namespace {

// What a guarded read of a text argument found: the units before the
// terminator, at most `limit`.
struct TextProbe {
  const void* text;
  bool wide;
  unsigned limit;
  unsigned count;
};

void CountUnits(void* context) {
  auto* probe = static_cast<TextProbe*>(context);
  unsigned n = 0;
  if (probe->wide) {
    const auto* units = static_cast<const unsigned char*>(probe->text);
    for (uint16_t unit; n < probe->limit; ++n) {
      std::memcpy(&unit, units + 2 * size_t{n}, sizeof unit);
      if (unit == 0) break;
    }
  } else {
    const auto* bytes = static_cast<const char*>(probe->text);
    while (n < probe->limit && bytes[n] != 0) ++n;
  }
  probe->count = n;
}

// Counts the units of a text argument that the conversion will send, reading
// none beyond the terminator or the limit; false when one cannot be read.
bool MeasureText(const void* text, bool wide, unsigned limit, unsigned* count) {
  TextProbe probe{text, wide, limit, 0};
  if (!seh_ns::RunGuardedWith(CountUnits, &probe, seh_ns::MemoryReadFilter)) return false;
  *count = probe.count;
  return true;
}

}  // namespace

void T_FormatContext::PutStringArg(const void* text, int mode) {
  bool wide = (flags & kWide) != 0;
  const unsigned limit = precision;
  unsigned count = 0;
  if (!text || !MeasureText(text, wide, limit, &count)) {
    // The wide marker "**B A D**" read by 16-bit units sends the same low
    // bytes as the narrow one, so both forms print "*BAD*".
    text = text ? "*BAD*" : "*NULL*";
    wide = false;
    const size_t length = std::strlen(static_cast<const char*>(text));
    count = length < limit ? static_cast<unsigned>(length) : limit;
  }
  const bool quoted = (flags & kAlternate) != 0;
  if (mode == kAsIs && !wide && !quoted && count >= width) {
    // Nothing to add: the text goes out as it is.
    PutRun(static_cast<const char*>(text), count);
    return;
  }
  format_detail::RunBuffer out(this);
  if (quoted) out.Put('"');
  if (count < width && !(flags & kLeft)) out.Repeat(' ', width - count);
  if (mode == kAsIs && !wide) {
    out.Put(static_cast<const char*>(text), count);
  } else if (mode == kAsIs) {
    const auto* units = static_cast<const unsigned char*>(text);
    for (unsigned i = 0; i < count; ++i) out.Put(static_cast<char>(units[2 * size_t{i}]));  // the low byte
  } else {
    out.Flush();
    for (unsigned i = 0; i < count; ++i) {
      character = wide ? static_cast<const unsigned char*>(text)[2 * size_t{i}]
                       : static_cast<const unsigned char*>(text)[i];
      PutCharMode(mode);
    }
  }
  if (count < width && (flags & kLeft)) out.Repeat(' ', width - count);
  if (quoted) out.Put('"');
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
  // Digits fill the buffer from its end.
  char digits[64];
  char* first = digits + sizeof digits;
  if (base == 10) {
    for (; magnitude >= 100; magnitude /= 100) {
      first -= 2;
      std::memcpy(first, kDigitPairs + 2 * (magnitude % 100), 2);
    }
    if (magnitude >= 10) {
      first -= 2;
      std::memcpy(first, kDigitPairs + 2 * magnitude, 2);
    } else {
      *--first = static_cast<char>('0' + magnitude);
    }
  } else {
    const unsigned shift = base == 16 ? 4 : 3;
    do {
      *--first = table[magnitude & (base - 1)];
      magnitude >>= shift;
    } while (magnitude);
  }
  c->PutPadded(first, static_cast<int>(digits + sizeof digits - first), negative, separator);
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
  } else if (!seh_ns::ReadableBytes(bytes, n)) {
    // The whole range is checked before anything is sent.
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
