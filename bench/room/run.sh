#!/usr/bin/env bash
# The room window's speed and memory under Wine, each against a baseline measured in the
# same run in the same Wine session. A benchmark, not a test: nothing is asserted.
#
#   bench/room/run.sh [-n ENTRIES] [-o paint|lobby] [-b BUILD_DIR] [-N NATIVE_DIR]
#
# 1. Entering a room of 2000 users: the lobby (BUILD_DIR/dist/Qorvix.exe, logged in as
#    guest) enters the dev server's 千人大厅 ENTRIES times (default 7), stepping out to a
#    small room in between; its log (lobbylog.txt) holds the moment each user list's first
#    batch (11121) arrived and the moment the list, rebuilt, was painted with all its rows.
#    Baseline: room_list_bare.exe sets 2000 rows into a bare owner-data list view of the
#    player list's size and paints it, started by the driver between the entries.
# 2. Repainting the tables after a scroll: room_paint_bench.exe (the lobby's table view in a
#    300-table room, every table taken) against a BitBlt of the same area, and a seat change
#    repainting its table only.
# 3. Memory: the lobby's resident size (VmRSS of its Wine process, read from /proc) right
#    after the login, in the room after the last entry, and after every table has been
#    scrolled through (every picture the room needs drawn); the room's cost is the
#    difference. For reference, the bare dialog of the start-up benchmark (startup_bare.exe).
# -o paint runs only the paint benchmark (2), -o lobby only the lobby's runs (1 and 3).
#
# The dev server (NATIVE_DIR/bin/devserver, default build/native) plays the lobby and the
# game servers on 127.0.0.1 from a copy of its demo data whose rooms.txt is this folder's
# rooms.txt. The lobby dials fixed ports (7020, 7101), so where it may (as root) the run
# has a network namespace of its own; it has a Wine session of its own too
# (BUILD_DIR/bench-room/wine). Everything it writes is under BUILD_DIR/bench-room/.
set -euo pipefail

# A network namespace of our own with its loopback up, so that a demo or a test holding the
# lobby's ports does not meet this run.
if [ -z "${QORVIX_BENCH_NETNS:-}" ] && unshare -n true 2>/dev/null; then
  QORVIX_BENCH_NETNS=1 exec unshare -n "$0" "$@"
fi
if [ -n "${QORVIX_BENCH_NETNS:-}" ]; then
  python3 -c '
import fcntl, socket, struct
s = socket.socket()
request = struct.pack("16sh14x", b"lo", 0)
flags = struct.unpack("16sh14x", fcntl.ioctl(s, 0x8913, request))[1]  # SIOCGIFFLAGS
fcntl.ioctl(s, 0x8914, struct.pack("16sh14x", b"lo", flags | 1))       # SIOCSIFFLAGS, IFF_UP
'
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
entries=7
only=""
build=build/win64
native=build/native
while getopts "n:o:b:N:h" opt; do
  case $opt in
    n) entries=$OPTARG ;;
    o) only=$OPTARG ;;
    b) build=$OPTARG ;;
    N) native=$OPTARG ;;
    *) sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
cd "$root"
[[ $entries =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: -n needs a positive count" >&2; exit 2; }
case $only in ""|paint|lobby) ;; *) echo "run.sh: -o takes paint or lobby" >&2; exit 2 ;; esac
build=$(cd "$build" 2>/dev/null && pwd) || { echo "run.sh: no build tree $build" >&2; exit 2; }
native=$(cd "$native" 2>/dev/null && pwd) || { echo "run.sh: no build tree $native" >&2; exit 2; }

if [ ! -f "$build/dist/Qorvix.exe" ]; then
  echo "room benchmark skipped: $build/dist/Qorvix.exe is not built yet"
  exit 0
fi
driver=$build/bin/qorvix-gui-driver.exe
bare_list=$build/bin/room_list_bare.exe
paint=$build/bin/room_paint_bench.exe
bare_dialog=$build/bin/startup_bare.exe
standin=$build/games/ddz/ddz.exe
devserver=$native/bin/devserver
for f in "$driver" "$bare_list" "$paint" "$bare_dialog" "$standin" "$devserver"; do
  [ -f "$f" ] || { echo "run.sh: $f is missing (build the native and win64 trees: ./run build win64)" >&2; exit 2; }
done

# The sizes the lobby gives its player list and its table view on the session's screen
# (1280 x 1024; measured on a screenshot of the lobby in a room), so that the baselines
# work on areas of the same size.
list_size=(298 451)
view_size=656x820

work=$build/bench-room
session=$work/wine
program=$work/program
data=$work/data
mkdir -p "$session"
# A fresh installation with 斗地主's client in place (a stand-in), as the GUI tests make.
rm -rf "$program" "$data"
cp -a "$build/dist" "$program"
(cd "$program" && rm -rf lobbylog.txt acc.dat relation.dat qorvix.ini LobbyClient mavogame.dat gamelist.dat ad)
mkdir -p "$program/ddz"
cp "$standin" "$program/ddz/ddz.exe"
cp -a Tools/DevServer/demo-data "$data"
cp bench/room/rooms.txt "$data/rooms.txt"

server=""
stop_all() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  scripts/wine-session stop "$session" >/dev/null 2>&1 || true
}
trap stop_all EXIT
scripts/wine-session stop "$session" >/dev/null 2>&1 || true  # what a broken run may have left
scripts/wine-session start "$session" >/dev/null

# ---------------------------------------------------------------- 2. the tables' repaint

if [ "$only" != lobby ]; then
  echo "== repainting the room's tables (room_paint_bench.exe, 300 tables, the view $view_size)"
  timeout 300 scripts/wine-session exec "$session" "$paint" --dir "Z:$program" --size "$view_size" >"$work/paint.log" 2>&1 ||
    { echo "run.sh: the paint benchmark failed:" >&2; tail -5 "$work/paint.log" >&2; exit 1; }
  grep -v '^room-state-records' "$work/paint.log" | sed 's/^/  /'
  rm -f "$program/lobbylog.txt"  # the lobby's runs read the log afresh
fi
[ "$only" = paint ] && exit 0

# ---------------------------------------------------------------- 1 and 3: the lobby

"$devserver" --data "$data" --games --max-seconds 900 >"$work/devserver.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q '^listening lobby ' "$work/devserver.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/devserver.log" >&2; echo "run.sh: the dev server did not start" >&2; exit 1; }
  sleep 0.1
done

# A word of the driver's language: quoted, with its quotes doubled and $ kept literal.
word() { local w=${1//\"/\"\"}; printf '"%s"' "${w//\$/\$\$}"; }
big="麦沃游戏*>斗地主*>电信一区*>千人大厅*"
small="麦沃游戏*>斗地主*>电信一区*>小房间*"
script=$work/lobby.gui
bare_out=$work/bare-list.txt
rm -f "$bare_out"
{
  echo "# Generated by bench/room/run.sh."
  echo "failshot $(word "Z:$work/failure.png")"
  echo "timeout 120"
  echo "start $(word "Z:$program/Qorvix.exe") dir=$(word "Z:$program") as=lobby"
  echo "wait-window title=登录 process=lobby"
  echo "set-text 1146 guest"
  echo "set-text 1001 guest123"
  echo "click 1"
  echo "wait-window class=QorvixMainFrame process=lobby"
  echo "wait-tree-item 麦沃官网"
  # Marks: the script reads the resident size while the driver sleeps.
  echo "sleep 2000"
  echo "print mark login"
  echo "sleep 3000"
  echo "tree-dblclick 麦沃游戏*>斗地主*>电信一区*"
  echo "wait-tree-item $(word "$big")"
  for i in $(seq "$entries"); do
    echo "start $(word "Z:$bare_list") $(word "Z:$bare_out") 2000 ${list_size[0]} ${list_size[1]} 3 as=bare$i"
    echo "wait-exit process=bare$i code=0"
    echo "tree-dblclick $(word "$big")"
    echo "wait-msgbox title=房间提示消息 process=lobby"
    echo "press ok"
    if [ "$i" -eq 1 ]; then
      echo "sleep 1000"
      echo "screenshot $(word "Z:$work/room.png")"
    fi
    if [ "$i" -lt "$entries" ]; then
      echo "tree-dblclick $(word "$small")"
      echo "wait-msgbox title=房间提示消息 process=lobby"
      echo "press ok"
    fi
  done
  echo "sleep 2000"
  echo "print mark room"
  echo "sleep 3000"
  # Down through every row of tables, a screenful at a time, so that each is painted.
  echo "wait-window class=QorvixMainFrame process=lobby"
  for _ in $(seq 70); do
    echo "key pagedown pagedown pagedown pagedown pagedown pagedown pagedown pagedown pagedown pagedown id=1310"
    echo "sleep 150"
  done
  echo "sleep 2000"
  echo "screenshot $(word "Z:$work/room-bottom.png")"
  echo "print mark scrolled"
  echo "sleep 3000"
  echo "stop process=lobby timeout=15"
  echo "start $(word "Z:$bare_dialog") as=dialog"
  echo "wait-window title=启动基准 process=dialog"
  echo "sleep 2000"
  echo "print mark dialog"
  echo "sleep 3000"
  echo "stop process=dialog timeout=10"
  echo "print done"
} >"$script"

# The resident size (kB) of the Wine process of this session whose command line names
# PROGRAM; empty when there is none.
resident() {  # PROGRAM
  local p
  for p in /proc/[0-9]*; do
    grep -qaz "^WINEPREFIX=$session/wineprefix\$" "$p/environ" 2>/dev/null || continue
    grep -qaF "$1" "$p/cmdline" 2>/dev/null || continue
    awk '/^VmRSS:/ { print $2 }' "$p/status" 2>/dev/null
    return 0
  done
}

echo "== the lobby in a room of 2000 users and 300 tables ($entries entries; bare list and dialog between)"
driver_log=$work/driver.log
rc=0
scripts/wine-session exec "$session" "$driver" run "Z:$script" >"$driver_log" 2>&1 &
driving=$!
declare -A rss=()
while kill -0 "$driving" 2>/dev/null; do
  for mark in login room scrolled dialog; do
    [ -n "${rss[$mark]:-}" ] && continue
    grep -q "^mark $mark\$" "$driver_log" 2>/dev/null || continue
    case $mark in dialog) name=startup_bare.exe ;; *) name=Qorvix.exe ;; esac
    rss[$mark]=$(resident "$name")
  done
  sleep 0.2
done
wait "$driving" || rc=$?
if [ $rc -ne 0 ]; then
  echo "run.sh: the driver failed (exit $rc):" >&2
  tail -5 "$driver_log" >&2
  exit 1
fi

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Each first batch with the next list shown, for lists of 2000 rows.
tr -d '\r' <"$program/lobbylog.txt" | awk '
  /user list: first batch at / { start = $(NF - 1) }
  /user list: [0-9]+ rows shown at / && start != "" {
    for (i = 1; i <= NF; ++i) if ($i == "rows") rows = $(i - 1)
    if (rows == 2000) printf "%.3f\n", $(NF - 1) - start
    start = ""
  }' >"$work/entries.txt"
lobby=$(median <"$work/entries.txt")
bare=$(awk '{ print $3 }' "$bare_out" | median)
printf '  entry: first batch to the 2000 rows painted   median %8.3f ms  (%s)\n' "$lobby" \
  "$(paste -sd' ' "$work/entries.txt")"
printf '  baseline: 2000 rows into a bare list, painted  median %8.3f ms  (%s samples)\n' "$bare" "$(wc -l <"$bare_out")"
awk -v p="$lobby" -v b="$bare" 'BEGIN { if (b > 0) printf "  ratio entry / bare list: %.2f (target: at most 2)\n", p / b }'

mib() { awk -v k="$1" 'BEGIN { if (k == "") print "?"; else printf "%.1f", k / 1024 }'; }
echo "== resident size (VmRSS of the Wine process)"
printf '  lobby after the login                 %7s MiB\n' "$(mib "${rss[login]:-}")"
printf '  lobby in the room                     %7s MiB  (+%s MiB)\n' "$(mib "${rss[room]:-}")" \
  "$(mib "$(( ${rss[room]:-0} - ${rss[login]:-0} ))")"
printf '  ... after scrolling through all tables %6s MiB  (+%s MiB: the room'"'"'s cost; target at most 16)\n' \
  "$(mib "${rss[scrolled]:-}")" "$(mib "$(( ${rss[scrolled]:-0} - ${rss[login]:-0} ))")"
printf '  bare dialog (startup_bare.exe)        %7s MiB\n' "$(mib "${rss[dialog]:-}")"
# The record sizes are a constant text in the benchmark program, so the 32-bit release
# build's copy, which cannot run here, shows its own.
record_sizes() { strings -a "$1" | awk '/^room-state-records/ && !seen++ { print "  " $0 }'; }
record_sizes "$paint"
if [ -f build/win32/bin/room_paint_bench.exe ]; then
  record_sizes build/win32/bin/room_paint_bench.exe
else
  echo "  (build the win32 tree for the 32-bit release's record sizes: ./run build win32)"
fi
