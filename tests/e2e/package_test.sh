#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package of the build: its name, its files and
# their modes, dependencies that cover every library the programs load, a game
# that runs from the unpacked tree, and no lintian error.
source "$(dirname "$0")/lib.sh"

build_dir=$(dirname "$QUORREL")
version=$(sed -n 's/^project(Quorrel VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
arch=$(dpkg --print-architecture)
# -B: the package and CPack's staging tree go to the test's folder, not the build's.
if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log"; fail "cpack -G DEB"; finish
fi
deb="$WORK/out/quorrel_${version}_${arch}.deb"
check "the package is named quorrel_${version}_${arch}.deb" test -f "$deb"
[ -f "$deb" ] || finish

field() { dpkg-deb -f "$deb" "$1"; }
check "Package: quorrel" test "$(field Package)" = quorrel
check "Version: $version" test "$(field Version)" = "$version"
check "Section: games" test "$(field Section)" = games
check "Architecture: $arch" test "$(field Architecture)" = "$arch"
check "a maintainer with an address" grep -qE '<[^@>]+@[^>]+>' <<<"$(field Maintainer)"
check "a one-line synopsis and a longer description" test "$(field Description | wc -l)" -gt 2

# Each library the two programs load comes from a package that Depends names.
depends=$(field Depends)
echo "Depends: $depends"
depended=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
multiarch=$(gcc -print-multiarch)
dpkg-deb -x "$deb" "$WORK/root"
for program in quorrel quorrel_server; do
  for soname in $(objdump -p "$WORK/root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    # The native architecture's copy: another's (libc6-i386 has a libm.so.6 too) is not the one loaded.
    owner=$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | head -n 1 | cut -d: -f1)
    if [ -z "$owner" ]; then
      fail "$program needs $soname, which no installed package holds"
      continue
    fi
    check "$program's $soname is depended on ($owner)" grep -qxF "$owner" <<<"$depended"
  done
done

# The files a desktop and the game look for, where Debian's /usr puts them.
contents=$(dpkg-deb -c "$deb")
paths=(./usr/bin/quorrel ./usr/bin/quorrel_server
       ./usr/share/applications/quorrel.desktop ./usr/share/metainfo/io.github.quorrel.Quorrel.metainfo.xml
       ./usr/share/doc/quorrel/copyright ./usr/share/doc/quorrel/changelog.gz ./usr/share/lintian/overrides/quorrel
       ./usr/share/man/man6/quorrel.6.gz ./usr/share/man/man6/quorrel_server.6.gz
       ./usr/share/quorrel/icons/hicolor/64x64/apps/quorrel.png)
for size in 16 32 48 64 128 256; do paths+=("./usr/share/icons/hicolor/${size}x${size}/apps/quorrel.png"); done
for file in $(cd "$SRC/data" && find . -path ./icons -prune -o -type f -print | sort); do
  paths+=("./usr/share/quorrel/${file#./}")
done
for path in "${paths[@]}"; do
  check "holds $path" grep -qE " $(sed 's/[.]/[.]/g' <<<"$path")$" <<<"$contents"
done
check "nothing outside /usr" test -z "$(awk '{ print $6 }' <<<"$contents" | grep -vE '^\./(usr(/.*)?)?$')"
# Owned by root, and modes as dpkg installs them without complaint.
check "every entry is root's" test -z "$(awk '$2 != "root/root"' <<<"$contents")"
check "directories are 0755" test -z "$(awk '/^d/ && $1 != "drwxr-xr-x"' <<<"$contents")"
check "programs are 0755" test -z "$(awk '/^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x"' <<<"$contents")"
check "other files are 0644" test -z "$(awk '/^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--"' <<<"$contents")"
for program in quorrel quorrel_server; do
  check "$program is stripped" bash -c "file '$WORK/root/usr/bin/$program' | grep -q ', stripped'"
done
check "the changelog's newest entry is $version" \
  test "$(zcat "$WORK/root/usr/share/doc/quorrel/changelog.gz" | head -n 1)" = "quorrel ($version) unstable; urgency=medium"

# The unpacked game, on the PATH, started elsewhere, finds its data under usr/share.
mkdir "$WORK/elsewhere"
(cd "$WORK/elsewhere" && export PATH="$WORK/root/usr/bin:$PATH" && DISPLAY= exec "${RUN[@]}" quorrel --version) \
  >"$WORK/version.out" 2>&1
check "the packaged quorrel --version says $version" test "$(head -n 1 "$WORK/version.out")" = "quorrel $version"
(cd "$WORK/elsewhere" && export PATH="$WORK/root/usr/bin:$PATH" && QUORREL_FRAMES=3 exec timeout 300 "${RUN[@]}" quorrel) \
  >"$WORK/run.out" 2>"$WORK/run.err"
status=$?
check "the packaged game runs from another folder (status $status)" test "$status" = 0
check "and draws its frames" grep -qE '^frames 3 ' "$WORK/run.out"

# lintian, where installed (tools/deps.sh test installs it): errors fail, the rest is shown.
if command -v lintian >/dev/null; then
  lintian --allow-root "$deb" >"$WORK/lintian.out" 2>&1
  echo "lintian says:"; cat "$WORK/lintian.out"
  check "lintian reports no error" bash -c "! grep -q '^E:' '$WORK/lintian.out'"
else
  echo "lintian is not installed: not run"
fi
finish
