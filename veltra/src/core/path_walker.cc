/*
 * Turns a start position, a path and a text into the position they lead to. Prepare joins path and
 * text into one list of parts, RunSteps repeats steps until one reports the end, and Finish hands
 * over the result or the failure. A step may move the walk without consuming a part, and the next
 * step then looks at the same part from the new place. Resolve wraps one such walk, and ResolveAt
 * adds the choice of a child or sibling.
 */
#include "core/path_walker.h"

#include <cstring>

#include "core/errors.h"
#include "core/resolution_budget.h"
#include "core/root.h"

namespace database {
namespace {

bool IsParentPart(const T_NameAtom& part) {
  return part.Length() == 2 && std::memcmp(part.Text(), "..", 2) == 0;
}

}  // namespace

PathWalker::PathWalker(T_Root* root, T_Position* start, bool parent_mode, bool raise,
                       bool link_mode)
    : root_(root),
      start_(start),
      parent_mode_(parent_mode),
      link_mode_(link_mode),
      raise_(raise) {}

T_Position& PathWalker::OwnCurrent() {
  // Find moves the position it is called on, so the caller's start is cloned first.
  if (!current_) current_ = start_->Clone();
  return *current_;
}

PositionHolder PathWalker::Walk(T_Path* path, const char* text) {
  if (Prepare(path, text)) RunSteps();
  return Finish();
}

bool PathWalker::Prepare(T_Path* path, const char* text, int32_t first_part) {
  consumed_ = first_part;
  T_NameRegistry* registry = root_ != nullptr ? &root_->Names() : nullptr;
  if (path != nullptr && registry != nullptr) path->Bind(*registry);
  if (text != nullptr && text[0] != 0) {
    // Text is appended to a copy, so the caller's path does not grow.
    if (path != nullptr) combined_ = *path;
    if (!combined_.Parse(text, registry)) {
      // A part too long to be any child's name.
      error_ = kErrNotFound;
      return false;
    }
    path_ = &combined_;
  } else if (path != nullptr) {
    path_ = path;
  }
  if (path_ == nullptr) {
    // No path at all: an empty text names the parent of the start.
    if (!parent_mode_) current_ = start_->ParentPosition();
    return false;
  }
  // Parent mode leaves the last part unwalked: a/b/c ends on b. An empty path gives -1, which the
  // comparison below treats as nothing to walk.
  parts_to_walk_ = path_->Count() - (parent_mode_ ? 1 : 0);
  return consumed_ < parts_to_walk_;
}

void PathWalker::RunSteps() {
  ResolutionScope scope;
  while (!Current()->ResolveStep(*this)) {
  }
}

PositionHolder PathWalker::Finish() {
  if (error_ != 0) {
    if (raise_) ThrowDatabaseError(error_);
    return nullptr;
  }
  if (current_) return std::move(current_);
  // The fallback is a start the walker owns, so it can be handed over without a clone.
  if (fallback_) return std::move(fallback_);
  return start_->Clone();
}

bool PathWalker::Step() {
  const T_NameAtom& part = path_->Part(consumed_);
  if (consumed_ == 0 && part.Text()[0] == '/') {
    PositionHolder top = start_->Clone();
    while (top->HasParent()) top = top->ParentPosition();
    current_ = std::move(top);
    link_mode_ = false;
    return ConsumeOne();
  }
  if (link_mode_) {
    link_mode_ = false;
    current_ = start_->ParentPosition();
    // The part is not consumed; the next step resolves it from the parent.
    return false;
  }
  // Tested before entering, so ".." after b leaves the container b stands in instead of going into
  // b first.
  if (IsParentPart(part)) {
    current_ = Current()->ParentPosition();
    return ConsumeOne();
  }
  if (Current()->AtChild()) {
    PositionHolder inside = Current()->Enter();
    if (!inside) {
      error_ = kErrCannotEnter;
      return true;
    }
    current_ = std::move(inside);
    // Entering consumes nothing. Thus a/b takes three steps: find a, enter a, find b; the walk
    // ends on b, not inside it.
    return false;
  }
  if (ExpressionFlags(part.Text()) != 0) {
    MatchExpressionPart(*this);
    // An expression may walk several parts, so the end is judged afresh.
    return error_ != 0 || consumed_ >= parts_to_walk_;
  }
  if (!OwnCurrent().Find(const_cast<T_NameAtom&>(part))) {
    // The consumed count still points at the missing part, which lets a caller make it and go on
    // with PassMadePart.
    error_ = kErrNotFound;
    return true;
  }
  return ConsumeOne();
}

PositionHolder Resolve(int32_t* error, T_Position* start, T_Path* path, const char* text,
                       bool parent_mode) {
  PositionHolder root_position;
  if (start == nullptr) {
    root_position = Root()->RootNode()->OpenPosition(nullptr);
    if (path == nullptr && text == nullptr) return root_position;
    start = root_position.get();
  } else if (path == nullptr && text == nullptr) {
    return start->Clone();
  }
  PathWalker walker(Root(), start, parent_mode, error == nullptr);
  // Moving the holder leaves the position object in place, so the walker's start pointer stays
  // valid.
  if (root_position) walker.SetFallback(std::move(root_position));
  PositionHolder reached = walker.Walk(path, text);
  if (error != nullptr) *error = walker.Error();
  return reached;
}

PositionHolder ResolveAt(int32_t* error, T_Position* start, T_Path* path, const char* text,
                         int32_t index, int32_t mode) {
  ResolutionScope scope;
  PositionHolder position = Resolve(error, start, path, text, false);
  if (!position) return nullptr;
  if (mode == 1 || mode == -1) {
    while (position->AtChild()) {
      PositionHolder inside = position->Enter();
      if (!inside) ThrowDatabaseError(kErrCannotEnter);
      position = std::move(inside);
    }
    // With five children, mode -1 maps index 0 to 4 and index 5 to -1. The 64-bit value lets the
    // negative case be refused before the unsigned cast.
    const int64_t at = mode == 1 ? int64_t{index} : int64_t{position->ChildCount()} - index - 1;
    if (at < 0 || !position->GoToIndex(static_cast<uint32_t>(at))) return nullptr;
    return position;
  }
  if (mode == 0 && index != 0) {
    if (!position->AtChild()) return nullptr;
    const int64_t at = int64_t{static_cast<int32_t>(position->CurrentIndex())} + index;
    if (at < 0 || !position->GoToIndex(static_cast<uint32_t>(at))) return nullptr;
  }
  return position;
}

}  // namespace database
