// Wildcard patterns for names.
//
// Matching ignores case through the lower-case table (string.h): A to Z and
// the Latin-1 capitals 0xC0 to 0xDE except 0xD7.
//
//   ?        any one character
//   *        any run of characters, also none; a further "*" directly behind
//            it steps over one character when one is left
//   [abc]    one character of the set; "[!...]" or "[^...]" negates; the first
//            member may be "]"; "a-z" is a range (bytes compared as signed
//            8-bit values, so a range from below 0x80 to 0x80 or above is empty)
//   \;       a ';' (in a list, a ';' that does not end the pattern)
//
// A null pattern or name counts as the empty text.
#ifndef BASE_PATTERN_H_
#define BASE_PATTERN_H_

#include <cstdint>

// True when the whole name matches the pattern.
bool IDL_MatchPattern(const char* pattern, const char* name);

// Flag of IDL_MatchPatternList: the whole text is one pattern, not a list.
constexpr uint32_t kPatternWholeText = 2;

// True when the name matches one of the patterns of a ';'-separated list (a
// ';' behind a backslash does not separate). Each pattern is cut to 1,999
// characters; an empty pattern matches only the empty name. Flag 1 changes
// nothing; kPatternWholeText matches the whole text as one pattern.
bool IDL_MatchPatternList(const char* patterns, const char* name, uint32_t flags);

#endif  // BASE_PATTERN_H_
