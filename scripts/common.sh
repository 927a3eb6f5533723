# Shared by setup.sh and test.sh: packages, configure and build.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
PACKAGES="clang clang-tools lld cmake ninja-build googletest g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev binutils-source unzip libstb-dev rapidjson-dev wine64 xvfb liblnk-utils nsis fonts-wqy-microhei"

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

. "$ROOT/cmake/start-xvfb.sh"

# A virtual display of our own on the first free number from $1 to $2 (see
# cmake/start-xvfb.sh): sets DISPLAY and DISPLAY_PID.
start_display() {
  start_xvfb "$1" "$2" || return 1
  DISPLAY_PID=$XVFB_PID
}
