// "$VER:" version texts: parsing, reading from files, comparing.
#include "base/version.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/handles.h"
#include "base/mempool.h"

namespace {

constexpr char kMarker[] = "$VER:";
constexpr size_t kMarkerLength = 5;

// The file is read in large blocks. A byte is examined only when this many
// bytes follow it in the file, so that the text behind a marker is always at
// hand; while the file goes on, a block keeps a longer tail in reserve, so
// that a whole line of text behind a marker is at hand too.
// Large, but a block that the heap hands out again from file to file rather
// than fresh pages of the system for each scan.
constexpr size_t kBlockSize = 256 << 10;
constexpr size_t kLookahead = 128;
constexpr size_t kReserve = 4096;
// A program has at most 96 sections.
constexpr size_t kMaxCodeRanges = 96;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// A decimal number as an unsigned 32-bit value (saturating, as the run
// time's strtoul). Answers the position behind the digits.
const char* ReadNumber(const char* p, uint32_t* value, bool* any) {
  uint64_t n = 0;
  *any = false;
  for (; IsDigit(*p); ++p) {
    *any = true;
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > 0xFFFFFFFFu) n = 0xFFFFFFFFu;
  }
  *value = static_cast<uint32_t>(n);
  return p;
}

// The naive marker search: a byte that breaks a partial match starts over
// without being tried as a new first byte.
class MarkerSearch {
 public:
  // True when `c` completes the marker.
  bool Feed(char c) {
    if (c != kMarker[matched_]) {
      matched_ = 0;
      return false;
    }
    if (++matched_ < kMarkerLength) return false;
    matched_ = 0;
    return true;
  }
  // Outside a partial match only a '$' can begin one: the bytes up to it
  // need no look.
  bool Idle() const { return matched_ == 0; }

 private:
  size_t matched_ = 0;
};

bool EndsLine(int c) { return c == EOF || c == 0 || c == '\n' || c == '\r'; }

// The text behind a marker up to the end of its line, read by `next` (EOF
// at the end): leading blanks skipped, a blank behind a blank dropped, at
// most size - 1 characters (size >= 2).
template <typename Next>
void ReadLineText(Next next, char* buffer, size_t size) {
  int c;
  do {
    c = next();
  } while (c == ' ');
  size_t n = 0;
  if (!EndsLine(c)) {
    buffer[n++] = static_cast<char>(c);
    for (size_t read = 0; read < size - 2; ++read) {
      c = next();
      if (EndsLine(c)) break;
      if (c == ' ' && buffer[n - 1] == ' ') continue;
      buffer[n++] = static_cast<char>(c);
    }
  }
  buffer[n] = 0;
}

// Parses the text behind a marker; copies its name (at most size - 2
// characters) into `name` when one is wanted.
bool ParseBehindMarker(const char* text, T_Version* version, char* name, size_t size) {
  const char* p = SkipBlanks(text);
  if (name != nullptr) {
    size_t n = 0;
    if (!IsDigit(*p)) {
      for (const char* q = p; *q != 0 && !IsBlank(*q) && n < size - 2; ++q) name[n++] = *q;
    }
    name[n] = 0;
  }
  return IDL_ParseVersionString(p, version) != nullptr;
}

uint32_t LittleEndian(const unsigned char* p, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = (value << 8) | p[i];
  return value;
}

}  // namespace

size_t IDL_ProgramCodeRanges(const void* head, size_t size, T_FileRange* ranges, size_t capacity) {
  const unsigned char* const bytes = static_cast<const unsigned char*>(head);
  if (bytes == nullptr || size < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
  const uint64_t pe = LittleEndian(bytes + 0x3C, 4);
  if (pe + 24 > size || std::memcmp(bytes + pe, "PE\0\0", 4) != 0) return 0;
  const uint64_t sections = LittleEndian(bytes + pe + 6, 2);
  const uint64_t table = pe + 24 + LittleEndian(bytes + pe + 20, 2);
  if (table + sections * 40 > size) return 0;
  // Code, and sections the loader maps executable, hold no version text.
  constexpr uint32_t kCode = 0x00000020;
  constexpr uint32_t kExecute = 0x20000000;
  size_t count = 0;
  for (uint64_t i = 0; i < sections && count < capacity; ++i) {
    const unsigned char* section = bytes + table + i * 40;
    const uint64_t length = LittleEndian(section + 16, 4);
    const uint64_t begin = LittleEndian(section + 20, 4);
    if ((LittleEndian(section + 36, 4) & (kCode | kExecute)) == 0 || length == 0 || begin == 0) continue;
    ranges[count++] = T_FileRange{begin, begin + length};
  }
  std::sort(ranges, ranges + count, [](const T_FileRange& a, const T_FileRange& b) { return a.begin < b.begin; });
  // Sections of a crafted file may overlap: the scan takes the spans as
  // disjoint, each beginning behind the one before.
  size_t merged = 0;
  for (size_t i = 0; i < count; ++i) {
    if (merged > 0 && ranges[i].begin <= ranges[merged - 1].end) {
      ranges[merged - 1].end = std::max(ranges[merged - 1].end, ranges[i].end);
    } else {
      ranges[merged++] = ranges[i];
    }
  }
  return merged;
}

namespace {

// A file read for the scan alone.
class FileBytes final : public T_VersionBytes {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) {}
  size_t Read(void* into, size_t wanted) override { return std::fread(into, 1, wanted, file_); }
  bool PassTo(uint64_t position) override { return _fseeki64(file_, static_cast<int64_t>(position), SEEK_SET) == 0; }

 private:
  std::FILE* file_;
};

// Finds the first marker whose text parses, taking each byte of the file at
// most once and the code of a program not at all; `text` (when wanted,
// text_size >= 2) receives that marker's line.
bool ScanBytes(T_VersionBytes* bytes, T_Version* version, char* name, size_t size, char* text, size_t text_size) {
  // A kept block: a scan of many small files would otherwise fault in a
  // fresh block's pages for each of them.
  std::optional<T_KeptBlock> block;
  if (bytes != nullptr) block.emplace(kBlockSize);
  if (block && block->get() != nullptr) {
    char* const window = static_cast<char*>(block->get());
    uint64_t base = 0;  // the file position of window[0]
    size_t filled = 0;
    size_t at = 0;
    bool end_of_file = false;
    bool first_block = true;
    T_FileRange skips[kMaxCodeRanges];
    size_t skip_count = 0;
    size_t next_skip = 0;
    MarkerSearch search;
    for (;;) {
      if (!end_of_file && filled - at <= kReserve) {
        std::memmove(window, window + at, filled - at);
        base += at;
        filled -= at;
        at = 0;
        const size_t wanted = kBlockSize - filled;
        const size_t got = bytes->Read(window + filled, wanted);
        filled += got;
        end_of_file = got < wanted;
        if (first_block) skip_count = IDL_ProgramCodeRanges(window, filled, skips, kMaxCodeRanges);
        first_block = false;
      }
      size_t limit = end_of_file ? (filled > kLookahead ? filled - kLookahead : 0) : filled - kReserve;
      bool before_skip = false;
      if (next_skip < skip_count) {
        const T_FileRange& skip = skips[next_skip];
        if (base + at >= skip.begin) {
          ++next_skip;
          search = MarkerSearch();
          if (skip.end <= base + filled) {
            at = std::max(at, static_cast<size_t>(skip.end - base));
          } else if (bytes->PassTo(skip.end)) {
            base = skip.end;
            filled = 0;
            at = 0;
            end_of_file = false;
          } else {
            break;
          }
          continue;
        }
        if (skip.begin < base + limit) {
          limit = static_cast<size_t>(skip.begin - base);
          before_skip = true;
        }
      }
      if (at >= limit) {
        if (end_of_file && !before_skip) break;
        continue;
      }
      while (at < limit) {
        if (search.Idle()) {
          const void* dollar = std::memchr(window + at, '$', limit - at);
          if (dollar == nullptr) {
            at = limit;
            break;
          }
          at = static_cast<size_t>(static_cast<const char*>(dollar) - window);
        }
        if (!search.Feed(window[at++])) continue;
        char behind[kLookahead];
        std::memcpy(behind, window + at, kLookahead - 1);
        behind[kLookahead - 1] = 0;
        if (!ParseBehindMarker(behind, version, name, size)) continue;
        if (text != nullptr) {
          size_t position = at;
          ReadLineText([&] { return position < filled ? static_cast<unsigned char>(window[position++]) : EOF; }, text,
                       text_size);
        }
        return true;
      }
    }
  }
  if (name != nullptr) name[0] = 0;
  if (text != nullptr) text[0] = 0;
  *version = T_Version{0, 0, 0};
  return false;
}

bool ScanFile(const char* path, T_Version* version, char* name, size_t size, char* text, size_t text_size) {
  T_Stream file(path != nullptr ? std::fopen(path, "rb") : nullptr);
  if (!file) return ScanBytes(nullptr, version, name, size, text, text_size);
  // The blocks are read straight into place, past the stream's buffer.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  FileBytes bytes(file.get());
  return ScanBytes(&bytes, version, name, size, text, text_size);
}

}  // namespace

int T_Version::Compare(const T_Version& other) const {
  const int32_t mine[] = {version, revision, build};
  const int32_t theirs[] = {other.version, other.revision, other.build};
  for (int i = 0; i < 3; ++i) {
    if (mine[i] != theirs[i]) return theirs[i] < mine[i] ? 1 : -1;
  }
  return 0;
}

const char* IDL_ParseVersionString(const char* text, T_Version* version) {
  if (version == nullptr) return nullptr;
  *version = T_Version{0, 0, 0};
  if (text == nullptr) return nullptr;
  const char* p = SkipBlanks(text);
  if (*p == '$') {
    p = std::strchr(p, ':');
    if (p == nullptr) return nullptr;
    p = SkipBlanks(p + 1);
  }
  if (!IsDigit(*p)) {
    while (*p != 0 && !IsSpace(*p)) ++p;
    p = SkipBlanks(p);
  }
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  bool any = false;
  p = ReadNumber(p, &major, &any);
  if (*p != '.') return nullptr;
  p = ReadNumber(p + 1, &minor, &any);
  if (!any || *p == 0) return nullptr;
  if (*p == '.') {
    const char* behind_point = p + 1;
    p = ReadNumber(behind_point, &build, &any);
    if (!any) p = behind_point;
  }
  version->version = static_cast<int32_t>(major);
  version->revision = static_cast<int32_t>(minor);
  version->build = static_cast<int32_t>(build);
  return p;
}

bool IDL_ReadVersion(const char* path, T_Version* version) {
  if (version == nullptr) return false;
  return ScanFile(path, version, nullptr, 0, nullptr, 0);
}

bool IDL_ReadVersionText(const char* path, T_Version* version, char* text, size_t size) {
  if (version == nullptr || text == nullptr || size < 2) {
    if (text != nullptr && size > 0) text[0] = 0;
    if (version != nullptr) *version = T_Version{0, 0, 0};
    return false;
  }
  return ScanFile(path, version, nullptr, 0, text, size);
}

bool IDL_ScanVersionText(T_VersionBytes& bytes, T_Version* version, char* text, size_t size) {
  if (version == nullptr || text == nullptr || size < 2) {
    if (text != nullptr && size > 0) text[0] = 0;
    if (version != nullptr) *version = T_Version{0, 0, 0};
    return false;
  }
  return ScanBytes(&bytes, version, nullptr, 0, text, size);
}

bool IDL_ReadVersionName(const char* path, T_Version* version, char* name, size_t size) {
  if (version == nullptr) return false;
  if (name != nullptr && size < 2) {
    // size - 2 would wrap around: there is no room for a name.
    if (size == 1) name[0] = 0;
    *version = T_Version{0, 0, 0};
    return false;
  }
  return ScanFile(path, version, name, size, nullptr, 0);
}

bool IDL_ReadVersionString(const char* path, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = 0;
  if (size < 2) return false;
  T_Stream file(path != nullptr ? std::fopen(path, "rb") : nullptr);
  if (!file) return false;
  // Large reads: the marker may stand deep inside a program file.
  std::setvbuf(file.get(), nullptr, _IOFBF, kBlockSize);
  MarkerSearch search;
  int c;
  do {
    c = std::getc(file.get());
    if (c == EOF) return false;
  } while (!search.Feed(static_cast<char>(c)));
  ReadLineText([&] { return std::getc(file.get()); }, buffer, size);
  return true;
}
