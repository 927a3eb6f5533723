#include <cstring>

#include "base/env.h"

namespace {

constexpr size_t kStaticPathSize = 2048;
constexpr size_t kMaxCanonicalLength = 2045;

char g_canonical_path[kStaticPathSize];

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

char* IDL_CanonicalPath(const char* path, char* buffer, size_t size) {
  if (!buffer) {
    if (path == g_canonical_path) return g_canonical_path;
    buffer = g_canonical_path;
    size = kStaticPathSize;
  }
  // Built in a scratch buffer first: the result may be longer than the path
  // (a ':' gains a separator), and a path that is too long leaves the
  // caller's buffer as it was.
  char result[kMaxCanonicalLength + 2];
  size_t length = 0;
  auto put = [&](char c) {
    if (length > kMaxCanonicalLength) return false;
    result[length++] = c;
    return true;
  };

  const char* p = path;
  bool ok = true;
  if (IsSeparator(p[0]) && IsSeparator(p[1])) {
    // A network path keeps its two leading backslashes.
    ok = put('\\') && put('\\');
    while (IsSeparator(*p)) ++p;
  } else if (p[0] == '/' && p[1] != '\0' && p[2] == '/') {
    // "/c/dir" is the drive form of some shells: "c:\dir".
    ok = put(p[1]) && put(':') && put('\\');
    p += 3;
    while (IsSeparator(*p)) ++p;
  }
  while (ok && *p) {
    if (IsSeparator(*p)) {
      ok = put('\\');
      while (IsSeparator(*p)) ++p;
    } else if (*p == ':') {
      ok = put(':') && (IsSeparator(p[1]) || put('\\'));
      ++p;
    } else {
      ok = put(*p++);
    }
  }
  if (!ok || length > kMaxCanonicalLength || length >= size) return nullptr;
  memcpy(buffer, result, length);
  buffer[length] = '\0';
  return buffer;
}
