// The parameter vocabulary of the panels: 25 named effect parameters, 5
// groups, 20 presets from which gadgets are made, 20 titles stored as "#"
// and an English key and shown in the user's language.
#ifndef SPFGUI_SRC_VOCABULARY_H_
#define SPFGUI_SRC_VOCABULARY_H_

#include <cstdint>
#include <string>

#include "veltra/veltra.h"

namespace spfgui_ns {

constexpr int kParameterCount = 25;
constexpr int kGroupCount = 5;
constexpr int kPresetCount = 20;
constexpr int kTitleCount = 20;
// Stored titles are at most this long.
constexpr size_t kMaxStoredTitle = 255;

struct LevelDefault {
  int32_t kind;
  int32_t index;
};

struct PresetRow {
  int32_t number;
  const char* group;       // the group's name
  const char* parameters;  // comma-separated names, "" for none
  bool has_level;
  LevelDefault level;
};

// Copies the label of parameter `id` (1 to 25), cut to size - 1 and
// terminated; false for any other id.
bool ParameterLabel(int id, char* buffer, int32_t size);
// The id of the parameter named so (any letter case), -1 for none.
int ParameterIdByName(const char* name);
// The stored name of a parameter id; null outside 1 .. 25.
const char* ParameterName(int id);
// The member ids of a group, in the order the editor offers them; null
// (and *count 0) for an index that is no group.
const int* GroupMembers(int index, int* count);
int GroupIndexByName(const char* name);
// The preset's row, searched by number in table order; null for none.
const PresetRow* PresetDefaults(int32_t preset);

// The title in the user's language, or its key; "" outside 1 to 20.
std::string TitleText(int id);
// The preset's title; "wrong id" and false outside 0 to 19.
bool PresetName(int32_t preset, char* buffer, int32_t size);
// The preset's menu entry text ("/" marks a submenu); false outside 0 to 19.
bool PresetMenuText(int32_t preset, char* buffer, int32_t size);

// The title to show for a stored one: "#" and a key (any case) shows the
// title's text, anything else itself. A null title gives "" and false.
bool TranslateTitle(const char* stored, char* buffer, int32_t size);
// The title to store for one the user typed or chose: a title's exact text
// becomes "#" and its key; the result is at most 255 characters.
std::string StoreTitle(const char* title);

// The title kept in the "title" child of a component's node: read and
// shown in the user's language, or stored as StoreTitle makes it. False
// without a node (and for a read, without a buffer).
bool ReadNodeTitle(Veltra_Iterator node, char* buffer, int32_t size);
bool WriteNodeTitle(Veltra_Iterator node, const char* title);

// Copies the text cut to size - 1 characters and terminated (nothing for a
// size below 1).
void CopyCut(const char* text, char* buffer, int32_t size);

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_VOCABULARY_H_
