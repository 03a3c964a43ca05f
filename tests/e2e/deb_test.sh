#!/usr/bin/env bash
# The Debian package: cpack builds it (into a scratch directory, the build tree untouched), and
# its control data and file list are what an install needs. On CI (CI=true, as root on a
# throwaway machine) it is also installed with dpkg, checked like a fresh install, and removed.
set -euo pipefail

build_dir=${TAVRIN_BUILD_DIR:?TAVRIN_BUILD_DIR must name the build tree}
source_dir=${TAVRIN_SOURCE_DIR:?TAVRIN_SOURCE_DIR must name the source tree}
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "deb_test: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package" \
  >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "deb_test: cpack failed" >&2
  exit 1
fi
debs=("$work"/package/tavrin_*.deb)
[ -f "${debs[0]}" ] || { echo "deb_test: cpack made no tavrin_*.deb" >&2; ls -R "$work/package" >&2; exit 1; }
deb=${debs[0]}

# The control data.
dpkg-deb --info "$deb" >"$work/info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tavrin ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = misc ] || fail "Section is '$(field Section)'"
field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer is '$(field Maintainer)'"
field Depends | grep -qw libc6 || fail "Depends lacks libc6: '$(field Depends)'"
field Depends | grep -qw 'libstdc++6' || fail "Depends lacks libstdc++6: '$(field Depends)'"
[ -n "$(field Version)" ] || fail "no Version"
[ -n "$(field Description)" ] || fail "no Description"

# The files: the program, all the shipped data, the manual and the documentation, below /usr.
dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
expected=(/usr/bin/tavrin /usr/share/tavrin/personal.dat /usr/share/man/man1/tavrin.1
  /usr/share/doc/tavrin/README.md /usr/share/doc/tavrin/LICENSE.calendar)
for month in Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec; do
  expected+=("/usr/share/tavrin/$month.dat")
done
for file in "${expected[@]}"; do
  grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done
grep -v '^/usr/' "$work/contents" | grep -q . && fail "files outside /usr: $(grep -v '^/usr/' "$work/contents")"

# The month files in the package are the shipped ones, byte for byte.
dpkg-deb --extract "$deb" "$work/root"
for month in Jan Jul Dec; do
  cmp -s "$work/root/usr/share/tavrin/$month.dat" "$source_dir/data/$month.dat" ||
    fail "the packaged $month.dat differs from data/$month.dat"
done
[ -s "$work/root/usr/share/tavrin/personal.dat" ] && fail "the packaged personal.dat is not empty"

if [ "${CI:-}" = true ]; then
  if dpkg -i "$deb"; then
    TAVRIN_INSTALLED_BIN=/usr/bin/tavrin bash "$source_dir/tests/e2e/install_test.sh" ||
      fail "the program installed by dpkg fails the install checks"
    dpkg -r tavrin || fail "dpkg -r tavrin failed"
    [ -e /usr/bin/tavrin ] && fail "/usr/bin/tavrin is still there after dpkg -r"
  else
    fail "dpkg -i failed"
  fi
else
  echo "deb_test: CI is not true, so the package is not installed on this machine"
fi

if [ "$failures" -ne 0 ]; then
  echo "deb_test: $failures check(s) failed" >&2
  exit 1
fi
echo "deb_test: all checks passed"
