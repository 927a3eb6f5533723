// "$VER:" version texts.
//
// A version text is what follows the five bytes "$VER:" in a file: blanks,
// an optional name (up to the next blank or tab), blanks, then the version
// and the revision separated by a point and optionally a further point and
// the build, all decimal; for example "$VER: tool 4.0.288 (1.2.2003)".
#ifndef BASE_VERSION_H_
#define BASE_VERSION_H_

#include <cstddef>
#include <cstdint>

struct T_Version {
  int32_t version;
  int32_t revision;
  int32_t build;

  // 0 when all three fields are equal; else, at the first field that
  // differs, 1 when the other's is lower and -1 when it is higher.
  int Compare(const T_Version& other) const;
};

// A span of a file's bytes, [begin, end).
struct T_FileRange {
  uint64_t begin;
  uint64_t end;
};

// The file spans of a program file's code sections (code, or mapped
// executable), by rising start and overlapping ones joined, at most
// `capacity` sections' worth, read from the file's
// first `size` bytes; 0 when those bytes do not begin a program file or do
// not hold its section table.
size_t IDL_ProgramCodeRanges(const void* head, size_t size, T_FileRange* ranges, size_t capacity);

// Fills `version` from a version text (a leading "$...:" and a name are
// skipped). Answers the position behind the last number read, or null when
// the text is malformed: no point behind the version, or no digits of the
// revision, or nothing behind them.
const char* IDL_ParseVersionString(const char* text, T_Version* version);

// Scans the file for the first "$VER:" whose text parses. The last 128 bytes
// of a file are not examined, nor the code sections of a program file (see
// IDL_ProgramCodeRanges): a version text is data. False (fields 0) when
// there is none or the file cannot be opened.
bool IDL_ReadVersion(const char* path, T_Version* version);

// IDL_ReadVersion that also gives the name before the numbers (at most
// size - 2 characters, terminated; empty when there is none). False, with an
// empty name, when `size` is below 2.
bool IDL_ReadVersionName(const char* path, T_Version* version, char* name, size_t size);

// IDL_ReadVersion that also gives the text behind the marker it took, as
// IDL_ReadVersionString gives it, from the same one reading of the file.
// False, with an empty text, when `size` is below 2.
bool IDL_ReadVersionText(const char* path, T_Version* version, char* text, size_t size);

// The bytes of one file as a version scan takes them, in order from the
// file's start.
class T_VersionBytes {
 public:
  // Up to `wanted` next bytes into `into`; fewer only at the end (or when
  // reading fails).
  virtual size_t Read(void* into, size_t wanted) = 0;
  // Goes on at the file position `position`, beyond the bytes taken so far:
  // the scan has no use for those in between. False when that fails.
  virtual bool PassTo(uint64_t position) = 0;

 protected:
  ~T_VersionBytes() = default;
};

// IDL_ReadVersionText over bytes that another reader of the file hands on
// (a copy that reads the file for itself); the scan stops taking them at the
// marker it takes.
bool IDL_ScanVersionText(T_VersionBytes& bytes, T_Version* version, char* text, size_t size);

// Copies the text behind the first "$VER:" up to the end of its line (leading
// blanks skipped, a blank behind a blank dropped), at most size - 1
// characters, always terminated. False when the marker is missing, the file
// cannot be opened or `size` is below 2.
bool IDL_ReadVersionString(const char* path, char* buffer, size_t size);

#endif  // BASE_VERSION_H_
