# A private X server for the scripts that open windows (sourced, not run).

# Prints the first display number from FIRST to LAST that no X server holds,
# as ":N"; fails when all are taken.
free_display() {
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then echo ":$n"; return 0; fi
  done
  echo "no free X display number" >&2
  return 1
}

# Starts Xvfb on DISPLAY_NAME with a screen of SIZE (default 1920x1080x24),
# sets $xvfb_pid and waits until it takes connections. The caller stops it
# (kill "$xvfb_pid"), usually from its EXIT trap.
start_xvfb() {
  Xvfb "$1" -screen 0 "${2:-1920x1080x24}" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${1#:}" ] && return 0
    sleep 0.1
  done
}
