/*
 * Holds fixed tables for parameters, groups, presets and titles and answers lookups by id, name or
 * preset number. A preset row refers to its group and parameters by name, so those names lead back
 * through the name lookups to ids, while a parallel table leads from the preset number to its
 * title and menu text. Titles go both ways: storing turns a displayed text into "#" and a
 * language-independent key, reading turns that key into the current language's text. The tables
 * are constant, so pointers handed out stay valid while the module is loaded, and their row order
 * is part of the contract wherever an index serves as an id.
 */
#include "vocabulary.h"

#include <cstring>

#include "language_text.h"

namespace spfgui_ns {
namespace {

struct Parameter {
  const char* name;
  const char* label;
};

// Index = id; id 0 names no parameter.
const Parameter kParameters[kParameterCount + 1] = {
    {nullptr, nullptr},
    {"transXY", "Source translate"},
    {"rotz", "Z-Rotation"},
    {"adjustSize", "adjust size"},
    {"scaleXY", "Zoom"},
    {"soft", "Soft"},
    {"pow", "Pow"},
    {"wrapXY", "Wrap"},
    {"opacity", "Opacity"},
    {"loops", "Loops"},
    {"swap", "Swap"},
    {"iris0", "Iris"},
    {"refXY", "Reference"},
    {"wave", "Wave"},
    {"twirlRotZ", "Twirl Rotation"},
    {"fade", "Fader"},
    {"inverse", "Inverse"},
    {"flip", "Flip"},
    {"blur", "Blur"},
    {"coloradjust", "Color adjust"},
    {"filter", "Filter"},
    {"filter-params", "only Filter Parameter"},
    {"blur-params", "only Blur Parameter"},
    {"opacity-blend", "Opacity without blend"},
    {"mblur", "Motion Blur"},
    {"dyn", "Dynamic"},
};

// The position here is the group index and must match the row of kGroupMembers; reordering one
// table without the other gives groups the wrong members.
const char* const kGroupNames[kGroupCount] = {"transform-A", "schwellwert-A", "image-A", "overlay-A", "mixer-A"};

// Unused places in `ids` are zero, which names no parameter, so readers must stop at `count`. The
// second group fills all 12 places; a thirteenth member needs a larger array.
struct GroupMembersRow {
  int ids[12];
  int count;
};
// Groups may share members: 15 ("fade") stands in three rows and 24 ("mblur") in two, so a
// parameter id alone does not tell its group.
const GroupMembersRow kGroupMembers[kGroupCount] = {
    {{1, 2, 3, 4, 24, 25}, 6},
    {{5, 6, 7, 8, 23, 9, 10, 11, 12, 13, 14, 15}, 12},
    {{16, 17, 18, 22, 19, 20, 21}, 7},
    {{15}, 1},
    {{15, 24}, 2},
};

constexpr LevelDefault kNoLevel = {0, 0};

// In search order: 12 stands between 8 and 9.
const PresetRow kPresets[kPresetCount] = {
    {0, "image-A", "", false, kNoLevel},
    {1, "transform-A", "", false, kNoLevel},
    {2, "schwellwert-A", "soft", true, {5, 0}},
    {3, "overlay-A", "", true, {8, 0}},
    {4, "mixer-A", "", true, {5, 0}},
    {5, "image-A", "coloradjust", true, {1, 0}},
    {6, "image-A", "filter-params", true, {1, 0}},
    {7, "image-A", "blur-params", true, {1, 0}},
    {8, "schwellwert-A", "soft,opacity-blend,swap", true, {5, 0}},
    {12, "schwellwert-A", "loops", true, {5, 0}},
    {9, "transform-A", "transXY,adjustSize", true, {3, 0}},
    {10, "transform-A", "rotZ,adjustSize", true, {3, 0}},
    {11, "transform-A", "transXY,rotZ,adjustSize", true, {3, 0}},
    {13, "image-A", "coloradjust", true, {11, 0}},
    {14, "image-A", "filter-params", true, {11, 0}},
    {15, "image-A", "blur-params", true, {11, 0}},
    {16, "schwellwert-A", "twirlRotZ", true, {5, 0}},
    {17, "schwellwert-A", "refXY", true, {5, 0}},
    {18, "schwellwert-A", "wrapXY", true, {5, 0}},
    {19, "schwellwert-A", "refXY,wrapXY", true, {5, 0}},
};

// Index = title id - 1; the text number in "rz-spfgui/Language" is the
// same index.
const char* const kTitleKeys[kTitleCount] = {
    "Filter", "ImageParameter", "TranslateParameter", "AlphaWipeParameter", "OverlayParameter",
    "MixerParameter", "ColorAdjust", "Blur", "Eindruck", "Verschiebung",
    "Rotation", "Center", "Wrap", "Location", "Wave",
    "Noise", "FocusPoint", "Defocus", "Color", "Light",
};

// Several presets may share a title and differ only in their menu text: presets 5 and 13 both have
// title 7 but menu texts 5 and 11. A title therefore cannot be turned back into a preset number.
struct PresetText {
  int title_id;
  int menu_text;  // number in "rz-spfgui/AvailVumCompA"
};

// Index = preset number.
const PresetText kPresetTexts[kPresetCount] = {
    {2, 0},   {3, 1},   {4, 2},   {5, 3},   {6, 4},   {7, 5},   {1, 6},   {8, 7},   {9, 8},   {10, 9},
    {11, 10}, {14, 18}, {15, 19}, {7, 11},  {1, 12},  {8, 13},  {11, 14}, {12, 15}, {13, 16}, {13, 17},
};

// Letter case has to be ignored for the tables to agree with each other: the presets write "rotZ",
// the parameter table "rotz". Neither argument may be null, so callers check first.
bool SameIgnoringCase(const char* a, const char* b) { return _stricmp(a, b) == 0; }

}  // namespace

// `size` counts bytes including the terminator: "Source translate" with size 5 gives "Sour". A
// null text counts as empty. The two ranges must not overlap, because the bytes move with memcpy.
void CopyCut(const char* text, char* buffer, int32_t size) {
  if (buffer == nullptr || size < 1) return;
  const size_t length = text != nullptr ? strlen(text) : 0;
  // The check above guarantees size - 1 is at least 0, so the cast to size_t cannot wrap to a huge
  // length.
  const size_t n = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
  if (n > 0) memcpy(buffer, text, n);
  buffer[n] = 0;
}

bool ParameterLabel(int id, char* buffer, int32_t size) {
  // A refused id leaves the buffer as it was, unlike PresetName, which writes a text on failure.
  if (id < 1 || id > kParameterCount) return false;
  CopyCut(kParameters[id].label, buffer, size);
  return true;
}

int ParameterIdByName(const char* name) {
  if (name == nullptr) return -1;
  // Stops at 1 because entry 0 has a null name that must not reach the comparison. The names are
  // distinct, so the direction does not change the result now; with a duplicate the highest id
  // would win.
  for (int id = kParameterCount; id >= 1; --id)
    if (SameIgnoringCase(kParameters[id].name, name)) return id;
  return -1;
}

const char* ParameterName(int id) { return id >= 1 && id <= kParameterCount ? kParameters[id].name : nullptr; }

// `count` is written on both paths and must not be null. The returned array belongs to the table
// and is not terminated.
const int* GroupMembers(int index, int* count) {
  if (index < 0 || index >= kGroupCount) {
    *count = 0;
    return nullptr;
  }
  *count = kGroupMembers[index].count;
  return kGroupMembers[index].ids;
}

int GroupIndexByName(const char* name) {
  if (name == nullptr) return -1;
  for (int index = kGroupCount - 1; index >= 0; --index)
    if (SameIgnoringCase(kGroupNames[index], name)) return index;
  return -1;
}

// Searches instead of indexing because position and number differ from the tenth row on:
// kPresets[9] is preset 12, and preset 9 is at position 10.
const PresetRow* PresetDefaults(int32_t preset) {
  for (const PresetRow& row : kPresets)
    if (row.number == preset) return &row;
  return nullptr;
}

std::string TitleText(int id) {
  if (id < 1 || id > kTitleCount) return std::string();
  const char* key = kTitleKeys[id - 1];
  // Title ids start at 1 and text numbers at 0, so title 8 asks for text 7 with the key "Blur" as
  // its fallback.
  return FetchLanguageText(ContextOf(LanguageContext::kLanguage), id - 1, key);
}

bool PresetName(int32_t preset, char* buffer, int32_t size) {
  // Here the number is a plain index, as kPresetTexts is in numeric order while kPresets is not.
  if (preset < 0 || preset >= kPresetCount) {
    CopyCut("wrong id", buffer, size);
    return false;
  }
  CopyCut(TitleText(kPresetTexts[preset].title_id).c_str(), buffer, size);
  return true;
}

bool PresetMenuText(int32_t preset, char* buffer, int32_t size) {
  if (preset < 0 || preset >= kPresetCount) return false;
  // Unlike a title, a menu text has no key in the tables, so null is passed in its place.
  const std::string text =
      FetchLanguageText(ContextOf(LanguageContext::kAvailVumCompA), kPresetTexts[preset].menu_text, nullptr);
  CopyCut(text.c_str(), buffer, size);
  return true;
}

bool TranslateTitle(const char* stored, char* buffer, int32_t size) {
  if (stored == nullptr) {
    CopyCut("", buffer, size);
    return false;
  }
  if (stored[0] == '#') {
    for (int id = 1; id <= kTitleCount; ++id) {
      // Compares what follows the "#". An unknown key, or "#" alone, matches nothing and falls
      // through to be shown unchanged, "#" included.
      if (SameIgnoringCase(stored + 1, kTitleKeys[id - 1])) {
        CopyCut(TitleText(id).c_str(), buffer, size);
        return true;
      }
    }
  }
  // The stored title may be the caller's own buffer.
  const std::string copy(stored);
  // Copying straight from `stored` would run memcpy on overlapping memory when ReadNodeTitle
  // passes one buffer for both.
  CopyCut(copy.c_str(), buffer, size);
  return true;
}

std::string StoreTitle(const char* title) {
  std::string stored = title != nullptr ? title : "";
  // A title that already begins with "#" skips the search, so storing a stored title again does
  // not change it.
  if (stored.empty() || stored[0] != '#') {
    for (int id = 1; id <= kTitleCount; ++id) {
      // The comparison is exact and uses the language of this moment. If the text is missing,
      // TitleText gives the key, so typing "Blur" still becomes "#Blur". Should two titles have
      // the same text, the lower id wins.
      if (stored == TitleText(id)) {
        stored = std::string("#") + kTitleKeys[id - 1];
        break;
      }
    }
  }
  if (stored.size() > kMaxStoredTitle) stored.resize(kMaxStoredTitle);
  return stored;
}

bool ReadNodeTitle(Veltra_Iterator node, char* buffer, int32_t size) {
  if (node == nullptr || buffer == nullptr || size < 1) return false;
  // Starts the buffer empty so that a node without a title shows "" if the read writes nothing.
  // The read's result is not used: true means the node and buffer were usable, not that a title
  // was found.
  buffer[0] = 0;
  Veltra_ReadString_tpssi(node, nullptr, "title", buffer, size);
  // Translates in place. The stored key passes through the caller's buffer first, so the size must
  // have room for it as well as for the shown text.
  return TranslateTitle(buffer, buffer, size);
}

bool WriteNodeTitle(Veltra_Iterator node, const char* title) {
  if (node == nullptr) return false;
  // The temporary string lives until the end of this statement, which keeps c_str() valid during
  // the call. A null title is stored as "".
  return Veltra_SetCString_tpss(node, nullptr, "title", StoreTitle(title).c_str()) != 0;
}

}  // namespace spfgui_ns
