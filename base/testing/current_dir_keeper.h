// Puts the current folder back at the end of a test.
#ifndef BASE_TESTING_CURRENT_DIR_KEEPER_H
#define BASE_TESTING_CURRENT_DIR_KEEPER_H

#include <windows.h>

class CurrentDirKeeper {
 public:
  CurrentDirKeeper() { GetCurrentDirectoryA(sizeof(saved_), saved_); }
  ~CurrentDirKeeper() { SetCurrentDirectoryA(saved_); }
  CurrentDirKeeper(const CurrentDirKeeper&) = delete;
  CurrentDirKeeper& operator=(const CurrentDirKeeper&) = delete;

 private:
  char saved_[MAX_PATH];
};

#endif  // BASE_TESTING_CURRENT_DIR_KEEPER_H
