#!/usr/bin/env bash
# Cross-builds Qorvix's third-party libraries (TinyXML-2, SQLite 3, libcurl,
# zlib) for MinGW from Debian source packages and caches them outside the repo.
#
#   scripts/deps.sh build                  build whatever is missing (idempotent)
#   scripts/deps.sh prefixes <target>      ';'-separated prefixes for CMAKE_PREFIX_PATH
#   scripts/deps.sh runtime-dlls <target>  DLLs to copy next to the programs
#
# <target> is x86_64-w64-mingw32 or i686-w64-mingw32.
# Cache root: ${QORVIX_CACHE:-$HOME/.cache/qorvix}/deps
set -euo pipefail

TARGETS=(x86_64-w64-mingw32 i686-w64-mingw32)
LIBS=(zlib tinyxml2 sqlite3 curl)   # curl last: it links the zlib prefix
JOBS=2

# Bump when build flags change, so cached prefixes built the old way are redone.
RECIPE=1

CACHE="${QORVIX_CACHE:-$HOME/.cache/qorvix}/deps"
SRC_DIR="$CACHE/src"
BUILD_DIR="$CACHE/build"
LOG_DIR="$CACHE/logs"
SOURCES_FILE=/etc/apt/sources.list.d/qorvix-src.sources

die() { echo "deps.sh: $*" >&2; exit 1; }

usage() {
  sed -n '5,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

check_target() {
  local t
  for t in "${TARGETS[@]}"; do [[ $1 == "$t" ]] && return 0; done
  die "unknown target '$1' (expected one of: ${TARGETS[*]})"
}

# ---------------------------------------------------------------- apt helpers

# Another apt/dpkg run may hold the locks (e.g. the setup still installing):
# wait for it instead of failing.
apt_retry() {
  local i out
  for i in $(seq 1 60); do
    if out=$("$@" 2>&1); then return 0; fi
    if grep -qiE 'could not get lock|unable to (acquire|lock)|is another process using it' <<<"$out"; then
      echo "deps.sh: apt is busy, waiting ($i/60)..." >&2
      sleep 10
      continue
    fi
    printf '%s\n' "$out" >&2
    return 1
  done
  die "gave up waiting for the apt lock"
}

APT_UPDATED=0
apt_update() {
  echo "apt-get update (source lists)" >&2
  apt_retry apt-get update -q
  APT_UPDATED=1
}

ensure_deb_src() {
  [[ -f $SOURCES_FILE ]] && return 0
  (( EUID == 0 )) || die "root is needed once to add $SOURCES_FILE and run apt-get update"
  [[ -f /usr/share/keyrings/debian-archive-keyring.gpg ]] \
    || die "missing /usr/share/keyrings/debian-archive-keyring.gpg (package debian-archive-keyring)"
  cat >"$SOURCES_FILE" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_update
}

# Sets REPLY to the newest version (with epoch) of a source package known to apt.
src_version() {
  local pkg=$1 out v best=
  if ! out=$(apt-cache showsrc --only-source "$pkg" 2>/dev/null) || [[ -z $out ]]; then
    # Source lists missing or stale: refresh once, then ask again.
    (( APT_UPDATED )) && die "apt knows no source package '$pkg'"
    apt_update
    out=$(apt-cache showsrc --only-source "$pkg") || die "apt knows no source package '$pkg'"
  fi
  while read -r v; do
    if [[ -z $best ]] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done < <(awk '/^Version:/ {print $2}' <<<"$out")
  [[ -n $best ]] || die "no version found for source package '$pkg'"
  REPLY=$best
}

# 1:1.2.13.dfsg-1 -> 1.2.13 ; 9.0.0+dfsg-3.1 -> 9.0.0 ; 7.88.1-10+deb12u15 -> 7.88.1
upstream_version() {
  local v=${1#*:}
  v=${v%-*}
  v=${v%%[+.]dfsg*}
  v=${v%%+ds*}
  echo "$v"
}

src_dir() { echo "$SRC_DIR/${1}_${2#*:}"; }

# Unpacks with Debian's patches applied into $SRC_DIR/<pkg>_<version>/.
fetch_source() {
  local pkg=$1 ver=$2 dir=$3
  fresh_dir "$dir"
  # APT::Sandbox::User=root: _apt cannot write into root's cache directory.
  (cd "$dir" && apt-get source -q -o APT::Sandbox::User=root "$pkg=$ver")
  find "$dir" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' >"$dir/.unpacked"
}

unpacked_tree() {
  local tree
  tree=$(head -n1 "$1/.unpacked")
  [[ -n $tree && -d $1/$tree ]] || die "bad unpacked source in $1 (remove it and retry)"
  echo "$1/$tree"
}

# --------------------------------------------------------------- tool checks

check_tools() {
  local missing=() t
  # Native C compiler for SQLite's amalgamation generator; the image normally has it.
  if ! command -v cc >/dev/null; then
    apt_retry apt-get install -y --no-install-recommends gcc libc6-dev
  fi
  local tools=(cmake:cmake ninja:ninja-build tclsh:tcl make:make cc:gcc
               dpkg-source:dpkg-dev apt-get:apt)
  for t in "${TARGETS[@]}"; do
    local p=${t%%-*}; p=${p/_/-}   # x86_64 -> x86-64 as in the Debian package names
    tools+=("$t-gcc-posix:gcc-mingw-w64-$p-posix" "$t-g++-posix:g++-mingw-w64-$p-posix"
            "$t-ar:binutils-mingw-w64-$p" "$t-windres:binutils-mingw-w64-$p"
            "$t-objdump:binutils-mingw-w64-$p")
    [[ -f /usr/$t/include/zlib.h && -f /usr/$t/lib/libz.dll.a ]] || missing+=("/usr/$t/lib/libz.dll.a (libz-mingw-w64-dev)")
    [[ -f /usr/$t/lib/zlib1.dll ]] || missing+=("/usr/$t/lib/zlib1.dll (libz-mingw-w64)")
  done
  for t in "${tools[@]}"; do
    command -v "${t%%:*}" >/dev/null || missing+=("${t%%:*} (${t#*:})")
  done
  if (( ${#missing[@]} )); then
    printf 'deps.sh: missing build tools/files (install the packages in parentheses):\n' >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
  fi
}

# ------------------------------------------------------------ step machinery

# step <label> <log> <command...>: runs the command with its output in the log,
# prints one line; on failure shows the log's tail and stops.
step() {
  local label=$1 log=$2; shift 2
  local t0=$SECONDS rc
  mkdir -p "$(dirname "$log")"
  printf '%-58s ' "$label"
  set +e
  ( set -e; "$@" ) >"$log" 2>&1
  rc=$?
  set -e
  if (( rc != 0 )); then
    echo "FAILED"
    echo "----- last lines of $log -----" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  echo "done in $((SECONDS - t0))s"
}

# Stamp content: recipe, package version and anything else the build used.
stamp_ok() { [[ -f $1/.done && "$(cat "$1/.done")" == "$2" ]]; }

fresh_dir() { rm -rf "$1"; mkdir -p "$1"; }

# ------------------------------------------------------------------- zlib
# Not built: Debian's libz-mingw-w64(-dev) already ships it per target. It is
# copied into a prefix of its own so CMake finds it like the other libraries.

ZLIB_DEBVER=
zlib_version() {
  [[ -n $ZLIB_DEBVER ]] || ZLIB_DEBVER=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
  echo "$ZLIB_DEBVER"
}

install_zlib() {
  local t=$1 prefix=$2
  fresh_dir "$prefix"
  mkdir -p "$prefix"/{include,lib,bin}
  cp /usr/"$t"/include/{zlib.h,zconf.h} "$prefix/include/"
  cp /usr/"$t"/lib/{libz.a,libz.dll.a} "$prefix/lib/"
  cp /usr/"$t"/lib/zlib1.dll "$prefix/bin/"
}

# --------------------------------------------------------------- TinyXML-2
# A single source file: compiled straight into a static library.

build_tinyxml2() {
  local t=$1 src=$2 prefix=$3 ver=$4
  local b="$BUILD_DIR/$t/tinyxml2"
  fresh_dir "$b"; fresh_dir "$prefix"
  mkdir -p "$prefix"/{include,lib/cmake/tinyxml2}
  "$t-g++-posix" -O2 -Wall -c "$src/tinyxml2.cpp" -o "$b/tinyxml2.o"
  "$t-ar" rcs "$prefix/lib/libtinyxml2.a" "$b/tinyxml2.o"
  cp "$src/tinyxml2.h" "$prefix/include/"
  # Same target name as upstream's CMake package, so find_package(tinyxml2) works.
  cat >"$prefix/lib/cmake/tinyxml2/tinyxml2-config.cmake" <<EOF
get_filename_component(_tx2_prefix "\${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(tinyxml2_VERSION "$ver")
if(NOT TARGET tinyxml2::tinyxml2)
  add_library(tinyxml2::tinyxml2 STATIC IMPORTED)
  set_target_properties(tinyxml2::tinyxml2 PROPERTIES
    IMPORTED_LOCATION "\${_tx2_prefix}/lib/libtinyxml2.a"
    INTERFACE_INCLUDE_DIRECTORIES "\${_tx2_prefix}/include")
endif()
unset(_tx2_prefix)
EOF
  cat >"$prefix/lib/cmake/tinyxml2/tinyxml2-config-version.cmake" <<EOF
set(PACKAGE_VERSION "$ver")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
EOF
}

# ------------------------------------------------------------------ SQLite
# The Debian source is the full tree; the single-file amalgamation is
# generated once natively (needs tclsh) and then compiled per target.
# Only the DLL is installed: with no libsqlite3.a beside the import library,
# a link with -static cannot quietly take a second, private copy of SQLite.

make_sqlite_amalgamation() {
  local src=$1 out=$2
  fresh_dir "$out"
  (cd "$out" && "$src/configure" --disable-tcl && make -j"$JOBS" sqlite3.c)
}

SQLITE_CFLAGS=(
  -O2
  -DSQLITE_THREADSAFE=1
  -DSQLITE_ENABLE_FTS5
  -DSQLITE_ENABLE_MATH_FUNCTIONS
  -DSQLITE_ENABLE_COLUMN_METADATA
)

build_sqlite3() {
  local t=$1 amalg=$2 prefix=$3
  local b="$BUILD_DIR/$t/sqlite3"
  fresh_dir "$b"; fresh_dir "$prefix"
  mkdir -p "$prefix"/{include,lib,bin}
  "$t-gcc-posix" "${SQLITE_CFLAGS[@]}" -c "$amalg/sqlite3.c" -o "$b/sqlite3.o"
  # -static-libgcc: no libgcc DLL to ship alongside.
  "$t-gcc-posix" -shared -s -static-libgcc -o "$prefix/bin/sqlite3.dll" "$b/sqlite3.o" \
    -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
  cp "$amalg/sqlite3.h" "$amalg/sqlite3ext.h" "$prefix/include/"
}

# ----------------------------------------------------------------- libcurl

build_curl() {
  local t=$1 src=$2 prefix=$3 zlib_prefix=$4
  local b="$BUILD_DIR/$t/curl"
  fresh_dir "$b"; fresh_dir "$prefix"
  # Every optional dependency is switched off explicitly, so nothing from the
  # Linux host can be picked up; zlib is given by path.
  cmake -G Ninja -S "$src" -B "$b" \
    -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER="$t-gcc-posix" \
    -DCMAKE_RC_COMPILER="$t-windres" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc \
    -DBUILD_SHARED_LIBS=ON \
    -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF \
    -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON \
    -DCURL_USE_OPENSSL=OFF \
    -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_LIBSSH=OFF \
    -DCURL_USE_LIBPSL=OFF \
    -DUSE_NGHTTP2=OFF \
    -DUSE_LIBIDN2=OFF \
    -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF \
    -DCURL_DISABLE_LDAP=ON \
    -DCURL_DISABLE_LDAPS=ON \
    -DCURL_CA_BUNDLE=none \
    -DCURL_CA_PATH=none \
    -DCURL_ZLIB=ON \
    -DZLIB_INCLUDE_DIR="$zlib_prefix/include" \
    -DZLIB_LIBRARY="$zlib_prefix/lib/libz.dll.a"
  cmake --build "$b" -j"$JOBS"
  cmake --install "$b" --strip
  rm -f "$prefix/bin/curl-config"   # a POSIX shell script, of no use on Windows
  # libcurl loads zlib1.dll at run time: keep it beside libcurl.
  cp "$zlib_prefix/bin/zlib1.dll" "$prefix/bin/"
}

# ------------------------------------------------------------------ commands

manifest() { echo "$CACHE/$1/prefixes.txt"; }

cmd_build() {
  check_tools
  mkdir -p "$CACHE" "$SRC_DIR" "$BUILD_DIR" "$LOG_DIR"
  # One build at a time per cache (CI and a developer's configure may overlap).
  exec 9>"$CACHE/.lock"
  if ! flock -n 9; then
    echo "waiting for another deps.sh build to finish..."
    flock 9
  fi

  ensure_deb_src

  local -A debver upver
  local lib
  for lib in tinyxml2 sqlite3 curl; do
    src_version "$lib"
    debver[$lib]=$REPLY
    upver[$lib]=$(upstream_version "${debver[$lib]}")
  done
  debver[zlib]=$(zlib_version)
  upver[zlib]=$(upstream_version "${debver[zlib]}")

  local -A stamp
  for lib in "${LIBS[@]}"; do stamp[$lib]="recipe=$RECIPE $lib=${debver[$lib]}"; done
  stamp[curl]+=" zlib=${debver[zlib]}"

  # Sources are fetched only when some prefix needs them.
  local -A need
  local t
  for t in "${TARGETS[@]}"; do
    for lib in "${LIBS[@]}"; do
      stamp_ok "$CACHE/$t/$lib-${upver[$lib]}" "${stamp[$lib]}" || need[$lib]=1
    done
  done

  local -A tree
  local dir
  for lib in tinyxml2 sqlite3 curl; do
    [[ -n ${need[$lib]:-} ]] || continue
    dir=$(src_dir "$lib" "${debver[$lib]}")
    if [[ ! -f $dir/.unpacked ]]; then
      step "source    $lib ${debver[$lib]}" "$LOG_DIR/source-$lib.log" \
        fetch_source "$lib" "${debver[$lib]}" "$dir"
    fi
    tree[$lib]=$(unpacked_tree "$dir")
  done

  local amalg="$BUILD_DIR/sqlite3-amalgamation-${debver[sqlite3]#*:}"
  if [[ -n ${need[sqlite3]:-} ]] && ! stamp_ok "$amalg" "${stamp[sqlite3]}"; then
    step "native    sqlite3 ${upver[sqlite3]} amalgamation" "$LOG_DIR/native-sqlite3-amalgamation.log" \
      make_sqlite_amalgamation "${tree[sqlite3]}" "$amalg"
    echo "${stamp[sqlite3]}" >"$amalg/.done"
  fi

  for t in "${TARGETS[@]}"; do
    local -A prefix=()
    for lib in "${LIBS[@]}"; do prefix[$lib]="$CACHE/$t/$lib-${upver[$lib]}"; done

    for lib in "${LIBS[@]}"; do
      local p=${prefix[$lib]} label
      label=$(printf '%-19s %s %s' "$t" "$lib" "${upver[$lib]}")
      if stamp_ok "$p" "${stamp[$lib]}"; then
        printf '%-58s ready\n' "$label"
        continue
      fi
      rm -f "$p/.done"
      local log="$LOG_DIR/$t-$lib.log"
      case $lib in
        zlib)     step "$label" "$log" install_zlib "$t" "$p" ;;
        tinyxml2) step "$label" "$log" build_tinyxml2 "$t" "${tree[tinyxml2]}" "$p" "${upver[tinyxml2]}" ;;
        sqlite3)  step "$label" "$log" build_sqlite3 "$t" "$amalg" "$p" ;;
        curl)     step "$label" "$log" build_curl "$t" "${tree[curl]}" "$p" "${prefix[zlib]}" ;;
      esac
      echo "${stamp[$lib]}" >"$p/.done"
    done

    local m
    m=$(manifest "$t")
    for lib in "${LIBS[@]}"; do echo "${prefix[$lib]}"; done >"$m.tmp"
    mv "$m.tmp" "$m"
  done
}

# Prefixes recorded by the last build, each checked to be complete.
ready_prefixes() {
  local t=$1 m p
  check_target "$t"
  m=$(manifest "$t")
  [[ -f $m ]] || die "dependencies for $t are not built (run: scripts/deps.sh build)"
  while IFS= read -r p; do
    [[ -f $p/.done ]] || die "$p is incomplete (run: scripts/deps.sh build)"
    echo "$p"
  done <"$m"
}

cmd_prefixes() {
  local list
  list=$(ready_prefixes "$1")
  paste -sd';' <<<"$list"
}

cmd_runtime_dlls() {
  local list p dll
  list=$(ready_prefixes "$1")
  local -A seen=()
  while IFS= read -r p; do
    for dll in "$p"/bin/*.dll; do
      [[ -f $dll ]] || continue
      # zlib1.dll sits in two prefixes; the caller needs one copy.
      [[ -n ${seen[${dll##*/}]:-} ]] && continue
      seen[${dll##*/}]=1
      echo "$dll"
    done
  done <<<"$list"
}

case ${1:-} in
  build)        [[ $# -eq 1 ]] || usage; cmd_build ;;
  prefixes)     [[ $# -eq 2 ]] || usage; cmd_prefixes "$2" ;;
  runtime-dlls) [[ $# -eq 2 ]] || usage; cmd_runtime_dlls "$2" ;;
  *)            usage ;;
esac
