#!/usr/bin/env bash
# The demo: Qorvix.exe under Wine against the dev server on loopback.
#
#   scripts/demo.sh
#
# Builds what is missing (the native tree for the dev server, the win64 tree for the
# lobby, the stand-in game clients and the GUI driver), checks that the program directory
# build/win64/dist is complete, makes the demo's own program folder
# build/win64/demo-program from it with a stand-in client installed for every demo game
# (<inter>/<inter>.exe), starts the dev server with the demo data and a game server for
# every game, and runs Qorvix.exe under Wine from that folder:
# - on your display when DISPLAY is set and an X server answers there: log in, look
#   around, and close the lobby to end the demo;
# - otherwise on a private Xvfb for DEMO_SECONDS, while the GUI driver logs in with the
#   demo account, saves the game list as text, lets the account's remembered room (斗地主,
#   新手房) greet it, sits down and gets ready (the table's game then starts the stand-in
#   client), and saves a screenshot every DEMO_SHOT_SECONDS into build/win64/demo-shots/.
# The dev server is stopped at the end in every case (and stops by itself after a
# while should this script be killed).
#
# The demo runs from a folder of its own rather than from dist/: dist/ is what the build
# lays out, and the tests and the start-up benchmark take it as a fresh installation, while
# the demo leaves its state there (log, settings, remembered accounts, the downloaded
# catalogue) and installs games. demo-program/ is refreshed from dist/ at every start and
# keeps that state between demos. A stand-in records each start it gets in
# demo-program/<inter>/standin-launches.txt.
#
# Settings (environment):
#   DEMO_DATA          dev server data folder (default Tools/DevServer/demo-data)
#   DEMO_ACCOUNT, DEMO_PASSWORD
#                      the account the Xvfb run logs in with; default: the "account" and
#                      "password" lines of DEMO_DATA/demo.conf (KEY=VALUE), else no login
#   DEVSERVER_ARGS     more dev server options (default: the "devserver" line of demo.conf)
#   DEMO_SECONDS       length of the Xvfb run after the login dialog is up (default 30)
#   DEMO_SHOT_SECONDS  time between screenshots (default 3)
#   DEMO_NATIVE, DEMO_WIN64   the build trees (default build/native, build/win64)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

data=${DEMO_DATA:-Tools/DevServer/demo-data}
native=${DEMO_NATIVE:-build/native}
win64=${DEMO_WIN64:-build/win64}
seconds=${DEMO_SECONDS:-30}
shotEvery=${DEMO_SHOT_SECONDS:-3}
wine=/usr/lib/wine/wine64

say() { printf '== %s\n' "$*"; }
die() { printf 'demo: %s\n' "$*" >&2; exit 1; }

[[ $seconds =~ ^[1-9][0-9]*$ ]] || die "DEMO_SECONDS must be a positive number of seconds"
[[ $shotEvery =~ ^[1-9][0-9]*$ ]] || die "DEMO_SHOT_SECONDS must be a positive number of seconds"
[ -d "$data" ] || die "no demo data folder $data (set DEMO_DATA)"
data=$(cd "$data" && pwd)

# One setting from demo.conf (KEY=VALUE lines; other lines are ignored), or empty.
conf() {
  [ -f "$data/demo.conf" ] || return 0
  sed -nE "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*(.*[^[:space:]])?[[:space:]]*\$/\\1/p" "$data/demo.conf" | tail -1
}
account=${DEMO_ACCOUNT-$(conf account)}
password=${DEMO_PASSWORD-$(conf password)}
read -r -a serverArgs <<<"${DEVSERVER_ARGS-$(conf devserver)}"

# ---------------------------------------------------------------- build what is missing

# TREE NAME TARGET FILE: when FILE is missing, builds a standard tree whole through ./run
# (configuring it first if needed; dist/ then gets its assets too), or TARGET in another
# configured tree.
need() {
  local tree=$1 name=$2 target=$3 file=$4
  [ -f "$file" ] && return 0
  if [ "$tree" = "build/$name" ]; then
    say "$file is missing: building $tree"
    ./run build "$name"
  elif [ -f "$tree/build.ninja" ]; then
    say "$file is missing: building $target in $tree"
    cmake --build "$tree" --target "$target"
  else
    die "$tree is not a configured build tree"
  fi
  [ -f "$file" ] || die "$file was not built"
}
need "$native" native devserver "$native/bin/devserver"
dist=$win64/dist
need "$win64" win64 Qorvix "$dist/Qorvix.exe"
need "$win64" win64 qorvix-gui-driver "$win64/bin/qorvix-gui-driver.exe"
need "$win64" win64 standin_games "$win64/games/ddz/ddz.exe"
win64=$(cd "$win64" && pwd)
dist=$win64/dist

# What the lobby reads from its program directory before the login: without any of these
# it stops at start-up (service.ini only names the web site and the default lobby host).
missing=()
for f in Qorvix.exe Mavo.dll MavoDraw.dll Resona.dll CommRes.pak cloths/0/set.ini cloths/1/set.ini service.ini mvcc.db; do
  [ -e "$dist/$f" ] || missing+=("$f")
done
if [ ${#missing[@]} -gt 0 ]; then
  die "$dist is not a complete program directory (missing: ${missing[*]}); build the whole tree: ./run build win64"
fi

# The demo's program folder: dist/ over what earlier demos left, then the games. To the
# lobby a game is installed when <program folder>/<inter>/<inter>.exe exists with an icon
# and a version, which the stand-ins have (each with its game's catalogue version).
program=$win64/demo-program
mkdir -p "$program"
cp -a "$dist/." "$program/"
installed=()
for exe in "$win64"/games/*/*.exe; do
  [ -f "$exe" ] || continue
  inter=$(basename "$(dirname "$exe")")
  mkdir -p "$program/$inter"
  cp -f "$exe" "$program/$inter/$inter.exe"
  installed+=("$inter")
done
[ ${#installed[@]} -gt 0 ] || die "no stand-in game client in $win64/games (build them: cmake --build $win64 --target standin_games)"
# The private conversations keep their daily logs: the lobby writes them only into an
# existing folder "chat".
mkdir -p "$program/chat"
# "找空位" sits down at the seat it finds, so that the demo plays without aiming at a seat.
mkdir -p "$program/LobbyClient"
config=$program/LobbyClient/config.dat
if [ ! -f "$config" ]; then
  printf '[Settings]\r\nFindAutoSit=1\r\n' >"$config"
elif ! grep -q '^FindAutoSit=' "$config"; then
  if grep -q '^\[Settings\]' "$config"; then
    sed -i 's/^\[Settings\]\r\?$/&\nFindAutoSit=1\r/' "$config"
  else
    printf '[Settings]\r\nFindAutoSit=1\r\n' >>"$config"
  fi
fi
# The sample table plug-in draws 中国象棋's tables (a game with its own plug-in).
for plugin in "$win64"/plugins/xq/xq.dll; do
  [ -f "$plugin" ] && cp -f "$plugin" "$program/xq/xq.dll"
done

# ---------------------------------------------------------------- the display

# True when DISPLAY names an X server that accepts connections (xdpyinfo when there is
# one, else a connection to the server's socket).
display_usable() {
  [ -n "${DISPLAY:-}" ] || return 1
  if command -v xdpyinfo >/dev/null; then
    timeout 5 xdpyinfo >/dev/null 2>&1
    return
  fi
  timeout 5 python3 - "$DISPLAY" <<'PY' >/dev/null 2>&1
import re, socket, sys
m = re.fullmatch(r"(?:unix)?(?P<host>[^:]*):(?P<n>\d+)(?:\.\d+)?", sys.argv[1])
if not m:
    sys.exit(1)
n = int(m["n"])
if m["host"] in ("", "unix"):
    s = socket.socket(socket.AF_UNIX)
    s.connect(f"/tmp/.X11-unix/X{n}")
else:
    socket.create_connection((m["host"], 6000 + n), timeout=3)
PY
}
onDisplay=0
display_usable && onDisplay=1

# ---------------------------------------------------------------- the dev server

serverLog=$win64/demo-devserver.log
serverPid=""
xvfbSession=0
finish() {
  if [ -n "$serverPid" ] && kill -0 "$serverPid" 2>/dev/null; then
    kill "$serverPid" 2>/dev/null || true
    wait "$serverPid" 2>/dev/null || true
    say "dev server stopped; its packet log: $serverLog"
  fi
  if [ $xvfbSession = 1 ]; then scripts/wine-session stop "$win64" || true; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

# It ends by itself after a while even if this script is killed: four hours with a
# display, the run's length plus two minutes without.
serverSeconds=14400
[ $onDisplay = 1 ] || serverSeconds=$((seconds + 120))
say "starting the dev server (lobby 7020, shop 7021, a game server on every game's port) with $data"
# Every game's server (--games), a crowd in every room that lives (--live-ms), an invitation
# after each change of the game settings in a room (--invite-on-conditions), the room chat
# of the data folder's chat.txt over and over; the options of demo.conf or DEVSERVER_ARGS
# come last and win.
chatArgs=()
[ -f "$data/chat.txt" ] && chatArgs=(--chat-script "$data/chat.txt" --chat-repeat)
"$native/bin/devserver" --data "$data" --account-file "$data/registered.txt" --games --live-ms 2000 --invite-on-conditions "${chatArgs[@]}" --max-seconds "$serverSeconds" \
  "${serverArgs[@]}" >"$serverLog" 2>&1 &
serverPid=$!
for _ in $(seq 100); do
  grep -q '^listening lobby ' "$serverLog" 2>/dev/null && break
  kill -0 "$serverPid" 2>/dev/null || { cat "$serverLog" >&2; die "the dev server did not start (is port 7020, 7021 or a game port 7101 to 7105 taken?)"; }
  sleep 0.1
done
grep '^listening ' "$serverLog" | sed 's/^/   /'

# ---------------------------------------------------------------- what to do

cat <<TEXT

Qorvix.exe runs under Wine from $program (its program directory, made from
$dist) against the dev server on 127.0.0.1. Installed stand-in game clients:
${installed[*]}; each start of one is recorded in $program/<inter>/standin-launches.txt.
TEXT
for readme in "$data"/README*; do
  [ -f "$readme" ] || continue
  echo "From $readme:"
  sed 's/^/   /' "$readme"
  echo
  break
done
[ -n "$account" ] && echo "Demo account: $account  password: $password"
if [ $onDisplay = 1 ]; then
  cat <<TEXT
It opens on your display ($DISPLAY): log in with a demo account in "登录" (the server box
holds 127.0.0.1); the lobby downloads the catalogue and shows the game list with its
online counts. Try a wrong password, or the accounts that are refused. Close the lobby to
end the demo; the dev server stops with it.

TEXT
else
  shots=$win64/demo-shots
  cat <<TEXT
No usable display (DISPLAY is ${DISPLAY:-not set}): the lobby runs on a private Xvfb for
$seconds s; a screenshot every $shotEvery s goes to $shots/.
$( [ -n "$account" ] && echo "The driver logs in as $account when the login dialog \"登录\" is up, and writes the game list to $shots/gamelist.txt." ||
   echo "No demo account is known (DEMO_ACCOUNT or demo.conf), so it stays at the login dialog.")

TEXT
fi

# ---------------------------------------------------------------- the lobby

if [ $onDisplay = 1 ]; then
  # The session's prefix, made ready once by the Wine harness, with the user's display.
  scripts/wine-session start "$win64" >/dev/null
  scripts/wine-session stop "$win64"
  rc=0
  (
    export WINEPREFIX=$win64/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" LC_ALL=zh_CN.UTF-8
    export HOME=$win64/wine-session/home
    cd "$program" && "$wine" "$program/Qorvix.exe"
  ) || rc=$?
  say "the lobby exited with $rc"
  exit 0
fi

rm -rf "$shots"
mkdir -p "$shots"
# Words of the driver's language: quoted, quotes doubled, $ kept literal.
word() { local w=${1//\"/\"\"}; printf '"%s"' "${w//\$/\$\$}"; }
script=$shots/demo.gui
{
  echo "# Generated by scripts/demo.sh."
  echo "failshot $(word "Z:$shots/failure.png")"
  echo "start $(word "Z:$program/Qorvix.exe") dir=$(word "Z:$program") as=lobby"
  echo "wait-window title=登录 process=lobby timeout=60 as=login"
  echo "elapsed"
  echo "sleep 500"  # until X has drawn it
  echo "screenshot $(word "Z:$shots/shot-000.png")"
  if [ -n "$account" ]; then
    # The login dialog's account box (1146), password (1001) and OK button; then the main
    # window, once its game list has items (the catalogue's own link is the last one).
    echo "set-text 1146 $(word "$account")"
    echo "set-text 1001 $(word "$password")"
    echo "click 1"
    echo "wait-window class=QorvixMainFrame process=lobby"
    echo "wait-tree-item 麦沃官网 timeout=60"
    echo "print logged in"
    echo "tree file=$(word "Z:$shots/gamelist.txt")"
    # The account's remembered room (斗地主, 新手房) greets, then the demo sits down where a
    # table waits for players and gets ready: the table's game starts the stand-in client.
    echo "wait-msgbox title=房间提示消息 process=lobby timeout=60"
    echo "screenshot $(word "Z:$shots/room-notice.png")"
    echo "press ok"
    echo "wait-window class=QorvixMainFrame process=lobby"
    echo "wait-text 1301 contains=新手房"
    echo "click 1303"
    echo "wait-text 1307 contains=已坐下"
    echo "click 114"
    echo "print seated and ready"
    # A line in the room's chat (the input 1232, send 1): the server sends it back.
    echo "set-text 1232 $(word "大家好,我来了 :)")"
    echo "click 1"
    echo "wait-text 1181 contains=$(word "大家好,我来了")"
    echo "print said hello in the room's chat"
  fi
  n=$((seconds / shotEvery))
  for i in $(seq "$n"); do
    echo "sleep $((shotEvery * 1000))"
    echo "screenshot $(word "Z:$shots/$(printf 'shot-%03d.png' "$i")")"
  done
  echo "stop process=lobby timeout=10"
} >"$script"

xvfbSession=1
# A game client started during the run ends by itself before the session stops.
export QORVIX_STANDIN_SECONDS=$((seconds + 5))
scripts/wine-session start "$win64" >/dev/null
rc=0
scripts/wine-session exec "$win64" "$win64/bin/qorvix-gui-driver.exe" run "Z:$script" >"$shots/driver.log" 2>&1 || rc=$?
grep -v '^screenshot ' "$shots/driver.log" | sed 's/^/   /'
count=$(find "$shots" -name 'shot-*.png' | wc -l)
say "$count screenshots in $shots/ (shot-000.png: the login dialog; the later ones: the lobby)"
[ -f "$shots/gamelist.txt" ] && say "the game list after the login, as text: $shots/gamelist.txt"
if [ $rc -ne 0 ]; then
  say "the driver stopped early (exit $rc)$([ -f "$shots/failure.png" ] && echo "; the screen at that moment: $shots/failure.png")"
  exit 1
fi
