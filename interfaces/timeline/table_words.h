// The words of the composer's and the timeline's function tables (what
// their Library_Base_y hands out, in 8-byte words) that a project tree is
// built with. Each word is a plain C function; the comment gives what it
// takes and answers.
#ifndef TIMELINE_TABLE_WORDS_H_
#define TIMELINE_TABLE_WORDS_H_

namespace timeline_ns {

enum ForeignWord : int {
  kWordMakeNode = 8,         // (iterator, path, name) -> int32
  kWordFreeHandle = 24,      // (handle)
  kWordAllocHandle = 25,     // (iterator, path, name) -> handle or null
  kWordInitGlyph = 29,       // composer: (handle) -> int32
  kWordInitTimeline = 33,    // timeline: (handle, 0) -> int32
  kWordTimelineObject = 84,  // timeline: (handle) -> interface_kcom_ns::IDC_Unknown*
};

}  // namespace timeline_ns

#endif  // TIMELINE_TABLE_WORDS_H_
