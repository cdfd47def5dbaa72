# Debian packages the scripts install on a fresh machine (sourced, not run).
# tcl-dev holds the tcl.pc that tk8.6.pc requires; cmark turns the user
# guide into the web page an install holds.
BUILD_PACKAGES="g++ cmake ninja-build pkg-config tcl8.6-dev tcl-dev tk8.6-dev libyaml-cpp-dev libicu-dev libical-dev libnotify-dev xdg-utils cmark"
# bench/run.sh also counts instructions under callgrind.
BENCH_PACKAGES="valgrind"
# dbus and python3-dbusmock give the reminder tests a private session bus
# with a notification daemon double;
# tk8.6 brings wish8.6, which two tests start as an outside client;
# desktop-file-utils checks the installed menu entry; the python3 libraries
# are the independent occurrences the agenda is checked against; radicale
# (a CalDAV server, with htpasswd and bcrypt for its users) and vdirsyncer
# are the sync test's real peers.
TEST_PACKAGES="tk8.6 libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick fonts-dejavu-core clang libclang-rt-14-dev desktop-file-utils python3-recurring-ical-events python3-icalendar radicale vdirsyncer apache2-utils python3-bcrypt dbus python3-dbusmock"

# Installs whichever of the named packages are missing (sudo when not root).
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
