// Path parts that are expressions: alternatives separated by "|" and
// variables written as "$name" or "${name}", whose values come from the
// children of the tree's "env" node (or of the top of the tree when it has
// none).
//
// An alternative is taken only when the rest of the path resolves with it.
// A variable's value is text and may hold several levels ("a/b"), an
// absolute path ("/r"), alternatives, or further references, which later
// passes expand. Every way an expression can fail to name a node is
// recorded as "not found": a missing variable, a variable that refers back
// to itself (the passes are bounded), and a failure inside the resolution of
// the expanded text.
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/path.h"
#include "core/path_walker.h"
#include "core/root.h"
#include "values/value_request.h"

namespace database {
namespace {

// A value that still holds references after this many passes refers back to
// itself, directly or through other variables; one that grows past the
// length doubles on every pass.
constexpr int kMaxExpansionPasses = 16;
constexpr size_t kMaxExpansionLength = 64 * 1024;

bool InParentMode(const PathWalker& walker) {
  return walker.PartsToWalk() != walker.Parts().Count();
}

T_NameRegistry* RegistryOf(const PathWalker& walker) {
  return walker.Root() != nullptr ? &walker.Root()->Names() : nullptr;
}

void ExpandPathVariables(PathWalker& walker, const std::string& text);

// ---------------------------------------------------------------------------
// Alternatives

// Runs the rest of the walk with `piece` in place of the current part, from
// a copy of the walker's current position. Answers the position reached,
// or null when anything on the way failed; `consumed` tells how far it
// walked.
PositionHolder TryAlternative(PathWalker& walker, const std::string& piece, int32_t& consumed) {
  PositionHolder start = walker.Current()->Clone();
  PathWalker sub(walker.Root(), start.get(), InParentMode(walker), false);
  try {
    sub.Prepare(const_cast<T_Path*>(&walker.Parts()), nullptr, walker.Consumed());
    if (piece.find('$') != std::string::npos) {
      ExpandPathVariables(sub, piece);
    } else {
      AtomRef name(NewFreeAtom(piece.c_str(), piece.size()));
      if (sub.OwnCurrent().Find(*name)) {
        sub.PassPart();
      } else {
        sub.Fail(kErrNotFound);
      }
    }
    if (!sub.Done()) sub.RunSteps();
    PositionHolder reached = sub.Finish();
    consumed = sub.Consumed();
    return reached;
  } catch (...) {
    return nullptr;
  }
}

void ResolveAlternatives(PathWalker& walker, const std::string& text) {
  size_t begin = 0;
  for (;;) {
    const size_t bar = text.find('|', begin);
    const bool last = bar == std::string::npos;
    const std::string piece = text.substr(begin, last ? std::string::npos : bar - begin);
    // Empty pieces before a "|" are skipped; the one after the last "|" is
    // a name like any other.
    if (!piece.empty() || last) {
      int32_t consumed = 0;
      PositionHolder reached = TryAlternative(walker, piece, consumed);
      if (reached != nullptr) {
        walker.Arrive(std::move(reached), consumed);
        return;
      }
    }
    if (last) break;
    begin = bar + 1;
  }
  walker.Fail(kErrNotFound);
}

// ---------------------------------------------------------------------------
// Variables

struct VariableReference {
  std::string name;
  bool braced = false;
  size_t next = 0;  // where the scan goes on
};

// Appends the character at `at` to the name, or, for a "\", the "\" and the
// character it makes ordinary; answers the index after them.
size_t TakeNameCharacter(const std::string& text, size_t at, std::string& name) {
  name += text[at];
  if (text[at] == '\\' && at + 1 < text.size()) {
    name += text[at + 1];
    return at + 2;
  }
  return at + 1;
}

// The name of the reference whose "$" stands right before `at`.
VariableReference ScanVariableName(const std::string& text, size_t at) {
  VariableReference reference;
  size_t i = at;
  if (i < text.size() && text[i] == '{') {
    reference.braced = true;
    int level = 1;
    ++i;
    while (i < text.size()) {
      if (text[i] == '{') {
        ++level;
      } else if (text[i] == '}' && --level == 0) {
        ++i;
        break;
      }
      i = TakeNameCharacter(text, i, reference.name);
    }
  } else if (i < text.size()) {
    // The first character belongs to the name whatever it is, so "$$w"
    // leaves the reference "$w" for the next pass.
    i = TakeNameCharacter(text, i, reference.name);
    while (i < text.size() && text[i] != '$') i = TakeNameCharacter(text, i, reference.name);
  }
  reference.next = i;
  return reference;
}

// The variables: the children of the top's "env" node, or of the top itself
// when it has none. Null (with the error recorded) when "env" cannot be
// entered.
PositionHolder FindVariables(PathWalker& walker) {
  PositionHolder top = walker.Current()->Clone();
  while (top->HasParent()) top = top->ParentPosition();
  AtomRef env(NewFreeAtom("env"));
  if (!top->Find(*env)) return top;
  PositionHolder variables = top->Enter();
  if (variables == nullptr) walker.Fail(kErrNotFound);
  return variables;
}

// The value of the named variable as text; false when there is no such
// variable or its value cannot be read as text.
bool ReadVariable(const T_Position& variables, const std::string& name, std::string& value) {
  PositionHolder at = variables.Clone();
  AtomRef atom(NewFreeAtom(name.c_str(), name.size()));
  if (!at->Find(*atom)) return false;
  try {
    T_String text = ReadValueAsString(*at);
    value = text.c_str();
    string_free(text);
    return true;
  } catch (const error_type&) {
    return false;
  }
}

// One pass over the text; false (with the error recorded) when a reference
// names no variable.
bool ExpandOnePass(PathWalker& walker, const T_Position& variables, const std::string& text,
                   std::string& output) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$') {
      output += text[i++];
      continue;
    }
    VariableReference reference = ScanVariableName(text, i + 1);
    i = reference.next;
    if (reference.name.empty()) {
      // "${}" stands for nothing; a "$" that ends the text names nothing.
      if (reference.braced) continue;
      walker.Fail(kErrNotFound);
      return false;
    }
    if (reference.name.find('$') != std::string::npos) {
      output += reference.name;
      continue;
    }
    std::string value;
    if (!ReadVariable(variables, reference.name, value)) {
      walker.Fail(kErrNotFound);
      return false;
    }
    output += value;
    if (output.size() > kMaxExpansionLength) {
      walker.Fail(kErrNotFound);
      return false;
    }
  }
  return true;
}

// Resolves the expanded text followed by the parts after the current one,
// from the current position, to the end of the walk.
void ResolveExpanded(PathWalker& walker, const std::string& expanded) {
  T_Path path;
  if (!path.Parse(expanded.c_str(), RegistryOf(walker))) {
    walker.Fail(kErrNotFound);
    return;
  }
  for (int32_t i = walker.Consumed() + 1; i < walker.PartsToWalk(); ++i) {
    T_NameAtom* part = &walker.Parts().Part(i);
    path.InsertParts(path.Count(), &part, 1);
  }
  PositionHolder start = walker.Current()->Clone();
  PathWalker sub(walker.Root(), start.get(), false, false);
  PositionHolder reached;
  try {
    reached = sub.Walk(&path, nullptr);
  } catch (const error_type& error) {
    walker.Fail(error.code != 0 ? error.code : kErrNotFound);
    return;
  }
  if (reached == nullptr) {
    walker.Fail(sub.Error() != 0 ? sub.Error() : kErrNotFound);
    return;
  }
  walker.Arrive(std::move(reached), walker.PartsToWalk());
}

void ExpandPathVariables(PathWalker& walker, const std::string& text) {
  PositionHolder variables = FindVariables(walker);
  if (variables == nullptr) return;
  std::string input = text;
  for (int pass = 0; input.find('$') != std::string::npos; ++pass) {
    if (pass == kMaxExpansionPasses) {
      walker.Fail(kErrNotFound);
      return;
    }
    std::string output;
    if (!ExpandOnePass(walker, *variables, input, output)) return;
    input = std::move(output);
  }
  if (input.empty()) {
    // Nothing left: the part stands for the current node.
    walker.OwnCurrent();
    walker.PassPart();
    return;
  }
  ResolveExpanded(walker, input);
}

}  // namespace

void MatchExpressionPart(PathWalker& walker) {
  const T_NameAtom& part = walker.Parts().Part(walker.Consumed());
  const std::string text(part.Text(), part.Length());
  walker.OwnCurrent();
  if (text.find('|') != std::string::npos) {
    ResolveAlternatives(walker, text);
  } else {
    ExpandPathVariables(walker, text);
  }
}

}  // namespace database
