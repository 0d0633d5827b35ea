#!/usr/bin/env bash
# The room chat's view under Wine: appending chat lines (a player link, three emoticon
# pictures, an address) against appending plain text of the same length to the same kind
# of rich edit, and the process's memory before and after twice that many lines, which the
# view's bound on its length must hold. A benchmark, not a test: nothing is asserted.
#
#   bench/chat/run.sh [-n LINES] [-b BUILD_DIR]
#
# chat_bench.exe runs in a fresh copy of BUILD_DIR/dist/ (default build/win64), in a Wine
# session of its own (BUILD_DIR/bench-chat/wine); LINES defaults to 10000. About five
# minutes on an idle 2-core machine; the time limit leaves room for a loaded one.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
lines=10000
build=build/win64
while getopts "n:b:h" opt; do
  case $opt in
    n) lines=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
cd "$root"
[[ $lines =~ ^[1-9][0-9]{2,}$ ]] || { echo "run.sh: -n needs a count of at least 100" >&2; exit 2; }
build=$(cd "$build" 2>/dev/null && pwd) || { echo "run.sh: no build tree $build" >&2; exit 2; }
bench=$build/bin/chat_bench.exe
if [ ! -f "$build/dist/Qorvix.exe" ] || [ ! -f "$bench" ]; then
  echo "chat benchmark skipped: build the win64 tree first (./run build win64)"
  exit 0
fi
work=$build/bench-chat
session=$work/wine
program=$work/program
mkdir -p "$session"
rm -rf "$program"
cp -a "$build/dist" "$program"
stop_all() { scripts/wine-session stop "$session" >/dev/null 2>&1 || true; }
trap stop_all EXIT
stop_all  # what a broken run may have left
scripts/wine-session start "$session" >/dev/null
echo "== appending $lines chat lines to the room chat's view (chat_bench.exe)"
timeout 1800 scripts/wine-session exec "$session" "$bench" --dir "Z:$program" --lines "$lines" ${QORVIX_CHAT_BENCH_ARGS:-} >"$work/chat.log" 2>&1 ||
  { echo "run.sh: the chat benchmark failed:" >&2; tail -5 "$work/chat.log" >&2; exit 1; }
sed 's/^/  /' "$work/chat.log"
