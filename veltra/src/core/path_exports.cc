// The path object exports.
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/path.h"
#include "veltra/veltra.h"

using namespace database;

namespace {

// The text goes into a path of its own, so a refused text raises before any caller's path is
// changed.
std::unique_ptr<T_Path> ParsedText(const char* text) {
  auto parsed = std::make_unique<T_Path>();
  if (!parsed->Parse(text)) ThrowDatabaseError(kErrGeneral);
  return parsed;
}

// The pointers are borrowed from the path and are good only while it keeps those parts. The range
// must already be normalised; a negative count gives an empty list.
std::vector<T_NameAtom*> PartsOf(const T_Path& path, int32_t index, int32_t count) {
  std::vector<T_NameAtom*> parts;
  for (int32_t i = 0; i < count; ++i) parts.push_back(&path.Part(index + i));
  return parts;
}

// A normalised range of `other` or code 1 when there is no other or the
// range is refused.
std::vector<AtomRef> RangeOf(Veltra_Path other, int32_t index, int32_t count) {
  // The arguments are copies, which NormaliseRange rewrites. With four parts, index 1 and count -1
  // end at 4 - 1 + 1 = 4, so three parts are taken.
  if (other == nullptr || !RecordOf(other).NormaliseRange(index, count)) {
    ThrowDatabaseError(kErrGeneral);
  }
  std::vector<AtomRef> parts;
  // References are held because `other` may be the very path about to be edited, and the edit may
  // drop these parts while they are still to be written.
  for (T_NameAtom* part : PartsOf(RecordOf(other), index, count)) parts.emplace_back(part);
  return parts;
}

std::vector<T_NameAtom*> Atoms(const std::vector<AtomRef>& parts) {
  std::vector<T_NameAtom*> atoms;
  for (const AtomRef& part : parts) atoms.push_back(part.Get());
  return atoms;
}

// The parts of a text (code 1 for a refused text).
std::vector<AtomRef> TextParts(const char* text) {
  std::unique_ptr<T_Path> parsed = ParsedText(text);
  std::vector<AtomRef> parts;
  // The parsed path dies on return; the references keep its parts alive for the caller.
  for (T_NameAtom* part : PartsOf(*parsed, 0, parsed->Count())) parts.emplace_back(part);
  return parts;
}

void WriteAll(T_Path& target, int32_t at, const std::vector<AtomRef>& parts) {
  // The temporary array from Atoms lives until the end of the whole expression, so its data stays
  // valid during the call.
  target.WriteParts(at, Atoms(parts).data(), static_cast<int32_t>(parts.size()));
}

void InsertAll(T_Path& target, int32_t at, const std::vector<AtomRef>& parts) {
  target.InsertParts(at, Atoms(parts).data(), static_cast<int32_t>(parts.size()));
}

// An edit at a single position of the path (code 1 when it is refused).
template <class Edit>
int EditAtExport(Veltra_Path path, int index, Edit&& edit) {
  return RaisingExport(0, [&] {
    T_Path& target = RecordOf(path);
    int32_t at = index;
    // The position is checked before the edit collects any parts. The count itself is accepted,
    // which makes writing or inserting at the end an append.
    if (!target.NormaliseIndex(at)) ThrowDatabaseError(kErrGeneral);
    edit(target, at);
    return 1;
  });
}

}  // namespace

Veltra_Path Veltra_AllocPath_ps(Veltra_Path path, const char* text) {
  return RaisingExport<Veltra_Path>(nullptr, [&] {
    // Parsing works on a copy, so the given path keeps its parts even when an absolute text
    // empties the copy. A refused text frees the copy on the way out.
    std::unique_ptr<T_Path> made(path ? new T_Path(RecordOf(path)) : new T_Path());
    if (!made->Parse(text)) ThrowDatabaseError(kErrGeneral);
    return HandOutPath(made.release());
  });
}

Veltra_Path Veltra_AllocPath_pii(Veltra_Path path, int index, int count) {
  return RaisingExport<Veltra_Path>(nullptr, [&]() -> Veltra_Path {
    int32_t first = index, length = count;
    // A range outside the path has no parts to copy: a failure with its
    // code, as for the other range operations on a path.
    if (!RecordOf(path).NormaliseRange(first, length)) ThrowDatabaseError(kErrNameIndex);
    auto made = std::make_unique<T_Path>();
    // No appending rule applies here, so a root part inside the range is copied in place instead
    // of emptying what came before it.
    made->InsertPartsFrom(RecordOf(path), first, length);
    return HandOutPath(made.release());
  });
}

Veltra_Path Veltra_Clone_p(Veltra_Path path) {
  return RaisingExport<Veltra_Path>(nullptr, [&] { return HandOutPath(new T_Path(RecordOf(path))); });
}

void Veltra_Free_p(Veltra_Path path) {
  ClearingExport(0, [&] {
    T_Path* record = FromHandle(path);
    if (record == nullptr) return 0;
    // A callback may free the path object of the call running it.
    RemoveLiveHandle(record);
    // Deletion is deferred so that a call still working on this path keeps a valid record until it
    // is done.
    FreeAfterCalls([](void* record) { delete static_cast<T_Path*>(record); }, record);
    return 0;
  });
}

int Veltra_AddPath_pps(Veltra_Path path, Veltra_Path other, const char* text) {
  return RaisingExport(0, [&] {
    // Parsed before the target is touched, so a refused text does not leave `other` appended
    // alone. With a/b as the path and c as the other, the text "d" gives a/b/c/d, while "/d" gives
    // just /d.
    std::unique_ptr<T_Path> parsed = ParsedText(text);
    T_Path& target = RecordOf(path);
    if (other != nullptr) target.AppendPath(RecordOf(other));
    target.AppendPath(*parsed);
    return 1;
  });
}

int Veltra_AddPath_ppii(Veltra_Path path, Veltra_Path other, int index, int count) {
  return RaisingExport(0, [&] {
    int32_t first = index, length = count;
    // A missing other or a refused range counts as success with nothing appended, whereas the
    // write and insert exports raise for the same input.
    if (other == nullptr || !RecordOf(other).NormaliseRange(first, length)) return 1;
    RecordOf(path).AppendRange(RecordOf(other), first, length);
    return 1;
  });
}

int Veltra_SubPath_pi(Veltra_Path path, int n) {
  if (n == 0) return 1;  // leaves the last error as it was
  bool too_long = false;
  const int result = RaisingExport(0, [&] {
    T_Path& target = RecordOf(path);
    // Widened before negating, because the lowest int has no positive counterpart in 32 bits. It
    // becomes 2147483648 and is refused as longer than any path.
    const int64_t drop = n > 0 ? int64_t{n} : -int64_t{n};
    if (drop > target.Count()) {
      too_long = true;
      return 0;
    }
    const int32_t count = static_cast<int32_t>(drop);
    // A positive n drops parts from the end, a negative one from the front: of five parts, 2
    // removes from index 3 on and -2 removes from index 0 on.
    target.RemoveParts(n > 0 ? target.Count() - count : 0, count);
    return 1;
  });
  // The flag carries the refusal out of the lambda, so this code is stored after the wrapper has
  // finished. The path is unchanged in this case.
  if (too_long) SetLastPublicError(kPublicSubPathTooLong);
  return result;
}

int Veltra_NumOf_p(Veltra_Path path) {
  return ClearingExport(0, [&] { return RecordOf(path).Count(); });
}

int Veltra_IsEqual_pp(Veltra_Path a, Veltra_Path b) {
  return ClearingExport(0, [&] { return RecordOf(a).IsEqual(RecordOf(b)) ? 1 : 0; });
}

int Veltra_ReadNameSize_pii(Veltra_Path path, int index, int* size) {
  return Veltra_ReadNameSize_piii(path, index, 1, size);
}

int Veltra_ReadNameSize_piii(Veltra_Path path, int index, int count, int* size) {
  return RaisingExport(0, [&] {
    RequireMemory(size, 1);
    int32_t value = 0;
    if (!RecordOf(path).RangeTextSize(index, count, &value)) ThrowDatabaseError(kErrNameIndex);
    *size = value;
    return 1;
  }, [&] {
    // On failure the size reads 0. The null test is needed because a missing size cell can itself
    // be the failure.
    if (size != nullptr) *size = 0;
  });
}

int Veltra_ReadName_pisi(Veltra_Path path, int index, char* buffer, int size) {
  return Veltra_ReadName_piisi(path, index, 1, buffer, size);
}

int Veltra_ReadName_piisi(Veltra_Path path, int index, int count, char* buffer, int size) {
  return RaisingExport(0, [&] {
    RequireMemory(buffer, size);
    // A buffer that is too small and a refused range raise the same code here; the size export
    // reports a refused range with kErrNameIndex instead.
    if (!RecordOf(path).RangeText(index, count, buffer, size)) ThrowDatabaseError(kErrGeneral);
    return 1;
  });
}

int Veltra_WriteName_pis(Veltra_Path path, int index, const char* text) {
  return EditAtExport(path, index, [&](T_Path& target, int32_t at) {
    // The text is parsed before WriteParts runs, so a refused text changes nothing. Writing "x/y"
    // at 1 into a/b gives a/x/y: b is overwritten and the path grows by one.
    WriteAll(target, at, TextParts(text));
  });
}

int Veltra_WriteName_pipii(Veltra_Path path, int index, Veltra_Path other, int other_index,
                           int other_count) {
  return EditAtExport(path, index, [&](T_Path& target, int32_t at) {
    WriteAll(target, at, RangeOf(other, other_index, other_count));
  });
}

int Veltra_InsertName_pis(Veltra_Path path, int index, const char* text) {
  return EditAtExport(path, index, [&](T_Path& target, int32_t at) {
    // Later parts move back instead of being overwritten: "x/y" inserted at 1 into a/b gives
    // a/x/y/b. A leading "/" in the text does not empty the path here.
    InsertAll(target, at, TextParts(text));
  });
}

int Veltra_InsertName_pipii(Veltra_Path path, int index, Veltra_Path other, int other_index,
                            int other_count) {
  return EditAtExport(path, index, [&](T_Path& target, int32_t at) {
    // A path can be inserted into itself, since the range is collected first: parts 1 and 2 of
    // a/b/c inserted at 0 give b/c/a/b/c.
    InsertAll(target, at, RangeOf(other, other_index, other_count));
  });
}

int Veltra_RemoveName_pii(Veltra_Path path, int index, int count) {
  return RaisingExport(0, [&] {
    T_Path& target = RecordOf(path);
    int32_t first = index, length = count;
    if (!target.NormaliseRange(first, length)) ThrowDatabaseError(kErrGeneral);
    // For a/b/c/d, index 1 and count -2 end at 4 - 2 + 1 = 3, so b and c go and a/d remains.
    target.RemoveParts(first, length);
    return 1;
  });
}
