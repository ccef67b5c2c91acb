#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` makes the three Debian packages of the build, laid out as
# Debian lays out games: quorrel (the game, the playtest, their data, the
# desktop's files), quorrel-server (the server alone, with a systemd unit
# that verifies) and quorrel-data (the level's models, which both read: the
# server plays the levels too). Each Depends covers every library its
# programs load, and the data package of the same version; the server's
# names no graphics or audio library; one version everywhere;
# lintian --pedantic reports no error or warning; and the unpacked game shows
# a level whatever files its working directory holds.
source "$(dirname "$0")/lib.sh"

build_dir=$(dirname "$QUORREL")
version=$(sed -n 's/^project(Quorrel VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
released=$(sed -n 's/^set(QUORREL_RELEASE_DATE \([0-9-]*\))$/\1/p' "$SRC/CMakeLists.txt")
arch=$(dpkg --print-architecture)
# -B: the packages and CPack's staging tree go to the test's folder, not the build's.
if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log"; fail "cpack -G DEB"; finish
fi
game_deb="$WORK/out/quorrel_${version}_${arch}.deb"
server_deb="$WORK/out/quorrel-server_${version}_${arch}.deb"
data_deb="$WORK/out/quorrel-data_${version}_all.deb"
for deb in "$game_deb" "$server_deb" "$data_deb"; do
  check "a package named $(basename "$deb")" test -f "$deb"
  [ -f "$deb" ] || finish
done
check "no other package" test "$(ls "$WORK/out"/*.deb | wc -l)" = 3

# One version: what CMakeLists.txt says is what every file that carries it
# says; a line that fails names the file to edit.
zchangelog=$(dpkg-deb --fsys-tarfile "$game_deb" | tar -xO ./usr/share/doc/quorrel/changelog.gz | zcat)
newest=$(sed -n '1s/^quorrel (\([^)]*\)).*/\1/p' <<<"$zchangelog")
check "app/package/changelog's newest entry ($newest) is CMakeLists.txt's version $version" \
  test "$newest" = "$version"
newest_day=$(date -u -d "$(sed -n 's/^ -- .*>  //p' <<<"$zchangelog" | head -n 1)" +%F 2>/dev/null)
check "app/package/changelog's newest entry is of $released (QUORREL_RELEASE_DATE; it says $newest_day)" \
  test "$newest_day" = "$released"
metainfo=$(dpkg-deb --fsys-tarfile "$game_deb" | tar -xO ./usr/share/metainfo/io.github.quorrel.Quorrel.metainfo.xml)
check "the metainfo's newest release is $version of $released" \
  grep -qF "<release version=\"$version\" date=\"$released\">" <<<"$metainfo"
for pkg in quorrel:quorrel quorrel:quorrel_playtest quorrel-server:quorrel_server quorrel-server:quorrel_list; do
  deb=$WORK/out/${pkg%%:*}_${version}_${arch}.deb page=${pkg#*:}
  th=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/man/man6/$page.6.gz" | zcat | grep '^\.TH')
  check "the manual page $page(6) is of Quorrel $version ($th)" \
    test "$th" = ".TH ${page^^} 6 $released \"Quorrel $version\" \"Games\""
done

field() { dpkg-deb -f "$1" "$2"; }
for deb in "$game_deb" "$server_deb" "$data_deb"; do
  name=$(basename "$deb" | sed 's/_.*//')
  want_arch=$arch
  [ "$deb" = "$data_deb" ] && want_arch=all
  check "$name: Package: $name" test "$(field "$deb" Package)" = "$name"
  check "$name: Version: $version" test "$(field "$deb" Version)" = "$version"
  check "$name: Section: games" test "$(field "$deb" Section)" = games
  check "$name: Architecture: $want_arch" test "$(field "$deb" Architecture)" = "$want_arch"
  check "$name: a maintainer with an address" grep -qE '<[^@>]+@[^>]+>' <<<"$(field "$deb" Maintainer)"
  check "$name: a one-line synopsis and a longer description" test "$(field "$deb" Description | wc -l)" -gt 2
done

# Each library a program loads comes from a package that its own package's
# Depends names; the server's Depends name nothing of graphics or sound.
multiarch=$(gcc -print-multiarch)
# Each unpacked with the data package beside it, as each is installed.
dpkg-deb -x "$game_deb" "$WORK/root"
dpkg-deb -x "$data_deb" "$WORK/root"
dpkg-deb -x "$server_deb" "$WORK/server"
dpkg-deb -x "$data_deb" "$WORK/server"
for deb in "$game_deb" "$server_deb"; do
  check "$(field "$deb" Package) depends on quorrel-data of its version" \
    grep -qF "quorrel-data (= $version)" <<<"$(field "$deb" Depends)"
done
for entry in "$game_deb:$WORK/root:quorrel" "$game_deb:$WORK/root:quorrel_playtest" \
             "$server_deb:$WORK/server:quorrel_server" "$server_deb:$WORK/server:quorrel_list"; do
  IFS=: read -r deb tree program <<<"$entry"
  depended=$(field "$deb" Depends | tr ',|' '\n\n' | awk '{ print $1 }')
  for soname in $(objdump -p "$tree/usr/games/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    # The native architecture's copy: another's (libc6-i386 has a libm.so.6 too) is not the one loaded.
    owner=$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | head -n 1 | cut -d: -f1)
    if [ -z "$owner" ]; then
      fail "$program needs $soname, which no installed package holds"
      continue
    fi
    check "$program's $soname is depended on ($owner)" grep -qxF "$owner" <<<"$depended"
  done
done
server_depends=$(field "$server_deb" Depends)
echo "quorrel-server Depends: $server_depends"
# Bullet is the server's: it plays the levels itself.
check "quorrel-server depends on no graphics or audio library" \
  bash -c "! grep -qiE 'gl|x11|xcb|openal|audio|graphics|window|mesa|sndfile|vorbis|flac|freetype' <<<'$server_depends'"
check "quorrel-server depends on Bullet, whose levels it plays" grep -qi 'bullet' <<<"$server_depends"
check "quorrel-server depends on libsodium, whose keys and seals it uses" grep -q 'libsodium' <<<"$server_depends"
check "quorrel-server depends on SQLite and libpq, where it keeps records" \
  bash -c "grep -q 'libsqlite3-0' <<<'$server_depends' && grep -q 'libpq5' <<<'$server_depends'"
check "the game depends on neither: its records client only asks a server" \
  bash -c "! grep -qE 'libsqlite3|libpq' <<<'$(field "$game_deb" Depends)'"

# The files, where Debian puts a game's: programs in /usr/games, data in
# /usr/share/games/quorrel, the unit in /lib/systemd/system.
list() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sort; }
expected_game=(./usr/games/quorrel ./usr/games/quorrel_playtest
               ./usr/share/applications/quorrel.desktop ./usr/share/metainfo/io.github.quorrel.Quorrel.metainfo.xml
               ./usr/share/doc/quorrel/copyright ./usr/share/doc/quorrel/changelog.gz
               ./usr/share/man/man6/quorrel.6.gz ./usr/share/man/man6/quorrel_playtest.6.gz
               ./usr/share/games/quorrel/icons/hicolor/64x64/apps/quorrel.png)
for size in 16 32 48 64 128 256; do expected_game+=("./usr/share/icons/hicolor/${size}x${size}/apps/quorrel.png"); done
for file in $(cd "$SRC/data" && find . -path ./icons -prune -o -type f ! -name '*.obj' -print); do
  expected_game+=("./usr/share/games/quorrel/${file#./}")
done
expected_data=(./usr/share/games/quorrel/pyramid.obj ./usr/share/games/quorrel/tower.obj
               ./usr/share/doc/quorrel-data/copyright ./usr/share/doc/quorrel-data/changelog.gz)
expected_server=(./usr/games/quorrel_server ./usr/games/quorrel_list ./lib/systemd/system/quorrel-server.service
                 ./usr/share/doc/quorrel-server/copyright ./usr/share/doc/quorrel-server/changelog.gz
                 ./usr/share/man/man6/quorrel_server.6.gz ./usr/share/man/man6/quorrel_list.6.gz)
echo "quorrel holds:"; list "$game_deb" | sed 's/^/  /'
echo "quorrel-server holds:"; list "$server_deb" | sed 's/^/  /'
check "quorrel holds exactly its files" \
  test "$(list "$game_deb")" = "$(printf '%s\n' "${expected_game[@]}" | sort)"
check "quorrel-server holds exactly its files" \
  test "$(list "$server_deb")" = "$(printf '%s\n' "${expected_server[@]}" | sort)"
echo "quorrel-data holds:"; list "$data_deb" | sed 's/^/  /'
check "quorrel-data holds exactly its files" \
  test "$(list "$data_deb")" = "$(printf '%s\n' "${expected_data[@]}" | sort)"

for deb in "$game_deb" "$server_deb" "$data_deb"; do
  contents=$(dpkg-deb -c "$deb")
  name=$(field "$deb" Package)
  # Owned by root, and modes as dpkg installs them without complaint.
  check "$name: every entry is root's" test -z "$(awk '$2 != "root/root"' <<<"$contents")"
  check "$name: directories are 0755" test -z "$(awk '/^d/ && $1 != "drwxr-xr-x"' <<<"$contents")"
  check "$name: programs are 0755" test -z "$(awk '/^-/ && $6 ~ /^\.\/usr\/games\// && $1 != "-rwxr-xr-x"' <<<"$contents")"
  check "$name: other files are 0644" test -z "$(awk '/^-/ && $6 !~ /^\.\/usr\/games\// && $1 != "-rw-r--r--"' <<<"$contents")"
  check "$name: the copyright file is machine-readable (DEP-5) and GPL-3.0-or-later" \
    bash -c "dpkg-deb --fsys-tarfile '$deb' | tar -xO ./usr/share/doc/$name/copyright |
             grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
             dpkg-deb --fsys-tarfile '$deb' | tar -xO ./usr/share/doc/$name/copyright | grep -qx 'License: GPL-3.0-or-later'"
done
# The shipped build's hardening; a sanitizer build (test.sh with
# QUORREL_SANITIZE=1) is built without Debian's flags and carries its
# sources' paths for its reports, and is never shipped.
if grep -q '^QUORREL_SANITIZE:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
  echo "a sanitizer build: its programs' hardening and paths are not checked"
else
  for program in root/usr/games/quorrel root/usr/games/quorrel_playtest server/usr/games/quorrel_server \
                 server/usr/games/quorrel_list; do
    check "$(basename "$program") is stripped, PIE, with immediate binding" \
      bash -c "file '$WORK/$program' | grep -q ', stripped' && file '$WORK/$program' | grep -q 'pie executable' &&
               readelf -d '$WORK/$program' | grep -qE 'FLAGS.*BIND_NOW'"
  done
  check "no path of the building machine is in the programs" \
    bash -c "! grep -qF '$SRC' '$WORK/root/usr/games/quorrel' '$WORK/root/usr/games/quorrel_playtest' '$WORK/server/usr/games/quorrel_server' '$WORK/server/usr/games/quorrel_list'"
fi
check "the metainfo names the licence" grep -qF '<project_license>GPL-3.0-or-later</project_license>' <<<"$metainfo"

# The unit as systemd reads it, run against the unpacked program and manual page.
unit="$WORK/server/lib/systemd/system/quorrel-server.service"
check "the unit runs /usr/games/quorrel_server" grep -qx 'ExecStart=/usr/games/quorrel_server' "$unit"
check "the unit runs as a user of its own with a state folder" \
  bash -c "grep -qx 'DynamicUser=yes' '$unit' && grep -qx 'StateDirectory=quorrel-server' '$unit'"
if command -v systemd-analyze >/dev/null; then
  mkdir "$WORK/unit"
  sed "s|^ExecStart=/usr/games/|ExecStart=$WORK/server/usr/games/|" "$unit" >"$WORK/unit/quorrel-server.service"
  MANPATH="$WORK/server/usr/share/man" systemd-analyze verify "$WORK/unit/quorrel-server.service" >"$WORK/verify.out" 2>&1
  status=$?
  cat "$WORK/verify.out"
  check "systemd-analyze verify accepts the unit (status $status)" test "$status" = 0 -a ! -s "$WORK/verify.out"
else
  echo "systemd-analyze is not installed: the unit is not verified"
fi

# The unpacked game, started from a folder that holds data files of its names
# (as $HOME may), reads only its own data and shows a level.
mkdir "$WORK/elsewhere"
echo "not a font" >"$WORK/elsewhere/Font.txt"
echo "not a shader" >"$WORK/elsewhere/Vert.shader"
(cd "$WORK/elsewhere" && DISPLAY= exec "${RUN[@]}" "$WORK/root/usr/games/quorrel" --version) >"$WORK/version.out" 2>&1
check "the packaged quorrel --version says $version" test "$(head -n 1 "$WORK/version.out")" = "quorrel $version"
check "and its licence" grep -q 'GPL-3.0-or-later' "$WORK/version.out"
(cd "$WORK/elsewhere" && QUORREL_START=1 QUORREL_SEED=7 QUORREL_FRAMES=40 exec timeout 300 "${RUN[@]}" \
   "$WORK/root/usr/games/quorrel") >"$WORK/run.out" 2>"$WORK/run.err"
status=$?
check "the packaged game plays from a folder with a bogus Font.txt and Vert.shader (status $status)" test "$status" = 0
check "and shows the level of seed 7" \
  bash -c "grep -qx 'level seed 7' '$WORK/run.out' && grep -qE '^frames 40 .* level [0-9.]+ ms$' '$WORK/run.out'"
[ "$status" = 0 ] || tail -n 5 "$WORK/run.err"

# The unpacked server, started from elsewhere, finds the level's models that
# quorrel-data put beside it, and races.
port=$((20000 + RANDOM % 20000))
(cd "$WORK/elsewhere" && exec "$WORK/server/usr/games/quorrel_server" --port "$port") >"$WORK/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do grep -q '^Racing on port' "$WORK/server.out" && break; sleep 0.1; done
kill "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null
check "the packaged server reads its models and races ($(head -n 1 "$WORK/server.out"))" \
  grep -qx "Racing on port $port" "$WORK/server.out"
"$WORK/server/usr/games/quorrel_list" --version >"$WORK/list.out" 2>&1
check "the packaged quorrel_list --version says $version" grep -q "^quorrel_list $version, " "$WORK/list.out"

# lintian, where installed (tools/deps.sh test installs it), every tag shown:
# no error and no warning, pedantic ones included.
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info --display-experimental --allow-root "$game_deb" "$server_deb" "$data_deb" \
    >"$WORK/lintian.out" 2>&1
  echo "lintian says:"; cat "$WORK/lintian.out"
  check "lintian reports no error or warning" bash -c "! grep -qE '^[EW]:' '$WORK/lintian.out'"
else
  echo "lintian is not installed: not run"
fi
finish
