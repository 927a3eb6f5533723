# Sourced by sh and bash scripts alike (wine-run, the build scripts).
#
# start_xvfb <first> <last>: starts a virtual display of our own on the first
# free number from <first> to <last>, exports DISPLAY and sets XVFB_PID.
# Another run on this machine may take the same number at the same moment:
# the display is ours once its lock file names our server; otherwise the next
# number is tried, so that no two runs ever share a display (their windows
# would take each other's focus and cover each other's screenshots). Returns
# once the display listens; 1 when no number could be had.
start_xvfb() {
  _xvfb_n=$1
  while [ "$_xvfb_n" -le "$2" ]; do
    if [ ! -e "/tmp/.X11-unix/X$_xvfb_n" ] && [ ! -e "/tmp/.X$_xvfb_n-lock" ]; then
      Xvfb ":$_xvfb_n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      _xvfb_pid=$!
      _xvfb_tries=0
      while [ "$_xvfb_tries" -lt 100 ] && kill -0 "$_xvfb_pid" 2>/dev/null; do
        # The server writes its lock a moment after it starts: a lock not
        # there yet is no error (the braces take the shell's own message for
        # a missing file, which the redirection itself would print).
        _xvfb_owner=$({ tr -d ' \n' <"/tmp/.X$_xvfb_n-lock"; } 2>/dev/null)
        if [ "$_xvfb_owner" = "$_xvfb_pid" ] && [ -e "/tmp/.X11-unix/X$_xvfb_n" ]; then
          XVFB_PID=$_xvfb_pid
          DISPLAY=":$_xvfb_n"
          export DISPLAY
          return 0
        fi
        # Another server's number: ours is about to give up.
        if [ -n "$_xvfb_owner" ] && [ "$_xvfb_owner" != "$_xvfb_pid" ] && kill -0 "$_xvfb_owner" 2>/dev/null; then
          break
        fi
        _xvfb_tries=$((_xvfb_tries + 1))
        sleep 0.1
      done
      kill "$_xvfb_pid" 2>/dev/null
      wait "$_xvfb_pid" 2>/dev/null
    fi
    _xvfb_n=$((_xvfb_n + 1))
  done
  return 1
}
