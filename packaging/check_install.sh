#!/usr/bin/env bash
# Installs the build into a fresh folder and checks the tree: every program
# with its manual page, the help texts as in the sources, nothing outside
# the prefix, and the programs running from their installed folder.
#   packaging/check_install.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$dir/prefix" >/dev/null
p=$dir/prefix
for program in qvr qvrwt qvrrd qvrpt qvrsim qvrimg qvrtool; do
  [ -x "$p/bin/$program" ] || fail "$program is not installed"
  [ -f "$p/share/man/man1/$program.1" ] || fail "no manual page for $program"
  if command -v groff >/dev/null; then
    [ -z "$(groff -man -Tutf8 -ww -z "$p/share/man/man1/$program.1" 2>&1)" ] ||
      fail "the manual page of $program has errors"
  fi
done
for f in "$src"/help/HELP/*; do
  cmp -s "$f" "$p/bin/HELP/$(basename "$f")" || fail "help text $(basename "$f") missing or changed"
done
extra=$(cd "$p" && find . -mindepth 1 \( -path ./bin -o -path ./bin/HELP -o -path './bin/HELP/*' \
  -o -path ./share -o -path ./share/man -o -path ./share/man/man1 -o -path './share/man/man1/*.1' \
  -o -path './bin/qvr*' \) -prune -o -print)
[ -z "$extra" ] || fail "unexpected files: $extra"

# The programs run from the installed folder, with no build folder behind them.
cd "$dir"
"$p/bin/qvrsim" --help >/dev/null || fail "qvrsim --help"
"$p/bin/qvrimg" --help >/dev/null || fail "qvrimg --help"
"$p/bin/qvrtool" --help >/dev/null || fail "qvrtool --help"
set +e
"$p/bin/qvrpt" >/dev/null 2>&1; [ $? = 2 ] || fail "qvrpt without arguments"
"$p/bin/qvrwt" </dev/null >/dev/null 2>&1; [ $? = 2 ] || fail "qvrwt without arguments"
"$p/bin/qvrrd" </dev/null >/dev/null 2>&1; [ $? = 2 ] || fail "qvrrd without arguments"
message=$("$p/bin/qvr" </dev/null 2>&1 >/dev/null)
set -e
case $message in *"80 x 25"*) ;; *) fail "qvr without a terminal said: $message" ;; esac
"$p/bin/qvrpt" "$src/tests/printer/fixtures/rich.QVR" >report.txt || fail "qvrpt"
grep -q "End of Data" report.txt || fail "qvrpt report"
echo "install tree of $p is complete"
