// A plug-in's process-wide lock as one guarded operation holds it, level by
// level. A structured exception may leave the guarded work without running
// the destructors of the frames it skips; the operation keeps its levels
// record outside the guard, so that the levels still held are released
// there.
//
// `Lock` names the plug-in's lock: a type with static Enter() and Leave().
#ifndef PLUGINS_COMMON_LOCK_LEVELS_H
#define PLUGINS_COMMON_LOCK_LEVELS_H

namespace plugins_common {

template <class Lock>
class T_LockLevelsOf {
 public:
  T_LockLevelsOf() = default;
  ~T_LockLevelsOf() { ReleaseAll(); }
  T_LockLevelsOf(const T_LockLevelsOf&) = delete;
  T_LockLevelsOf& operator=(const T_LockLevelsOf&) = delete;

  void Enter() {
    Lock::Enter();
    ++levels_;
  }
  void Leave() {
    if (levels_ <= 0) return;
    --levels_;
    Lock::Leave();
  }
  void ReleaseAll() {
    while (levels_ > 0) Leave();
  }

 private:
  int levels_ = 0;
};

// One level held for a scope.
template <class Lock>
class T_LockLevelOf {
 public:
  explicit T_LockLevelOf(T_LockLevelsOf<Lock>& levels) : levels_(levels) { levels_.Enter(); }
  ~T_LockLevelOf() { levels_.Leave(); }
  T_LockLevelOf(const T_LockLevelOf&) = delete;
  T_LockLevelOf& operator=(const T_LockLevelOf&) = delete;

 private:
  T_LockLevelsOf<Lock>& levels_;
};

}  // namespace plugins_common

#endif  // PLUGINS_COMMON_LOCK_LEVELS_H
