// Test controls of the stand-in companion library and of the stand-in
// libraries it opens ("object.composer", "object.timeline"). They are
// exported by the companion beside its interface; the stand-in libraries
// report into the companion's one trace, so that a test sees the order of
// calls across all of them.
//
// The trace is off until a test enables it (or the environment variable
// VELTRATANDEM_TRACE is set when the companion loads). A line is the callee
// ("tandem", "composer", "timeline" or a component object's name), a dot,
// the call and its arguments, and the answer after "->", for example:
//   tandem.autoconfig object.composer.dll item=5 index=0 -> 0 kind=2
//   composer.word8 glyph -> 1
//   manager.QueryInterface T_Query -> 0
#ifndef VELTRATANDEM_TANDEM_CONTROLS_H_
#define VELTRATANDEM_TANDEM_CONTROLS_H_

#ifdef __cplusplus
#include <sstream>
#include <string>
#include <vector>
#define VELTRATANDEM_CONTROL extern "C"
#else
#define VELTRATANDEM_CONTROL extern
#endif

// Where the library of a type name is: a file path, "" for none (the name
// then cannot be opened, also when it was opened before), null to forget an
// earlier choice. Without a choice
// the companion looks for "<type name>.dll" in its library folder.
VELTRATANDEM_CONTROL void VeltraTandem_SetLibraryFile(const char* type_name, const char* file);
// The library folder; null restores the default, the companion's own folder.
VELTRATANDEM_CONTROL void VeltraTandem_SetLibraryFolder(const char* folder);
// Closes every opened library (Library_Close_y, then unloads it), newest
// first; answers how many were closed.
VELTRATANDEM_CONTROL int VeltraTandem_CloseLibraries(void);

VELTRATANDEM_CONTROL void VeltraTandem_EnableTrace(int on);
// Appends one line (without its line end) while the trace is on.
VELTRATANDEM_CONTROL void VeltraTandem_Trace(const char* line);
// Copies the trace with its terminating 0 when it fits; answers the size it
// needs (with the 0).
VELTRATANDEM_CONTROL int VeltraTandem_ReadTrace(char* buffer, int size);
VELTRATANDEM_CONTROL void VeltraTandem_ClearTrace(void);

// Makes the next `count` calls named `call` fail: a trace line's head before
// the first blank ("timeline.word33", "query.Run"), for QueryInterface with
// the identifier's name ("manager.QueryInterface T_Query"). A null call
// forgets every failure still scripted.
VELTRATANDEM_CONTROL void VeltraTandem_FailCall(const char* call, int count);
// For the stand-in libraries: 1 when this call of `call` is to fail.
VELTRATANDEM_CONTROL int VeltraTandem_TakeFailure(const char* call);

// The stand-in application object, whose table's word 52 answers `answer`
// (traced as "application.word52 <a> <b> -> <answer>").
VELTRATANDEM_CONTROL void* VeltraTandem_ApplicationObject(int answer);

#ifdef __cplusplus
namespace veltratandem {

inline std::vector<std::string> TraceLines() {
  std::string text(static_cast<size_t>(VeltraTandem_ReadTrace(nullptr, 0)), '\0');
  VeltraTandem_ReadTrace(&text[0], static_cast<int>(text.size()));
  std::vector<std::string> lines;
  std::istringstream stream(text.c_str());
  std::string line;
  while (std::getline(stream, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The trace lines whose callee is one of `callees` ("composer", "timeline").
inline std::vector<std::string> TraceOf(std::initializer_list<const char*> callees) {
  std::vector<std::string> lines;
  for (const std::string& line : TraceLines()) {
    for (const char* callee : callees) {
      if (line.compare(0, std::string(callee).size() + 1, std::string(callee) + ".") == 0) {
        lines.push_back(line);
        break;
      }
    }
  }
  return lines;
}

}  // namespace veltratandem
#endif

#endif  // VELTRATANDEM_TANDEM_CONTROLS_H_
