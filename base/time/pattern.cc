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

bool Match(const Byte* p, const Byte* n) {
  for (;;) {
    Byte pc = Fold(*p);
    if (pc == 0) return *n == 0;
    switch (pc) {
      case '?':
        if (*n == 0) return false;
        ++p;
        ++n;
        break;
      case '[': {
        if (*n == 0) return false;
        bool member = false;
        p = MatchSet(p + 1, Fold(*n), &member);
        if (p == nullptr || !member) return false;
        ++n;
        break;
      }
      case '*': {
        ++p;
        // A run of "*" and "?": each "?" takes one character, each further
        // "*" steps over one when one is left.
        for (; *p == '*' || *p == '?'; ++p) {
          if (*p == '?') {
            if (*n == 0) return false;
            ++n;
          } else if (*n != 0) {
            ++n;
          }
        }
        if (*p == 0) return true;
        // Only positions where the next element can match are tried.
        Byte next = IsEscapedSemicolon(p) ? ';' : Fold(*p);
        for (; *n != 0; ++n) {
          if ((next == '[' || Fold(*n) == next) && Match(p, n)) return true;
        }
        return false;
      }
      default:
        if (IsEscapedSemicolon(p)) {
          if (*n != ';') return false;
          p += 2;
        } else {
          if (Fold(*n) != pc) return false;
          ++p;
        }
        ++n;
        break;
    }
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
