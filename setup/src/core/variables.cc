// The variable table and the "%k" conversions.
#include "setup/variables.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "base/format.h"
#include "base/mempool.h"
#include "base/protocol.h"
#include "setup/texts.h"

namespace setup_ns {
namespace {

// Ids index the table directly, so it needs one slot more than the highest id.
constexpr int32_t kSlots = kLastVariable + 1;
// References nest this deep; a reference cycle stops after as many passes.
constexpr int kExpansionPasses = 18;

// One variable: text and number are stored independently. The given mark keeps StoreDefault from
// replacing the text and makes FormatVariableTextV check its conversions before use.
struct SetupVariable {
  T_String text;
  bool given = false;
  int32_t number = 0;
};

// Owned here from CreateVariables to FreeVariables. While it is null, reads see an empty entry and
// writes are dropped.
SetupVariable* g_variables = nullptr;

bool InRange(int32_t id) { return id >= kFirstVariable && id <= kLastVariable; }

// Entry 0 stands for every id out of range (and for every id before the
// table exists); it is never written.
const SetupVariable& Entry(int32_t id) {
  static const SetupVariable empty;
  return g_variables != nullptr && InRange(id) ? g_variables[id] : empty;
}

SetupVariable* WritableEntry(int32_t id) {
  return g_variables != nullptr && InRange(id) ? &g_variables[id] : nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at *cursor (moving past them); -1 when there are none.
// Large numbers saturate, so they stay out of range.
int32_t ReadId(const char** cursor) {
  const char* at = *cursor;
  if (!IsDigit(*at)) return -1;
  int64_t value = 0;
  while (IsDigit(*at)) {
    // The guard stops the value below ten million, so the cast to 32 bits cannot overflow:
    // "12345678" yields 1234567, while the cursor still moves past all eight digits.
    if (value < 1000000) value = value * 10 + (*at - '0');
    ++at;
  }
  *cursor = at;
  return static_cast<int32_t>(value);
}

// A variable's text as UTF-8 appended to the output.
void AppendVariable(std::string* out, int32_t id) {
  if (!InRange(id)) return;
  const SetupVariable& entry = Entry(id);
  const char* text = string_text(entry.text);
  // A reference to an unset or empty variable simply vanishes from the output.
  if (text == nullptr || *text == '\0') return;
  if (string_codepage(entry.text) == kCodePageUtf8) {
    out->append(text);
    return;
  }
  T_String converted;
  converted.AssignConverted(text, string_codepage(entry.text), kCodePageUtf8);
  if (const char* utf8 = string_text(converted)) out->append(utf8);
}

void AppendYear(std::string* out) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  out->append(std::to_string(now.wYear));
}

// "%K" with its number: 1 is the year, any other number nothing.
void AppendUpperK(std::string* out, int32_t number) {
  if (number == 1) AppendYear(out);
}

// The engine's sink for the setup's strings, with the setup conversions
// for what the engine does not know.
void SetupSink(T_FormatContext* context) {
  auto* out = static_cast<std::string*>(context->sinkData);
  // Without kUnknown the engine delivers one finished character. With it, context->format stands
  // at a conversion letter that has to be handled here.
  if (!(context->flags & T_FormatContext::kUnknown)) {
    out->push_back(static_cast<char>(context->character));
    return;
  }
  const char* at = context->format;
  switch (*at) {
    case 'k': {
      ++at;
      AppendVariable(out, ReadId(&at));
      // Moving the engine's position past the digits keeps them from being printed as plain text:
      // the id in "%k19" belongs to the format and uses no argument.
      context->format = at;
      return;
    }
    case 'y':
      // Here the id comes from the argument list instead, which is why ArgumentSignature counts
      // 'y' as a 32-bit number.
      AppendVariable(out, context->NextInt32());
      context->format = at + 1;
      return;
    case 'K': {
      ++at;
      AppendUpperK(out, ReadId(&at));
      context->format = at;
      return;
    }
    default:
      return;  // appends nothing; the engine skips the character
  }
}

void SetupRunSink(T_FormatContext* context, const char* bytes, size_t n) {
  static_cast<std::string*>(context->sinkData)->append(bytes, n);
}

T_String Utf8String(const std::string& text) { return T_String(text.c_str(), kCodePageUtf8); }

// One pass of expansion without arguments: "%k", "%K" and "%%" act, every
// other '%' is copied with what follows it.
std::string ExpandOnce(const char* text) {
  // Inserted values go straight to the output and are not scanned again in this pass, so a
  // reference inside a value waits for the next pass of ExpandVariables.
  std::string out;
  for (const char* at = text; *at;) {
    if (*at != '%') {
      const char* next = strchr(at, '%');
      const size_t n = next ? static_cast<size_t>(next - at) : strlen(at);
      out.append(at, n);
      at += n;
      continue;
    }
    const char kind = at[1];
    if (kind == 'k' || kind == 'K') {
      at += 2;
      // With no digits after "%k" the id is -1, which AppendVariable ignores, so the bare
      // reference disappears.
      const int32_t number = ReadId(&at);
      if (kind == 'k') {
        AppendVariable(&out, number);
      } else {
        AppendUpperK(&out, number);
      }
    } else if (kind == '%') {
      out.push_back('%');
      at += 2;
    } else {
      // Only the percent sign is copied; the next round takes what follows as plain text, so "%d"
      // or a final '%' comes through unchanged.
      out.push_back('%');
      ++at;
    }
  }
  return out;
}

// The argument kinds a format takes, in order: one letter per argument
// slot ('i' 32-bit number, 'q' 64-bit number, 'f' double, 's' text, 'w'
// UTF-16 text, 'p' address), parsed as the engine parses conversions.
std::string ArgumentSignature(const char* format) {
  // For example, "%-*.3lld %ws" gives "iqw": the star takes a 32-bit width, "ll" makes the number
  // 64-bit, and 'w' makes the text UTF-16.
  std::string kinds;
  if (format == nullptr) return kinds;
  for (const char* at = format; *at; ++at) {
    if (*at != '%') continue;
    ++at;
    while (*at == '#' || *at == '-' || *at == '0') ++at;
    if (*at == '*') {
      kinds.push_back('i');
      ++at;
    }
    while (IsDigit(*at)) ++at;
    if (*at == '.') ++at;
    if (*at == '*') {
      kinds.push_back('i');
      ++at;
    }
    while (IsDigit(*at)) ++at;
    bool wide64 = false;
    bool wide_text = false;
    // A single 'l' leaves the number at 32 bits, the size of a Windows long.
    if (*at == 'l') {
      ++at;
      if (*at == 'l') {
        ++at;
        wide64 = true;
      }
    } else if (*at == 'L') {
      ++at;
      wide64 = true;
    }
    if (*at == 'w') {
      ++at;
      wide_text = true;
    }
    switch (*at) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'O':
      case 'D': case 'I': case 'U': case 'c': case 'C':
        kinds.push_back(wide64 ? 'q' : 'i');
        break;
      case 'y':
        kinds.push_back('i');
        break;
      case 'f':
        kinds.push_back('f');
        break;
      case 's': case 'S':
        kinds.push_back(wide_text ? 'w' : 's');
        break;
      case 'p': case 'P': case 'n':
        kinds.push_back('p');
        break;
      case '\0':
        // The format ended inside a conversion; returning here keeps the loop's ++at from stepping
        // over the terminator.
        return kinds;
      default:
        break;
    }
  }
  return kinds;
}

}  // namespace

bool CreateVariables() {
  // The earlier table goes first, so after a failed allocation there is no table at all.
  FreeVariables();
  void* block = PoolAllocDefault(sizeof(SetupVariable) * kSlots, kMemClear);
  if (block == nullptr) return false;
  g_variables = static_cast<SetupVariable*>(block);
  // The pool hands out raw memory, so each entry is constructed in place; FreeVariables runs the
  // destructors by hand before it returns the block.
  for (int32_t id = 0; id < kSlots; ++id) new (&g_variables[id]) SetupVariable();
  return true;
}

void FreeVariables() {
  if (g_variables == nullptr) return;
  for (int32_t id = 0; id < kSlots; ++id) g_variables[id].~SetupVariable();
  PoolFreeDefault(g_variables);
  g_variables = nullptr;
}

// Gives the stored text with its references unexpanded; GetVariable resolves them.
const char* VariableText(int32_t id) { return string_text(Entry(id).text); }
CodePageSelector VariableCodePage(int32_t id) { return string_codepage(Entry(id).text); }
bool IsVariableGiven(int32_t id) { return Entry(id).given; }
int32_t VariableNumber(int32_t id) { return Entry(id).number; }

void MarkVariableGiven(int32_t id, bool given) {
  if (SetupVariable* entry = WritableEntry(id)) entry->given = given;
}

void SetVariableNumber(int32_t id, int32_t number) {
  if (SetupVariable* entry = WritableEntry(id)) entry->number = number;
}

// Null clears the text, while an empty string is kept as a value. The given argument can only set
// the mark; removing it takes MarkVariableGiven.
void SetVariableText(int32_t id, const char* text, CodePageSelector source, bool given) {
  SetupVariable* entry = WritableEntry(id);
  if (entry == nullptr) return;
  if (text == nullptr) {
    entry->text.Set(nullptr);
  } else {
    entry->text.AssignConverted(text, source, kCodePageUtf8);
    // AssignConverted leaves a string without buffer for an empty text;
    // an empty value is still a value.
    if (string_isnull(entry->text)) entry->text.Set("");
  }
  // The Set calls name no code page, so the label is stored for every path; AppendVariable and
  // ExpandString choose their conversion by it.
  string_store_codepage(entry->text, kCodePageUtf8);
  if (given) entry->given = true;
}

void StoreDefault(int32_t id, const char* text, CodePageSelector source) {
  // Only the given mark protects a value: an unmarked text is overwritten even if it was set
  // before.
  if (!IsVariableGiven(id)) SetVariableText(id, text, source);
}

T_String FormatSetupTextV(const char* format, va_list args) {
  std::string out;
  out.reserve(256);
  RunFormat({SetupSink, SetupRunSink, &out}, format != nullptr ? format : "", args);
  return Utf8String(out);
}

T_String FormatSetupText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  T_String result = FormatSetupTextV(format, args);
  va_end(args);
  return result;
}

T_String FormatVariableTextV(int32_t id, va_list args) {
  if (!InRange(id)) return FormatSetupTextV("**wrong**", args);
  const SetupVariable& entry = Entry(id);
  if (string_isnull(entry.text)) return FormatSetupTextV("**NULL**", args);
  T_String format;
  format.AssignConverted(string_text(entry.text), string_codepage(entry.text), kCodePageUtf8);
  const char* text = format.c_str();
  // The caller's arguments fit the built-in text, and a mismatched conversion would read the wrong
  // type from the list. A given "%s of %d" ("si") against a built-in "%d of %s" ("is") therefore
  // falls back to the built-in one. Texts without the mark skip this check.
  if (entry.given) {
    T_String english;
    const bool has_english = EnglishText(id, &english);
    // With no built-in text the reference is empty, so a given text passes only if it takes no
    // arguments.
    const char* reference = has_english ? string_text(english) : "";
    if (ArgumentSignature(text) != ArgumentSignature(reference)) {
      ProtocolPrintWarn("", "Text %d %#s does not take the arguments of its built-in text; that one is used\n",
                        id, text);
      // ExpandVariables resolves references without touching the argument list; a "%d" stays in
      // the result as written.
      if (!has_english) return ExpandVariables(text);
      return FormatSetupTextV(reference, args);
    }
  }
  return FormatSetupTextV(text, args);
}

T_String FormatVariableText(int32_t id, ...) {
  va_list args;
  va_start(args, id);
  T_String result = FormatVariableTextV(id, args);
  va_end(args);
  return result;
}

void SetVariableFormatted(int32_t id, const char* format, ...) {
  if (!InRange(id)) return;
  va_list args;
  va_start(args, format);
  // The result is complete before the entry changes, so an argument may point to this variable's
  // current text.
  T_String text = FormatSetupTextV(format, args);
  va_end(args);
  SetVariableText(id, text.c_str(), kCodePageUtf8);
}

std::string VarRef(VariableId id) { return "%k" + std::to_string(static_cast<int32_t>(id)); }

T_String ExpandVariables(const char* text) {
  if (text == nullptr) return T_String("", kCodePageSystem);
  std::string current = text;
  if (current.find('%') == std::string::npos) return Utf8String(current);
  // A second pass would mistake a percent sign produced by "%%" for a new reference: "%%k1" must
  // end as "%k1", not as the value of variable 1. In such a text, references inside inserted
  // values therefore stay unexpanded.
  const int passes = current.find("%%") != std::string::npos ? 1 : kExpansionPasses;
  // If variable 1 holds "a%k1", expanding "%k1" adds one 'a' per pass and ends after 18 passes
  // with 18 of them and a remaining "%k1".
  for (int pass = 0; pass < passes && current.find('%') != std::string::npos; ++pass) {
    std::string next = ExpandOnce(current.c_str());
    // An unchanged text, such as "50%", would stay the same in all further passes.
    if (next == current) break;
    current.swap(next);
  }
  return Utf8String(current);
}

T_String ExpandText(const char* text) { return ExpandVariables(text); }

T_String ExpandString(const T_String& text) {
  if (string_isnull(text)) return T_String("", kCodePageSystem);
  if (string_codepage(text) == kCodePageUtf8) return ExpandVariables(string_text(text));
  T_String utf8;
  // The passes work on UTF-8 bytes, so text in another code page is converted before its
  // references are expanded.
  utf8.AssignConverted(string_text(text), string_codepage(text), kCodePageUtf8);
  return ExpandVariables(utf8.c_str());
}

T_String GetVariable(int32_t id) {
  T_String expanded = ExpandString(Entry(id).text);
  // An unset variable comes back from ExpandString as an empty string labelled with the system
  // code page; this gives callers the UTF-8 label in that case too.
  string_store_codepage(expanded, kCodePageUtf8);
  return expanded;
}

T_String ExpandAnsi(const char* text) {
  T_String value = ExpandVariables(text);
  // The label has to be right before SetCodePage takes the value to the system code page, also for
  // the empty result of a null text.
  string_store_codepage(value, kCodePageUtf8);
  value.SetCodePage(kCodePageSystem);
  return value;
}

T_String GetVariableAnsi(int32_t id) {
  T_String value = GetVariable(id);
  value.SetCodePage(kCodePageSystem);
  return value;
}

// Shortens the text in place and returns its new length in bytes. With a limit of 2, "aé" (61 C3
// A9) would be cut at A9, a continuation byte, so the cut moves back to C3 and leaves "a".
size_t CutUtf8(char* text, size_t max_bytes) {
  size_t length = strlen(text);
  if (length <= max_bytes) return length;
  length = max_bytes;
  // Continuation bytes are 10xxxxxx: step back to the start of the character
  // that the cut would split.
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  text[length] = '\0';
  return length;
}

}  // namespace setup_ns
