#!/usr/bin/env bash
# Builds the Debian packages as tools/package.sh makes them and checks them as
# Debian would: lintian finds no error or warning, the binaries keep their
# hardening, and the changelog's newest entry is the packages' version; and
# that quenzil-cli needs no Qt (neither its Depends nor ldd name it).
# Skips (status 77) where lintian or dpkg-dev is not installed.
set -euo pipefail
source_dir=$1 build=$2
for tool in lintian dpkg-buildflags; do
  command -v "$tool" >/dev/null || {
    echo "SKIP: $tool is not installed"
    exit 77
  }
done
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

packages=$("$source_dir/tools/package.sh" "$build")
mapfile -t debs <<<"$packages"
printf '%s\n' "${debs[@]}"
[ "${#debs[@]}" -eq 2 ] || fail "tools/package.sh made ${#debs[@]} packages, not quenzil-cli and quenzil"
cli=${debs[0]} gui=${debs[1]}
[ "$(dpkg-deb --field "$cli" Package)" = quenzil-cli ] || fail "$cli is not quenzil-cli"
[ "$(dpkg-deb --field "$gui" Package)" = quenzil ] || fail "$gui is not quenzil"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(dpkg-deb --field "$gui" Version)
for deb in "${debs[@]}"; do
  package=$(dpkg-deb --field "$deb" Package)
  [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "$package is not version $version"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/changelog.gz" | gunzip >"$work/changelog"
  newest=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
  [ "$version" = "$newest" ] || fail "$package is $version but the changelog's newest entry is $newest"
done

# The command line installs on a machine without Qt: nothing it depends on or
# loads is Qt. The window program brings the command line of its own version.
cli_depends=$(dpkg-deb --field "$cli" Depends)
echo "quenzil-cli Depends: $cli_depends"
grep -qi qt <<<"$cli_depends" && fail "quenzil-cli depends on Qt"
dpkg-deb -x "$cli" "$work/cli"
ldd "$work/cli/usr/bin/quenzil-cli" | grep -i qt && fail "quenzil-cli loads Qt"
# The line's database is reached through libpq.
grep -q "libpq5" <<<"$cli_depends" || fail "quenzil-cli does not depend on libpq5"
gui_depends=$(dpkg-deb --field "$gui" Depends)
echo "quenzil Depends: $gui_depends"
grep -qF "quenzil-cli (= $version)" <<<"$gui_depends" || fail "quenzil does not depend on quenzil-cli (= $version)"

# Everything lintian has to say is shown; errors, warnings and the notes on
# what was fixed once fail the test.
report=$(lintian --fail-on none --display-info --pedantic "${debs[@]}" 2>/dev/null)
[ -z "$report" ] || echo "$report"
fixed='hardening-no-|binary-has-unneeded-section|documentation-outside-usr-share-doc'
if grep -E "^[EW]: |^[IP]: .*($fixed)" <<<"$report" >/dev/null; then
  fail "lintian: the tags above"
fi
echo "debian packages: ok"
