#!/bin/sh
# Writes the release archives to BUILD/dist: the Windows programs in a zip
# beside README.txt for a Windows reader (README-windows.txt) and
# LICENSE.txt, the Linux programs in a tar.gz beside README.txt (the user's
# part of the README under a title of its own), LICENSE and their manual
# pages, each unpacking into one folder, the programs
# stripped (the Windows ones when linked). The zip is the system's zip's
# (deflated, with no extra fields, which would carry the files' access and
# change times), the tar.gz tar's and gzip's. The same sources give the same
# bytes: entries sorted, every time the last commit's, no owner.
set -e
build=${1:-build}
windows_build=${2:-build-windows}
version=$(cat "$build/release_version")
when=$(git log -1 --format=%ct 2>/dev/null || echo "${SOURCE_DATE_EPOCH:-0}")
name=diskcarve-diskweave-$version
dist="$build/dist"
stage="$dist/stage"
rm -rf "$dist"
mkdir -p "$stage"
dist=$(cd "$dist" && pwd)
stage="$dist/stage"

readme() {
  printf 'diskcarve and diskweave, for Linux\n==================================\n\n'
  sed -n '/^<!-- user part -->$/,/^<!-- end of user part -->$/p' README.md | sed '/^<!-- .*user part -->$/d'
}

# folder in the stage: its files, sorted as bytes
sorted_files() {
  (cd "$stage" && find "$1" -type f | LC_ALL=C sort)
}

windows="$stage/$name-windows-x64"
mkdir "$windows"
cp "$windows_build/bin/diskcarve.exe" "$windows_build/bin/diskweave.exe" "$windows/"
sed 's/$/\r/' README-windows.txt > "$windows/README.txt"
sed 's/$/\r/' LICENSE > "$windows/LICENSE.txt"
chmod 755 "$windows/diskcarve.exe" "$windows/diskweave.exe"
chmod 644 "$windows/README.txt" "$windows/LICENSE.txt"
# A zip holds local times: the time is read in UTC, whatever the machine's.
touch -d "@$when" "$windows"/*
# shellcheck disable=SC2046 # the names hold no blanks
(cd "$stage" && TZ=UTC zip -q -X -D -9 "$dist/$name-windows-x64.zip" $(sorted_files "$name-windows-x64"))

linux="$stage/$name-linux-x86_64"
mkdir "$linux"
cp "$build/bin/diskcarve" "$build/bin/diskweave" man/diskcarve.1 man/diskweave.1 LICENSE "$linux/"
strip "$linux/diskcarve" "$linux/diskweave"
readme > "$linux/README.txt"
chmod 755 "$linux" "$linux/diskcarve" "$linux/diskweave"
chmod 644 "$linux/README.txt" "$linux/LICENSE" "$linux/diskcarve.1" "$linux/diskweave.1"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$when" --format=gnu \
  -cf - "$name-linux-x86_64" | gzip -n -9 > "$dist/$name-linux-x86_64.tar.gz"

rm -rf "$stage"
ls -l "$dist"
