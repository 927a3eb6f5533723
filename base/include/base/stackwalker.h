// Call stacks of the process's threads through dbghelp (StackWalk64 and the
// symbol functions), which is loaded at run time: without it a walk writes a
// line saying so and nothing else.
//
// Every line the walker writes goes through OnOutput, which a derived class
// overrides to send the lines where it wants them (the default is the
// debugger output). Lines are formatted by the product's own engine
// (format.h), which allocates nothing.
//
// A walk never takes the process down: loading dbghelp and every walk run
// behind a structured-exception guard. A fault inside dbghelp, in reading a
// stack or in OnOutput ends that walk with one line
// "StackWalker: the walk faulted after N frames (exception 0x...)"; the
// walker stays usable for the next thread.
#ifndef BASE_STACKWALKER_H
#define BASE_STACKWALKER_H

#include <windows.h>

#include <cstdint>

class T_StackWalker {
 public:
  // Option bits.
  // A module's symbols are read when a walk first meets it.
  enum : int {
    kWalkerSymbols = 0x01,         // function names of the frames
    kWalkerLines = 0x02,           // source file and line, where known
    kWalkerModuleList = 0x04,      // write the module list before the first stack
    kWalkerModuleVersions = 0x08,  // with the list: each module's file version
    kWalkerSearchPath = 0x10,      // search symbols beside the program and in the current folder
    kWalkerUndecorate = 0x20,      // undecorated C++ names
    kWalkerAllOptions = 0x3F,
  };

  // `symbol_path` (may be null) comes before the folders the options add.
  // Nothing is loaded before the first walk.
  T_StackWalker(int options, const char* symbol_path, DWORD process_id, HANDLE process);
  virtual ~T_StackWalker();
  T_StackWalker(const T_StackWalker&) = delete;
  T_StackWalker& operator=(const T_StackWalker&) = delete;

  // Writes the call stack of a thread of this process, one line per frame.
  // With a context the walk starts there (the caller's copy is not changed);
  // without one the thread's own context is read: another thread is
  // suspended only while its registers are read and runs on during the
  // walk; the calling thread walks from this call.
  // False when nothing could be walked (no frame written).
  bool ShowCallstack(HANDLE thread, const CONTEXT* context = nullptr);

 protected:
  virtual void OnOutput(const char* text);

 private:
  struct Dbghelp;
  // The walker whose walk runs (dbghelp's callbacks carry no context).
  static Dbghelp* walking_;

  static DWORD64 CALLBACK ModuleBase(HANDLE process, DWORD64 address);
  static void* CALLBACK FunctionTable(HANDLE process, DWORD64 address);
  bool Load();
  bool LoadDbghelp();
  void Write(const char* format, ...);
  void LoadModules();
  bool Walk(HANDLE thread, CONTEXT* context);
  bool WalkFrames(HANDLE thread, CONTEXT* context);

  int options_;
  char symbol_path_[1024];
  DWORD process_id_;
  HANDLE process_;
  Dbghelp* dbghelp_ = nullptr;
  bool load_tried_ = false;
  int frames_ = 0;  // of the walk in progress, kept when it faults
};

#endif  // BASE_STACKWALKER_H
