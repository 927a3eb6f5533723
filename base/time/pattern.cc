// Wildcard matching of names and ';'-separated pattern lists.
#include "base/pattern.h"

#include <cstring>

#include "base/string.h"

namespace {

using Byte = unsigned char;

// Longest piece of a pattern list that is matched; longer pieces are cut.
constexpr size_t kMaxListPattern = 1999;

Byte Fold(Byte c) { return kLowerCaseTable[c]; }

bool IsEscapedSemicolon(const Byte* p) { return p[0] == '\\' && p[1] == ';'; }

// Matches one "[...]" set at `p` (just behind the "[") against the character
// c. Answers the position behind the closing "]", or null when the pattern
// ends inside the set. `member` tells whether c belongs to the set.
const Byte* MatchSet(const Byte* p, Byte c, bool* member) {
  bool negate = *p == '!' || *p == '^';
  if (negate) ++p;
  bool found = false;
  bool first = true;
  for (;;) {
    Byte m = Fold(*p);
    if (m == 0) return nullptr;
    if (m == ']' && !first) {
      ++p;
      break;
    }
    first = false;
    ++p;
    if (p[0] == '-' && p[1] != ']' && p[1] != 0) {
      // Ranges compare as signed bytes.
      auto low = static_cast<signed char>(m);
      auto high = static_cast<signed char>(Fold(p[1]));
      auto value = static_cast<signed char>(c);
      if (value >= low && value <= high) found = true;
      p += 2;
    } else if (c == m) {
      found = true;
    }
  }
  *member = found != negate;
  return p;
}

// Matches element by element. A "*" is not matched by calling the matcher
// again for every position it might end at: a pattern with thousands of stars
// would then nest as deep and run out of stack. Instead the last star met is
// remembered and, when a later element fails, the rest behind it is tried at
// the next position. Earlier stars never need another try: whatever moving
// one of them further on could match, moving the last one further on
// matches too.
bool Match(const Byte* p, const Byte* n) {
  const Byte* rest = nullptr;   // the pattern behind the last star's run
  Byte rest_first = 0;          // what a name position must hold to be tried
  const Byte* retry = nullptr;  // the next name position to try the rest at
  for (;;) {
    const Byte pc = Fold(*p);
    bool ok = false;
    if (pc == 0) {
      if (*n == 0) return true;
    } else if (pc == '?') {
      ok = *n != 0;
      if (ok) {
        ++p;
        ++n;
      }
    } else if (pc == '[') {
      bool member = false;
      const Byte* behind = *n != 0 ? MatchSet(p + 1, Fold(*n), &member) : nullptr;
      ok = behind != nullptr && member;
      if (ok) {
        p = behind;
        ++n;
      }
    } else if (pc == '*') {
      ++p;
      // A run of "*" and "?": each "?" takes one character, each further
      // "*" steps over one when one is left.
      ok = true;
      for (; ok && (*p == '*' || *p == '?'); ++p) {
        if (*p == '?') {
          ok = *n != 0;
          if (ok) ++n;
        } else if (*n != 0) {
          ++n;
        }
      }
      if (ok) {
        if (*p == 0) return true;
        rest = p;
        // Only positions where the next element can match are tried.
        rest_first = IsEscapedSemicolon(p) ? ';' : Fold(*p);
        retry = n;
        ok = false;  // the first position is chosen below, like any retry
      }
    } else if (IsEscapedSemicolon(p)) {
      ok = *n == ';';
      if (ok) {
        p += 2;
        ++n;
      }
    } else {
      ok = *n != 0 && Fold(*n) == pc;
      if (ok) {
        ++p;
        ++n;
      }
    }
    if (ok) continue;

    if (rest == nullptr) return false;
    while (*retry != 0 && rest_first != '[' && Fold(*retry) != rest_first) ++retry;
    if (*retry == 0) return false;
    p = rest;
    n = retry++;
  }
}

const Byte* Bytes(const char* text) {
  return reinterpret_cast<const Byte*>(text != nullptr ? text : "");
}

}  // namespace

bool IDL_MatchPattern(const char* pattern, const char* name) {
  return Match(Bytes(pattern), Bytes(name));
}

bool IDL_MatchPatternList(const char* patterns, const char* name, uint32_t flags) {
  if (flags & kPatternWholeText) return IDL_MatchPattern(patterns, name);
  const char* list = patterns != nullptr ? patterns : "";
  char piece[kMaxListPattern + 1];
  const char* start = list;
  for (const char* at = list;; ++at) {
    bool cut = *at == ';' && (at == list || at[-1] != '\\');
    if (!cut && *at != 0) continue;
    size_t length = static_cast<size_t>(at - start);
    if (length > kMaxListPattern) length = kMaxListPattern;
    std::memcpy(piece, start, length);
    piece[length] = 0;
    if (IDL_MatchPattern(piece, name)) return true;
    if (*at == 0) return false;
    start = at + 1;
  }
}
