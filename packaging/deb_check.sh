#!/usr/bin/env bash
# By hand, as root, on a machine where the package may be installed: builds
# the Debian package, installs it with apt-get, checks that the programs are
# on the path and start, removes it again and checks that no file is left.
#   packaging/deb_check.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/qvr_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$(pwd)/$build"/qvr_*.deb)
echo "package: $deb"
fail() { echo "deb check: $*" >&2; exit 1; }

apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg -L qvr)
# The system's device rules are the shop's: the package installs none.
if echo "$files" | grep -E '(^|/)udev(/|$)|\.rules$'; then fail "the package installs device rules"; fi
for program in qvr qvrwt qvrrd qvrpt qvrsim qvrimg qvrtool; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not on the path"
  [ -x "/opt/qvr/bin/$program" ] || fail "/opt/qvr/bin/$program missing"
  man -w "$program" >/dev/null 2>&1 || fail "no manual page for $program"
done
[ -f /opt/qvr/bin/HELP/pers_win.hlp ] || fail "no help texts"
# qvr starts: on a terminal of 80 x 25 it shows its screen (F10 ends it,
# status 1); without one it says what it needs.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set +e
(cd "$work" && qvr </dev/null >/dev/null 2>"$work/err")
set -e
grep -q "80 x 25" "$work/err" || fail "qvr did not start: $(cat "$work/err")"
if command -v script >/dev/null; then
  set +e
  (cd "$work" && printf '\033[21~' | timeout 20 script -qec "stty rows 25 cols 80; TERM=xterm qvr" /dev/null >"$work/screen")
  status=$?
  set -e
  [ "$status" = 1 ] || fail "qvr on a terminal ended with $status"
  grep -q "QVR" "$work/screen" || fail "qvr showed no screen"
fi
qvrpt tests/printer/fixtures/rich.QVR | grep -q "End of Data" || fail "qvrpt from the path"

apt-get remove -y -qq --purge qvr >/dev/null
for f in $files; do
  case $f in /usr|/usr/bin|/usr/share|/usr/share/man|/usr/share/man/man1|/opt|/.) continue ;; esac
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "left behind: $f"
done
[ ! -e /opt/qvr ] || fail "left behind: /opt/qvr"
echo "the package installs, starts and removes cleanly"
