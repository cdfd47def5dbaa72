#!/usr/bin/env bash
# Start-up as a user meets it, with the four view settings on and off: the
# whole `mobrin` process over the generated 10,000-event calendar, from its
# start to the trace line "Got month unhide" that the main window's first map
# writes, under a private Xvfb. Runs alternate between the two settings so a
# busy moment of the machine falls on both; prints the medians of wall time
# and of the process's CPU time (all its threads) and their ratios.
# Usage: bench/startup_run.sh [build-dir] [runs]  (default: build-bench, 21)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${2:-21}
# shellcheck source=lib.sh
. "$src/bench/lib.sh"
bench_build "$build" bench_calendar_file
window_bench_setup "$build" mobrin
ensure_packages python3  # times each run and reaps it

work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/bench/bench_calendar_file" 10000 >"$work/bench.ics"
for views in on off; do
  mkdir -p "$work/$views/Calendars"
  ln -s "$build/src/mobrin" "$work/$views/mobrin"
  ln -s "$work/bench.ics" "$work/$views/Calendars/bench.ics"
  value=$([ "$views" = on ] && echo true || echo false)
  sed -E "s/^(expandrepeats|spandays|localzones|showtimes): .*/\1: $value/" "$src/data/mobrin_configs.yaml" \
    >"$work/$views/mobrin_configs.yaml"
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

start_once "$work/off" >/dev/null  # the first run warms the file cache and the fonts
for i in $(seq "$runs"); do
  for views in on off; do
    start_once "$work/$views" >>"$work/times.$views"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "== Start-up to the main window shown, 10,000 events, $runs runs each, alternating (median; ms)"
printf '%-10s %10s %10s\n' views wall cpu
for views in off on; do
  printf '%-10s %10s %10s\n' "$views" "$(cut -d' ' -f1 "$work/times.$views" | median)" \
    "$(cut -d' ' -f2 "$work/times.$views" | median)"
done
paste "$work/times.off" "$work/times.on" >"$work/pairs"
printf '%-10s %10s %10s\n' "on / off" \
  "$(awk '{ print $3 / $1 }' "$work/pairs" | median | xargs printf '%.3f')" \
  "$(awk '{ print $4 / $2 }' "$work/pairs" | median | xargs printf '%.3f')"
echo "(on / off: the median of the ratios of runs made one after the other)"
