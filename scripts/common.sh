# Shared by setup.sh and test.sh: packages, configure and build.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
PACKAGES="clang lld cmake ninja-build googletest g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev binutils-source unzip libstb-dev rapidjson-dev wine64 xvfb liblnk-utils nsis fonts-wqy-microhei"

ensure_packages() {
  local missing=""
  for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
}

configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw64-toolchain.cmake" >/dev/null
  ninja -C "$BUILD_DIR" ${BUILD_JOBS:+-j "$BUILD_JOBS"}
}

# Starts a virtual display of our own on the first free number from $1 to $2
# and sets DISPLAY and DISPLAY_PID. Another run on this machine may take the
# same number at the same moment: the display is ours once its lock file
# names our server; otherwise the next number is tried, so that no two runs
# ever share a display (their windows would take each other's focus and
# cover each other's screenshots). Returns once the display listens.
start_display() {
  local n pid owner
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      owner=$(cat "/tmp/.X$n-lock" 2>/dev/null | tr -d ' \n')
      if [ "$owner" = "$pid" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        DISPLAY_PID=$pid
        return 0
      fi
      # Another server's number: ours is about to give up.
      [ -n "$owner" ] && [ "$owner" != "$pid" ] && kill -0 "$owner" 2>/dev/null && break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  return 1
}
