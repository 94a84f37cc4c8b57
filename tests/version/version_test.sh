#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The version of project() in CMakeLists.txt, and nothing else, in every file that states it:
# the batch tool's --version (the window's is checked by ui_command_line), the manual pages, the
# changelogs, the AppStream and publiccode.yml descriptions, the web tools' package files and
# the README's package name; the release date the same in the three that give it in ISO form
# and in the Debian changelog.
# Usage: version_test.sh VERSION SOURCE_DIR BATCH_PROGRAM [EMULATOR...]
set -uo pipefail
version=$1 source=$2 batch=$3
shift 3
failures=0
# expect WHAT FOUND WANTED
expect() {
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: \"$2\", not \"$3\""
        failures=$((failures + 1))
    fi
}
# first PATTERN FILE: the first group of the first line of FILE that matches PATTERN (sed -E).
first() {
    sed -n -E "s/$1/\\1/p" "$2" | head -n 1
}

expect "tributello-batch --version" "$("$@" "$batch" --version)" "tributello-batch $version"

for page in tributello tributello-batch; do
    expect "docs/man/$page.1" "$(first '^\.TH [^ ]+ 1 "[^"]*" "Tributello ([^"]*)".*' \
        "$source/docs/man/$page.1")" "$version"
done

# The newest release in CHANGELOG.md (after "Unreleased") is this version; its date is the release
# date of the others.
release=$(grep -m 1 -E '^## \[[0-9]' "$source/CHANGELOG.md")
expect "CHANGELOG.md" "$(sed -E 's/^## \[([^]]*)\].*/\1/' <<<"$release")" "$version"
date=$(sed -n -E 's/^## \[[^]]*\] - ([0-9]{4}-[0-9]{2}-[0-9]{2})$/\1/p' <<<"$release")
[ -n "$date" ] || expect "CHANGELOG.md, the release's date" "$release" "## [$version] - YYYY-MM-DD"

expect "packaging/changelog" "$(first '^tributello \(([^)]*)\) .*' "$source/packaging/changelog")" \
    "$version"
debian_date=$(first '^ -- .*>  (.*)$' "$source/packaging/changelog")
expect "packaging/changelog, the date" "$(date -u -d "$debian_date" +%F 2>&1)" "$date"

metainfo=$source/resources/tributello.metainfo.xml
expect "tributello.metainfo.xml" "$(first '.*<release version="([^"]*)".*' "$metainfo")" "$version"
expect "tributello.metainfo.xml, the date" "$(first '.*<release [^>]*date="([^"]*)".*' "$metainfo")" \
    "$date"

expect "publiccode.yml" "$(first '^softwareVersion: "([^"]*)"' "$source/publiccode.yml")" "$version"
expect "publiccode.yml, the date" "$(first '^releaseDate: "([^"]*)"' "$source/publiccode.yml")" "$date"

# npm wants three numbers: 5.0 is 5.0.0 there.
semver=$version
while [[ $semver != *.*.* ]]; do
    semver=$semver.0
done
expect "web/package.json" "$(first '^  "version": "([^"]*)",' "$source/web/package.json")" "$semver"
# The lock file names the package twice (at its head and as the root of "packages"), each name
# followed by its version.
expect "web/package-lock.json" "$(sed -n -E '/^ *"name": "tributello-web",$/{n;p}' \
    "$source/web/package-lock.json" | sed -E 's/^ *"version": "([^"]*)",$/\1/' | tr '\n' ' ')" \
    "$semver $semver "

packages=$(grep -o -E 'tributello_[^_ ]+_amd64\.deb' "$source/README.md" | sort -u)
expect "README.md, the package's name" "$packages" "tributello_${version}_amd64.deb"

[ "$failures" = 0 ] || exit 1
echo "every file states version $version"
