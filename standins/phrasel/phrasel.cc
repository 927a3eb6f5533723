// Stand-in for the outside language-text library
// "Mirelanta40PhraselLanguageexp.dll": numbered texts per context read from
// UTF-8 files of a language folder (phrasel_controls.h), delivered as UTF-8
// or in the system code page. Tests can hide contexts and single texts.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "phrasel/phrasel.h"
#include "phrasel/phrasel_controls.h"
#include "standin/plain_text.h"

// The record behind a Phrasel_Context handle. It is owned by State::contexts and no code here
// erases it, so a handle stays good while the library is loaded.
struct Phrasel_ContextRec {
  std::string name;
  std::vector<std::string> texts;  // UTF-8
  // Kept with the record, so everyone who asked for the same context name shares one setting.
  int code = PHRASEL_CODE_SYSTEM;
};

namespace {

// Everything the exports and test controls share. The two hidden sets are looked up at each call
// and do not alter the loaded records, so showing something again needs no new read.
struct State {
  std::string folder;  // empty: "languages" beside the DLL
  std::string language = "english";
  std::set<std::string> hidden_contexts;
  std::set<std::pair<std::string, int>> hidden_texts;
  std::map<std::string, int> requests;
  std::map<std::string, std::unique_ptr<Phrasel_ContextRec>> contexts;
};

// Built on first use, so DllMain can already store the language in it.
State& S() {
  static State state;
  return state;
}

// Looks the module up by the address of this very function, which gives the DLL and not the host
// program. The reference count is left unchanged, so there is nothing to free.
std::string OwnFolder() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&OwnFolder), &module);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, sizeof(path));
  std::string folder(path);
  const size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// With nothing set, "menu/file" becomes <DLL folder>\languages\english\menu\file.txt. Folder and
// language are read at each call, so a change takes effect at the next file read.
std::string FileOf(const std::string& name) {
  std::string relative = name;
  for (char& c : relative)
    if (c == '/') c = '\\';
  const std::string folder = S().folder.empty() ? OwnFolder() + "\\languages" : S().folder;
  return folder + "\\" + S().language + "\\" + relative + ".txt";
}

// The lines of the file; false when there is none.
bool ReadTexts(const std::string& file, std::vector<std::string>& texts) {
  std::string content;
  // Leaves before the texts are cleared, so a reload without a readable file keeps the old ones.
  if (!standin_text::ReadWholeFile(file, &content)) return false;
  texts.clear();
  for (std::string& line : standin_text::Pieces(content, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
      // Only a backslash followed by "n" is joined into a line end; before any other character, or
      // at the end of the line, the backslash stays as it is.
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
        text += '\n';
        ++i;
      } else {
        text += line[i];
      }
    }
    texts.push_back(text);
  }
  return true;
}

// The text in the context's character code; false when it is missing.
bool TextOf(const Phrasel_ContextRec* context, int number, std::string& text) {
  // The test for a negative number must come before the cast, which would turn -1 into a huge
  // index.
  if (context == nullptr || number < 0 || static_cast<size_t>(number) >= context->texts.size()) return false;
  // Checked at every access, so hiding a text also works on contexts handed out earlier.
  if (S().hidden_texts.count({context->name, number}) != 0) return false;
  const std::string& utf8 = context->texts[static_cast<size_t>(number)];
  if (context->code == PHRASEL_CODE_UTF8) {
    text = utf8;
    return true;
  }
  // UTF-8 goes to the system code page by way of UTF-16, each step first asking for the length and
  // then converting. Lengths are passed explicitly, so no terminator is counted. An empty text
  // gives length 0 twice and is still found.
  const int wide_length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], wide_length);
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  text.assign(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_length, &text[0], length, nullptr, nullptr);
  return true;
}

// The size includes the terminator: "abcde" into 4 bytes gives "abc" and a zero. The cut counts
// bytes, not characters.
void CopyCut(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

}  // namespace

PHRASEL_API Phrasel_Context Phrasel_AllocContext_si(const char* name, int) {
  if (name == nullptr) return nullptr;
  // Counted before any refusal, so hidden contexts and missing files show in the request count
  // too.
  ++S().requests[name];
  if (S().hidden_contexts.count(name) != 0) return nullptr;
  auto found = S().contexts.find(name);
  // A repeated name gives the same record again, without reading the file.
  if (found != S().contexts.end()) return found->second.get();
  auto context = std::make_unique<Phrasel_ContextRec>();
  context->name = name;
  // A failed read stores nothing, so the next request for the name tries the file again.
  if (!ReadTexts(FileOf(name), context->texts)) return nullptr;
  // Taken before the move, which leaves the local pointer empty.
  Phrasel_ContextRec* handed = context.get();
  S().contexts[name] = std::move(context);
  return handed;
}

// The length is in bytes of the context's current character code, without a terminator, so a
// buffer for Phrasel_Text_cisis needs one byte more. On failure the caller's length is left alone.
PHRASEL_API int Phrasel_TextSize_cii(Phrasel_Context context, int number, int* length) {
  std::string text;
  if (length == nullptr || !TextOf(context, number, text)) return 0;
  *length = static_cast<int>(text.size());
  return 1;
}

// A missing text still fills the buffer, with the fallback copied as given and not converted; only
// the result 0 tells the difference.
PHRASEL_API int Phrasel_Text_cisis(Phrasel_Context context, int number, char* buffer, int size,
                                   const char* fallback) {
  std::string text;
  const bool found = TextOf(context, number, text);
  CopyCut(found ? text : std::string(fallback ? fallback : ""), buffer, size);
  return found ? 1 : 0;
}

// Answers the code set before, so that a caller can put it back. Any value other than
// PHRASEL_CODE_UTF8 makes TextOf convert to the system code page.
PHRASEL_API int Phrasel_SetCharCode_ci(Phrasel_Context context, int code) {
  if (context == nullptr) return 0;
  const int before = context->code;
  context->code = code;
  return before;
}

PHRASEL_API void PhraselTest_SetFolder(const char* folder) { S().folder = folder ? folder : ""; }

PHRASEL_API void PhraselTest_SetLanguage(const char* language) {
  S().language = language ? language : "english";
}

// Refills the records in place from the folder and language set now, so handles already given out
// remain valid.
PHRASEL_API void PhraselTest_Reload(void) {
  for (auto& entry : S().contexts) ReadTexts(FileOf(entry.first), entry.second->texts);
}

// Only new requests are refused; a handle obtained earlier goes on giving its texts.
PHRASEL_API void PhraselTest_HideContext(const char* name, int hidden) {
  if (name == nullptr) return;
  if (hidden) {
    S().hidden_contexts.insert(name);
  } else {
    S().hidden_contexts.erase(name);
  }
}

PHRASEL_API void PhraselTest_HideText(const char* name, int number, int hidden) {
  // Clears the hidden texts of all contexts, whatever name is passed, hence the test before the
  // one for a null name.
  if (number == -1) {
    S().hidden_texts.clear();
    return;
  }
  if (name == nullptr) return;
  if (hidden) {
    S().hidden_texts.insert({name, number});
  } else {
    S().hidden_texts.erase({name, number});
  }
}

PHRASEL_API int PhraselTest_ContextRequests(const char* name) {
  // Uses find and not the index operator, so that asking does not add an entry.
  auto found = S().requests.find(name ? name : "");
  return found == S().requests.end() ? 0 : found->second;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    if (const char* language = getenv("PHRASEL_LANGUAGE")) S().language = language;
  }
  return TRUE;
}
