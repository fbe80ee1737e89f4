#!/usr/bin/env bash
# Builds the Debian package as tools/package.sh makes it and checks it as
# Debian would: lintian finds no error or warning, the binaries keep their
# hardening, and the changelog's newest entry is the package's version.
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

deb=$("$source_dir/tools/package.sh" "$build")
echo "$deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quenzil/changelog.gz | gunzip >"$work/changelog"
version=$(dpkg-deb --field "$deb" Version)
newest=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$version" = "$newest" ] || fail "the package is $version but the changelog's newest entry is $newest"

# Everything lintian has to say is shown; errors, warnings and the notes on
# what was fixed once fail the test.
report=$(lintian --fail-on none --display-info --pedantic "$deb" 2>/dev/null)
[ -z "$report" ] || echo "$report"
fixed='hardening-no-|binary-has-unneeded-section|documentation-outside-usr-share-doc'
if grep -E "^[EW]: |^[IP]: .*($fixed)" <<<"$report" >/dev/null; then
  fail "lintian: the tags above"
fi
echo "debian package: ok"
