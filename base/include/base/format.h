// The library's own formatted-output engine.
//
// All formatted text of the product goes through this engine rather than the
// run time's printf family. The engine walks a format, takes arguments from a
// list of 8-byte slots and hands the output to a sink chosen by the caller:
// single characters to its character form, and literal text, whole texts and
// converted numbers to its run form in one call each (a sink without a run
// form gets them one character at a time). Its conversions differ from
// printf's:
//
//   %d %i %u %x %X %o %O   numbers; a precision limits the characters sent
//   %D %I %U               decimal grouped with '.' every three digits
//   %c %C                  a byte, as it is / printable ('.' for others)
//   %s %S                  a text, as it is / escaped ("\t", "\"", ...);
//                          "%#s" quotes it, "%ws" reads UTF-16 units
//   %f                     a double, at most 16 decimals (or the precision,
//                          up to 32), trailing zeros dropped; "%.0f" truncates
//   %p %P                  hex dump of precision bytes (16 when none)
//   %n                     consumes an argument, prints nothing
//   %%                     a percent sign
//
// Size letters: "l" 32 bit (the default), "ll" and "L" 64 bit, "w" UTF-16
// text. There is no "h". A conversion the engine does not know is handed to the
// sink with flag kUnknown set and the format cursor on the conversion
// character; a sink with conversions of its own reads them from there, moves
// the cursor past what it used and takes its arguments with the Next*
// readers. When the cursor has not moved the engine skips the character. A
// sink without conversions of its own should ignore such calls (the current
// character is then still the one sent last, also after a run); the sinks
// here do.
//
// A text argument ("%s", "%S") or dump address ("%p", "%P") that cannot be
// read prints "*BAD*" instead of faulting; only the bytes the conversion
// needs are read (the units up to the terminator or the precision, the
// dumped bytes). A null one prints "*NULL*".
#ifndef BASE_FORMAT_H_
#define BASE_FORMAT_H_

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct T_FormatContext;

// One conversion handler or one character sink.
using FormatFunction = void (*)(T_FormatContext* context);
// A sink's run form: n (at least 1) bytes at once.
using FormatRunFunction = void (*)(T_FormatContext* context, const char* bytes, size_t n);

// The engine reads a variable argument list in place: under the Windows x64
// convention every argument takes one 8-byte slot (larger ones are passed by
// address) and va_list points at the first slot.
static_assert(std::is_same<va_list, char*>::value, "va_list must be a plain pointer to the slots");
static_assert(sizeof(void*) == 8 && sizeof(int64_t) == 8 && sizeof(double) == 8,
              "every argument slot is 8 bytes");

struct T_FormatContext {
  // Flag bits of `flags`.
  enum : uint16_t {
    kLeft = 0x0001,       // "-": strings left-aligned, numbers not padded
    k32Bit = 0x0002,      // "l", or the default for a standard conversion
    k64Bit = 0x0004,      // "ll" or "L"
    kPrecision = 0x0008,  // "." was given
    kZero = 0x0010,       // "0": pad with zeros
    kWide = 0x0020,       // "w": the text argument is UTF-16
    kAlternate = 0x1000,  // "#": quotes, "0x"/"0" prefixes, forced point
    kUnknown = 0x8000,    // the sink is called for an unknown conversion
    kCallerBits = 0x6FC0  // kept across conversions for the caller's hook/sink
  };
  static constexpr uint16_t kNoPrecision = 0xFFFF;

  // Modes of PutCharMode.
  enum CharMode { kAsIs = 0, kPrintable = 1, kEscaped = 2 };
  // Mode bits of HexDump: a printable column after each line; any nonzero
  // mode puts a line feed between lines.
  enum : int { kDumpPrintable = 1 };

  const char* format = nullptr;  // the next format character
  const char* args = nullptr;    // the next argument; one 8-byte slot each
  FormatFunction hook = nullptr;  // null: FormatConversion
  uint16_t width = 0;             // 0 = none
  uint16_t precision = kNoPrecision;
  uint8_t character = 0;  // the character handed to the sink
  uint16_t flags = 0;
  FormatFunction sink = nullptr;
  uint32_t runWord = 0;      // zeroed when a run starts; the sink's to use
  void* sinkData = nullptr;  // the sink's object
  uint64_t sinkPosition = 0;  // the sink's count or position
  FormatRunFunction sinkRun = nullptr;  // null: `sink` once per byte of a run

  // Takes the arguments from a variable argument list (its slots are read in
  // place, the list itself is not advanced).
  void SetArguments(va_list list) { args = reinterpret_cast<const char*>(list); }

  // Runs the engine over the whole format.
  void Run();

  // Argument readers: each consumes one 8-byte slot.
  int32_t NextInt32();
  int64_t NextInt64();
  double NextDouble();
  const void* NextPointer();

  // Sets the character and calls the sink.
  void PutChar(int c);
  // Sends n bytes as one run (the character is the last of them afterwards).
  void PutRun(const char* bytes, size_t n);
  // Sends n copies of c.
  void PutRepeated(char c, size_t n);
  // PutRun of a terminated text.
  void PutString(const char* text);
  // Sends `character` as it is, printable or escaped (CharMode).
  void PutCharMode(int mode);
  // Sends n bytes, each below 32 or above 126 as '.'.
  void PutPrintable(const unsigned char* bytes, size_t n);
  // Lines of up to 16 bytes as upper-case hex pairs, a blank before each new
  // group of `group` bytes within a line.
  void HexDump(const unsigned char* bytes, size_t n, int group, int mode);
  // Sends a converted number with the current width, precision and flags;
  // `separator` (0 for none) groups the digits by three.
  void PutPadded(const char* digits, int n, bool negative, char separator);
  // Sends a text argument with the current width, precision and flags; mode as
  // PutCharMode (kAsIs for "s", kEscaped for "S").
  void PutStringArg(const void* text, int mode);
  // The "f" conversion of `value`.
  void FormatDouble(double value);
};

// The default conversion hook: the conversions listed at the top.
void FormatConversion(T_FormatContext* context);

// A sink: `put` receives single characters and the calls for unknown
// conversions (T_FormatContext::character, flag kUnknown), `putRun` runs of
// bytes (null: `put` once per byte); `data` becomes the context's sinkData.
struct T_FormatSink {
  FormatFunction put;
  FormatRunFunction putRun;
  void* data;
};

// Runs `format` over `args` into `sink` with the default conversions,
// starting at sink position `position`; answers the sink position the run
// ended at.
uint64_t RunFormat(const T_FormatSink& sink, const char* format, va_list args, uint64_t position = 0);

// Format into `buffer`, add a terminator and answer the number of characters
// written (terminator not counted). The buffer must be large enough; prefer the
// sized forms wherever the size is known.
int FormatString(char* buffer, const char* format, ...);
int FormatStringV(char* buffer, const char* format, va_list args);

// Sized forms: at most size - 1 characters and a terminator are written (nothing
// when size is 0); longer output is cut. Answer the number of characters
// written.
int FormatStringN(char* buffer, size_t size, const char* format, ...);
int FormatStringNV(char* buffer, size_t size, const char* format, va_list args);

#endif  // BASE_FORMAT_H_
