// Matching the words of the line against the template items.
#include <cstdlib>
#include <cstring>

#include "args_internal.h"
#include "base/string.h"

const char kArgsTaskMarker[] = "***TASK***";

namespace {

bool StartsWithDigit(const char* text) { return *text >= '0' && *text <= '9'; }

bool OpensGroup(char c) { return c == '{' || c == '[' || c == '(' || c == '"'; }

// State of one ParseArgsTemplate run.
class Matcher {
 public:
  explicit Matcher(T_ArgsResult* args) : args_(args), slots_(args->results) {}

  bool Run();  // true on failure

 private:
  bool Prepare();
  void MatchLine();
  // Handles one word that no keyword claimed and no positional item took.
  // Answers false when the loop ends.
  bool Unclaimed(const char* word_start);
  void Assign(T_ArgItem* item, bool keyword, bool equals);
  bool SetSwitchByValue(T_ArgItem* item);
  // A copy of `value` as the next text of the /M list; false (and the parse
  // failed) when the list is full or memory is out.
  bool AddToList(const char* value);
  T_ArgItem* PositionalTaker();
  // Only blanks, tabs and commas are left of the line.
  bool AtLineEnd() const;
  T_ArgItem* FirstGroupTaker() const;
  char* Copy(const char* value);

  T_ArgsResult* args_;
  int64_t* slots_;
  T_ArgItem* final_ = nullptr;
  T_ArgItem* multiple_ = nullptr;
  const char** list_ = nullptr;  // the /M texts (after the marker)
  size_t list_count_ = 0;
  char* word_ = nullptr;
  const char* line_ = nullptr;
  T_ArgItem* cursor_ = nullptr;
  bool failed_ = false;
  bool done_ = false;
};

char* Matcher::Copy(const char* value) {
  char* copy = ArgsCopyValue(args_, value, strlen(value));
  if (copy == nullptr) failed_ = done_ = true;
  return copy;
}

bool Matcher::AddToList(const char* value) {
  // The list holds the marker, 255 texts and its terminating null; a 256th
  // text has no room and fails the parse rather than overrunning it.
  if (list_count_ >= kArgsMaxListTexts) {
    failed_ = done_ = true;
    return false;
  }
  char* copy = Copy(value);
  if (copy == nullptr) return false;
  list_[list_count_++] = copy;
  return true;
}

bool Matcher::Prepare() {
  for (T_ArgItem* item = ArgsFirstItem(args_); item; item = ArgsNextItem(args_, item)) {
    if (item->flags & kArgFinal) final_ = item;
    if (item->flags & kArgMultiple) multiple_ = item;
  }
  if (multiple_) {
    auto** list = static_cast<const char**>(
        PoolAllocMem(args_->pool, kArgsListSize * sizeof(char*), kMemClear));
    if (list == nullptr) return false;
    list[0] = kArgsTaskMarker;
    list_ = list + 1;
    slots_[multiple_->slot] = reinterpret_cast<intptr_t>(list_);
  }
  for (T_ArgItem* item = ArgsFirstItem(args_); item; item = ArgsNextItem(args_, item)) {
    if (!(item->flags & kArgNumber) || slots_[item->slot] == 0) continue;
    auto* cell = static_cast<int64_t*>(PoolAllocMem(args_->pool, sizeof(int64_t), 0));
    if (cell == nullptr) return false;
    *cell = slots_[item->slot];
    slots_[item->slot] = reinterpret_cast<intptr_t>(cell);
  }
  args_->slots_ready = true;
  word_ = static_cast<char*>(PoolAllocMem(args_->pool, kArgsWordSize, 0));
  return word_ != nullptr;
}

bool Matcher::AtLineEnd() const {
  const char* p = line_;
  while (ArgsIsBlank(*p) || *p == ',') ++p;
  return *p == '\0';
}

T_ArgItem* Matcher::FirstGroupTaker() const {
  for (T_ArgItem* item = ArgsFirstItem(args_); item; item = ArgsNextItem(args_, item)) {
    if (!(item->flags & kArgGroup) || (item->flags & kArgKeyword)) continue;
    if (!(item->flags & kArgUsed) || (item->flags & kArgMultiple)) return item;
  }
  return nullptr;
}

T_ArgItem* Matcher::PositionalTaker() {
  constexpr uint16_t kNotPositional =
      kArgSwitch | kArgKeyword | kArgToggle | kArgFinal | kArgMultiple | kArgUsed;
  T_ArgItem* item = cursor_ ? ArgsNextItem(args_, cursor_) : ArgsFirstItem(args_);
  for (; item; item = ArgsNextItem(args_, item)) {
    if (item->flags & kNotPositional) continue;
    if ((item->flags & kArgNumber) && !StartsWithDigit(word_)) continue;
    break;
  }
  cursor_ = item;
  return item;
}

bool Matcher::Unclaimed(const char* word_start) {
  if (final_) {
    char* rest = Copy(word_start);
    if (rest == nullptr) return false;
    slots_[final_->slot] = reinterpret_cast<intptr_t>(rest);
    final_->flags |= kArgUsed;
    if (final_->flags & kArgKeyword) {
      ArgsError(args_, "ArgsErr: /F/K without args, Template=%s String=|%s|\n", final_->name,
                rest);
      ArgsNoteFailure(ArgsFailureKind::kUnknownWord, word_);
      failed_ = true;
    }
    return false;
  }
  if (multiple_) {
    if (!AddToList(word_)) return false;
    multiple_->flags |= kArgUsed;
    if (multiple_->flags & kArgKeyword) {
      ArgsError(args_, "ArgsErr: /M/K without args, Template=%s String=|%s|\n",
                multiple_->name, word_);
      ArgsNoteFailure(ArgsFailureKind::kUnknownWord, word_);
      failed_ = true;
    }
    return true;
  }
  ArgsError(args_, "ArgsErr: Unknown |%s|\n", word_);
  ArgsNoteFailure(ArgsFailureKind::kUnknownWord, word_);
  failed_ = true;
  return true;
}

bool Matcher::SetSwitchByValue(T_ArgItem* item) {
  bool quoted, equals;
  line_ = ArgsReadWord(line_, word_, &quoted, &equals);
  int64_t& slot = slots_[item->slot];
  if (IDL_StrCmpNoCase(word_, "ON") == 0) {
    slot = 1;
  } else if (IDL_StrCmpNoCase(word_, "OFF") == 0) {
    slot = 0;
  } else if (IDL_StrCmpNoCase(word_, "TOGGLE") == 0) {
    slot = slot == 0 ? 1 : 0;
  } else if (StartsWithDigit(word_)) {
    slot = word_[0] == '1' ? 1 : 0;
  } else {
    ArgsNoteFailure(ArgsFailureKind::kBadValue, item->name);
    failed_ = true;
    return false;
  }
  return true;
}

void Matcher::Assign(T_ArgItem* item, bool keyword, bool equals) {
  if (keyword) {
    if (item->flags & (kArgSwitch | kArgToggle)) {
      if (equals) {
        if (SetSwitchByValue(item)) item->flags |= kArgUsed;
        return;
      }
    } else if (!(item->flags & kArgNumber) && AtLineEnd()) {
      // Nothing behind the keyword: an empty value here would be taken for
      // one the caller meant, and stand in for what it forgot.
      ArgsError(args_, "ArgsErr: /K without args, Template=%s\n", item->name);
      ArgsNoteFailure(ArgsFailureKind::kMissingValue, item->name);
      failed_ = true;
      return;
    } else if (item->flags & kArgGroup) {
      while (ArgsIsBlank(*line_)) ++line_;
      line_ = ArgsReadGroup(line_, word_);
    } else {
      bool quoted, value_equals;
      line_ = ArgsReadWord(line_, word_, &quoted, &value_equals);
    }
  }

  // The /M item collects texts; its target is the next element of its list.
  if (item == multiple_) {
    if (AddToList(word_)) item->flags |= kArgUsed;
    return;
  }
  intptr_t value;
  if (item->flags & kArgNumber) {
    if (word_[0] == 0) {
      ArgsError(args_, "ArgsErr: /N without args, Template=%s\n", item->name);
      ArgsNoteFailure(ArgsFailureKind::kMissingValue, item->name);
      failed_ = true;
      return;
    }
    auto* cell = static_cast<int64_t*>(PoolAllocMem(args_->pool, sizeof(int64_t), 0));
    if (cell == nullptr) {
      failed_ = done_ = true;
      return;
    }
    // The number is read as the run time's 32-bit long, then widened.
    *cell = static_cast<int32_t>(strtol(word_, nullptr, 0));
    value = reinterpret_cast<intptr_t>(cell);
  } else if (item->flags & kArgSwitch) {
    value = 1;
  } else if (item->flags & kArgToggle) {
    value = slots_[item->slot] == 0 ? 1 : 0;
  } else {
    char* copy = Copy(word_);
    if (copy == nullptr) return;
    value = reinterpret_cast<intptr_t>(copy);
  }
  slots_[item->slot] = value;
  item->flags |= kArgUsed;
}

void Matcher::MatchLine() {
  T_ArgItem* first_item = ArgsFirstItem(args_);
  line_ = args_->line;
  while (*line_ && !done_) {
    const char* word_start = line_;
    while (ArgsIsBlank(*line_)) ++line_;

    bool quoted = false;
    bool equals = false;
    bool is_value = false;
    const char opening = *line_;
    if (OpensGroup(opening)) {
      line_ = ArgsReadGroup(line_, word_);
      if (word_[0] == 0) break;
      if (multiple_ && FirstGroupTaker() == multiple_) {
        if (AddToList(word_)) multiple_->flags |= kArgUsed;
        continue;
      }
      // A bracketed group is a value; a quoted one is looked up like a quoted
      // word, which may name the first item.
      quoted = opening == '"';
      is_value = !quoted;
    } else {
      line_ = ArgsReadWord(line_, word_, &quoted, &equals);
      if (word_[0] == 0 && !quoted) break;
    }

    T_ArgItem* item = nullptr;
    bool keyword = false;
    if (!is_value) {
      item = ArgsFindKeyword(args_, word_);
      // A quoted word is a value, except that it may name the first item.
      if (item && quoted && item != first_item) item = nullptr;
      keyword = item != nullptr;
    }
    if (keyword && !equals) {
      // A keyword read as a quoted group has its "=" still ahead of it.
      const char* after = line_;
      while (ArgsIsBlank(*after)) ++after;
      if (*after == '=') {
        equals = true;
        line_ = after + 1;
      }
    }
    if (item == nullptr) item = PositionalTaker();
    if (item == nullptr) {
      if (!Unclaimed(word_start)) break;
      continue;
    }

    if (keyword && item == final_) {
      const char* rest = line_;
      while (ArgsIsBlank(*rest)) ++rest;
      char* copy = Copy(rest);
      if (copy == nullptr) break;
      slots_[item->slot] = reinterpret_cast<intptr_t>(copy);
      item->flags |= kArgUsed;
      break;
    }
    Assign(item, keyword, equals);
  }
}

bool Matcher::Run() {
  if (!Prepare()) return true;
  MatchLine();
  PoolFreeMem(args_->pool, word_);
  if (failed_) return true;
  for (T_ArgItem* item = ArgsFirstItem(args_); item; item = ArgsNextItem(args_, item)) {
    if ((item->flags & kArgAlways) && !(item->flags & kArgUsed)) {
      ArgsError(args_, "ArgsErr: /A unused, Template=%s\n", item->name);
      ArgsNoteFailure(ArgsFailureKind::kMissingKeyword, item->name);
      failed_ = true;
    }
  }
  return failed_;
}

}  // namespace

char* ArgsCopyValue(T_ArgsResult* args, const char* value, size_t length) {
  auto* copy = static_cast<char*>(PoolAllocMem(args->pool, length + 5, kMemClear));
  if (copy != nullptr) memcpy(copy, value, length);
  return copy;
}

bool ParseArgsTemplate(T_ArgsResult* args) {
  Matcher matcher(args);
  return matcher.Run();
}
