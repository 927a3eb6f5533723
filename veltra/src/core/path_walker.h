// One resolution: the walk of a path from a start position, part by part.
//
// The walk alternates between entering the node reached and selecting the
// next part inside it. A leading "/" climbs to the top first, ".." steps out
// of the current container, and parts holding "|" or "$" are path
// expressions. Positions drive the walk: each step is the current position's
// ResolveStep, which for containers is Step() below.
#ifndef VELTRA_SRC_CORE_PATH_WALKER_H_
#define VELTRA_SRC_CORE_PATH_WALKER_H_

#include <cstdint>

#include "core/path.h"
#include "core/position.h"

namespace database {

class T_Root;

class PathWalker {
 public:
  // root: binds the atoms of parsed texts (null in a link's own walk).
  // raise: failures are raised at the end of the walk instead of recorded.
  // link_mode: a link's walk, whose first step moves to the parent of the
  // start.
  PathWalker(T_Root* root, T_Position* start, bool parent_mode, bool raise,
             bool link_mode = false);
  PathWalker(const PathWalker&) = delete;
  PathWalker& operator=(const PathWalker&) = delete;

  // Walks `path` (may be null) followed by `text` (may be null) from the
  // start. Answers the position reached (the caller owns it), or null with
  // Error() set when the failure was only recorded.
  PositionHolder Walk(T_Path* path, const char* text);

  // The same in pieces, for callers that repair a failed step and go on:
  // Prepare answers false when there is nothing to walk (a walk that goes on
  // another's passes the parts that one consumed); RunSteps walks until done
  // or failed; Finish raises or answers as Walk does.
  bool Prepare(T_Path* path, const char* text, int32_t first_part = 0);
  void RunSteps();
  bool Done() const { return error_ != 0 || consumed_ >= parts_to_walk_; }
  PositionHolder Finish();

  // One step; true when the walk is done.
  bool Step();

  // State that steps and path expressions read and move.
  T_Root* Root() const { return root_; }
  T_Position* Start() const { return start_; }
  const T_Path& Parts() const { return *path_; }
  int32_t Consumed() const { return consumed_; }
  int32_t PartsToWalk() const { return parts_to_walk_; }
  InternalError Error() const { return error_; }
  // The position reached so far, or the start while no step has moved.
  T_Position* Current() const { return current_ ? current_.get() : start_; }
  // The position reached so far as one of the walker's own (a clone of the
  // start before the first move).
  T_Position& OwnCurrent();

  // What the steps of positions and path expressions report.
  // The walk stands on `position` with `consumed` parts behind it.
  void Arrive(PositionHolder position, int32_t consumed) {
    current_ = std::move(position);
    consumed_ = consumed;
  }
  // The current part was matched where the walk stands.
  void PassPart() { ++consumed_; }
  // The walk failed with `code`.
  void Fail(InternalError code) { error_ = code; }
  // The part that was not found has been made where the walk stands: the
  // failure is gone and the walk goes on past it.
  void PassMadePart() {
    error_ = kErrNone;
    ++consumed_;
  }

 private:
  friend PositionHolder Resolve(int32_t* error, T_Position* start, T_Path* path,
                                const char* text, bool parent_mode);

  bool ConsumeOne() { return ++consumed_ >= parts_to_walk_; }
  // The position the caller made as the start, kept as the result when no
  // step moves (the walker owns it).
  void SetFallback(PositionHolder fallback) { fallback_ = std::move(fallback); }

  T_Root* root_;
  T_Position* start_;
  const T_Path* path_ = nullptr;
  int32_t consumed_ = 0;
  bool parent_mode_;
  bool link_mode_ = false;
  bool raise_;
  T_Path combined_;
  int32_t parts_to_walk_ = 0;
  InternalError error_ = kErrNone;
  PositionHolder fallback_;
  PositionHolder current_;
};

// Matches a path part holding "|" or "$" among the current container's
// children (alternatives and variables). On success the walker's current
// position stands on the node found and Consumed() tells how far the
// expression walked; on failure Error() is set (4 when nothing resolves).
// Defined with the path expressions (path_expressions.cc).
void MatchExpressionPart(PathWalker& walker);

// Resolution of (start, path object, text): see PathWalker. With an error
// cell failures of the walk are stored there and null is answered; without
// one they are raised. A start of null starts at the root node. A part of a
// text longer than 127 bytes fails the resolution as not found.
PositionHolder Resolve(int32_t* error, T_Position* start, T_Path* path, const char* text,
                       bool parent_mode);

// Resolve (raising), then the child selection: mode 1 the child at index,
// mode -1 the child at index counted from the last (both after entering the
// node reached), mode 0 with index 0 and any other mode the resolved
// position itself; mode 0 with another index the sibling that many places
// from the resolved child. Null when the selected child does not exist.
PositionHolder ResolveAt(int32_t* error, T_Position* start, T_Path* path, const char* text,
                         int32_t index, int32_t mode);

}  // namespace database

#endif  // VELTRA_SRC_CORE_PATH_WALKER_H_
