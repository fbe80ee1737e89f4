#!/usr/bin/env bash
# Installs the build into a temporary root and runs the installed program as
# a user would: its version, then a start offscreen with a home folder of its
# own, which must come up, keep its files in that home and close on SIGTERM.
# Checks the desktop entry, its file type and the AppStream metadata when the
# tools exist.
set -euo pipefail
build=$1 version=$2
root=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$root/dest" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/dest/usr"
for file in bin/quenzil bin/quenzil-cli share/quenzil/chipinfo.cid share/doc/quenzil/manual/index.html \
  share/applications/org.quenzil.Quenzil.desktop share/icons/hicolor/scalable/apps/quenzil.svg \
  share/metainfo/org.quenzil.Quenzil.metainfo.xml share/man/man1/quenzil.1.gz share/man/man1/quenzil-cli.1.gz \
  share/doc/quenzil/copyright share/doc/quenzil-cli/copyright; do
  [ -f "$usr/$file" ] || fail "not installed: $file"
done

[ "$("$usr/bin/quenzil" --version)" = "quenzil $version" ] || fail "installed quenzil --version"

home="$root/home"
mkdir -p "$home"
touch "$root/started"
userdir="$home/.local/share/quenzil"
# The font library's caches live as long as the process; a sanitizer build
# must not count them as leaks.
echo "leak:libfontconfig" >"$root/lsan.supp"
HOME="$home" XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen QUENZIL_COM1=sim:1 QUENZIL_TRACE="$root/trace.txt" \
  LSAN_OPTIONS="suppressions=$root/lsan.supp" "$usr/bin/quenzil" &
pid=$!
# The user's folder is made before the window; the board's greeting, traced,
# comes at the end of the start-up, after which a SIGTERM saves the settings.
for _ in $(seq 600); do
  [ -f "$userdir/chipinfo.cid" ] && grep -q '^ *[0-9.]* <- ' "$root/trace.txt" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "the installed program ended before making $userdir"
  sleep 0.1
done
kill -TERM "$pid"
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the installed program did not close on SIGTERM"
status=0
wait "$pid" || status=$?
pid=
# 143: ended by SIGTERM, as a caller waiting for it must be told.
[ "$status" -eq 143 ] || fail "the installed program ended with status $status"

cmp -s "$userdir/chipinfo.cid" "$usr/share/quenzil/chipinfo.cid" || fail "chipinfo.cid not seeded"
[ -f "$userdir/pro.dat" ] || fail "no pro.dat in $userdir"
# Line 1 counts the chip selector's entries: the start-up loaded the chip list.
chips=$(sed -n '2{s/\r$//;p}' "$userdir/pro.dat")
[ "$chips" -gt 0 ] || fail "pro.dat counts $chips chips"
[ -z "$(find "$root/dest" -newer "$root/started" -type f)" ] || fail "the program wrote into its installed folders"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$usr/share/applications/org.quenzil.Quenzil.desktop" || fail "desktop entry"
fi
# File managers offer the program for the types its entry declares; each must
# be one the MIME database, with the type the package adds, gives a .hex file.
if command -v update-mime-database >/dev/null; then
  mkdir -p "$root/mime/packages"
  cp /usr/share/mime/packages/*.xml "$usr"/share/mime/packages/*.xml "$root/mime/packages/"
  XDG_DATA_DIRS="$root" update-mime-database "$root/mime" 2>&1 | grep . && fail "MIME type definition"
  types=$(sed -n 's/^MimeType=//p' "$usr/share/applications/org.quenzil.Quenzil.desktop")
  [ -n "$types" ] || fail "the desktop entry declares no MimeType"
  for type in ${types//;/ }; do
    grep -qx "[0-9]*:$type:\*\.hex" "$root/mime/globs2" || fail "$type is not the type of a .hex file"
  done
fi
# Software centres find each installed program by the metadata's <binary>.
for program in "$usr"/bin/*; do
  grep -q "<binary>${program##*/}</binary>" "$usr/share/metainfo/org.quenzil.Quenzil.metainfo.xml" ||
    fail "the AppStream metadata does not provide ${program##*/}"
done
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$usr/share/metainfo/org.quenzil.Quenzil.metainfo.xml" >/dev/null ||
    fail "AppStream metadata"
fi
echo "installed program: ok"
