#!/usr/bin/env bash
# Start-up as a user meets it, with some settings on and off and every other
# one as shipped: the whole `mobrin` process over the generated 10,000-event
# calendar (a third of its events with an alarm), from its start to the
# trace line "Got month unhide" that the main window's first map writes,
# under a private Xvfb. Runs alternate between on and off so a busy moment
# of the machine falls on both; prints the medians of wall time and of the
# process's CPU time (all its threads) and their ratios.
# Usage: bench/startup_run.sh [build-dir] [runs] [views|reminders]
#   (default: build-bench, 21, views). views: the four view settings;
#   reminders: the setting `reminders`.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${2:-21}
what=${3:-views}
case "$what" in
  views) settings='expandrepeats|spandays|localzones|showtimes' ;;
  reminders) settings='reminders' ;;
  *) echo "usage: $0 [build-dir] [runs] [views|reminders]" >&2; exit 2 ;;
esac
# shellcheck source=lib.sh
. "$src/bench/lib.sh"
bench_build "$build" bench_calendar_file
window_bench_setup "$build" mobrin
ensure_packages python3  # times each run and reaps it

work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/bench/bench_calendar_file" 10000 >"$work/bench.ics"
for side in on off; do
  mkdir -p "$work/$side/Calendars"
  ln -s "$build/src/mobrin" "$work/$side/mobrin"
  ln -s "$work/bench.ics" "$work/$side/Calendars/bench.ics"
  value=$([ "$side" = on ] && echo true || echo false)
  sed -E "s/^($settings): .*/\1: $value/" "$src/data/mobrin_configs.yaml" >"$work/$side/mobrin_configs.yaml"
  # Each setting switched must be in the shipped file, or the runs compare nothing.
  for key in ${settings//|/ }; do
    grep -qx "$key: $value" "$work/$side/mobrin_configs.yaml" || { echo "$key is not in the shipped settings" >&2; exit 1; }
  done
done

# One start-up: prints "WALL_MS CPU_MS". The CPU time is the process's
# user and system time over all its threads, as its parent reaps it.
start_once() {
  python3 - "$1/mobrin" <<'PY'
import os, signal, subprocess, sys, time
start = time.monotonic()
p = subprocess.Popen([sys.argv[1]], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
for line in p.stdout:
    if line.rstrip(b"\n") == b"Got month unhide":
        break
else:
    sys.exit(f"{sys.argv[1]} ended without showing its main window")
wall = time.monotonic() - start
p.send_signal(signal.SIGKILL)
_, _, usage = os.wait4(p.pid, 0)
print(f"{wall * 1000:.1f} {(usage.ru_utime + usage.ru_stime) * 1000:.1f}")
PY
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start_once "$work/off" >/dev/null  # the first run warms the file cache and the fonts
for i in $(seq "$runs"); do
  for side in on off; do
    start_once "$work/$side" >>"$work/times.$side"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "== Start-up to the main window shown, 10,000 events, $runs runs each, alternating (median; ms)"
echo "   $what on and off; load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %10s %10s\n' "$what" wall cpu
for side in off on; do
  printf '%-10s %10s %10s\n' "$side" "$(cut -d' ' -f1 "$work/times.$side" | median)" \
    "$(cut -d' ' -f2 "$work/times.$side" | median)"
done
paste "$work/times.off" "$work/times.on" >"$work/pairs"
printf '%-10s %10s %10s\n' "on / off" \
  "$(awk '{ print $3 / $1 }' "$work/pairs" | median | xargs printf '%.3f')" \
  "$(awk '{ print $4 / $2 }' "$work/pairs" | median | xargs printf '%.3f')"
echo "(on / off: the median of the ratios of runs made one after the other)"
