// Reading words, quoted texts and bracketed groups from the line.
#include <cstring>

#include "args_internal.h"

namespace {

bool IsWordGap(char c) { return c == ' ' || c == '\t' || c == ','; }

char ClosingOf(char open) {
  switch (open) {
    case '{': return '}';
    case '[': return ']';
    case '(': return ')';
    case '"': return '"';
    default: return 0;
  }
}

}  // namespace

const char* ArgsReadWord(const char* pos, char* word, bool* quoted, bool* equals) {
  const char* p = pos;
  while (IsWordGap(*p)) ++p;
  char* out = word;
  if (*p == '"') {
    *quoted = true;
    ++p;
    while (*p && *p != '"') *out++ = *p++;
    if (*p == '"') ++p;
  } else {
    *quoted = false;
    while (*p && !IsWordGap(*p) && *p != '=') *out++ = *p++;
  }
  *out = 0;

  // The gap behind the word belongs to it only when an "=" follows; otherwise
  // the position stays right behind the word, so that a /F rest taken from
  // here keeps its leading blanks.
  const char* after = p;
  while (IsWordGap(*after)) ++after;
  *equals = *after == '=';
  return *equals ? after + 1 : p;
}

const char* ArgsReadGroup(const char* pos, char* group) {
  const char* p = pos;
  const char open = *p;
  const char close = ClosingOf(open);
  // An unbracketed value counts its own first character as the opening one, so
  // it runs to the end of the line.
  int depth = 0;
  if (close != 0) {
    depth = 1;
    ++p;
  }
  bool in_quotes = false;
  char* out = group;
  for (; *p; ++p) {
    const char c = *p;
    if (c == '"' && open != '"') {
      in_quotes = !in_quotes;
      *out++ = c;
      continue;
    }
    if (in_quotes) {
      *out++ = c;
      continue;
    }
    if (c == ';') {
      if (static_cast<signed char>(depth) <= 0) {
        ++p;
        break;
      }
      *out++ = c;
    } else if (close != 0 && c == close) {
      --depth;
      if (static_cast<signed char>(depth) <= 0) {
        ++p;
        break;
      }
      *out++ = c;
    } else if (c == open) {
      ++depth;
      *out++ = c;
    } else {
      *out++ = c;
    }
  }
  *out = 0;
  return p;
}
