# Shared by the docs/make-*screenshot*.sh scripts (sourced, not run): the
# real program in a temporary install folder with the shipped settings,
# shown on a private Xvfb. Expects $here, the checkout.

# shot_setup BINARY DISPLAY_NAME: makes $work (removed on exit) and in it
# $inst, the install folder with an empty Calendars folder; $display is the
# X display the program will use. Whatever runs is stopped on exit.
shot_setup() {
  local binary=$1
  display=$2
  [ -x "$binary" ] || { echo "no program at $binary (build it first)" >&2; exit 1; }
  work="$(mktemp -d)"
  xvfb_pid=""
  app_pid=""
  trap shot_cleanup EXIT
  inst="$work/install"
  mkdir -p "$inst/Calendars"
  cp "$binary" "$inst/mobrin"
  cp "$here/data/mobrin_configs.yaml" "$inst/"
  cp -r "$here/data/icons" "$here/data/docetc" "$inst/"
}

shot_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}

# Starts the private Xvfb (1280x800) on $display and exports DISPLAY.
shot_start_display() {
  # shellcheck source=xvfb.sh
  . "$here/scripts/lib/xvfb.sh"
  start_xvfb "$display" 1280x800x24
  export DISPLAY="$display"
}

# Starts the program in $inst, its output in $work/out.txt; sets $app_pid.
shot_start_program() {
  (cd "$inst" && ./mobrin >"$work/out.txt" 2>&1) &
  app_pid=$!
}

# Prints the id of the window titled TITLE once it exists and has had a
# moment to draw; fails, showing the program's output, after 30 s.
shot_wait_window() {
  local id _
  for _ in $(seq 1 300); do
    if id="$(xdotool search --name "^$1\$" 2>/dev/null | head -1)" && [ -n "$id" ]; then
      sleep 1; echo "$id"; return 0
    fi
    sleep 0.1
  done
  echo "no window titled $1" >&2; cat "$work/out.txt" >&2; return 1
}
