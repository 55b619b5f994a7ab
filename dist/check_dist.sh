#!/bin/sh
# Makes the release archives a second time, which must give the same bytes;
# tests the zip with the system's unzip, every entry deflated; then unpacks
# each into a scratch folder and splits and merges the sample image there
# with the programs it holds (the Windows ones under wine): the merged image
# must be the sample byte for byte. The manual pages of the Linux archive
# render without a warning. Last, the programs that make install installs
# are stripped, as the archives' are, beside the manual pages and the
# README.
set -e
build=${1:-build}
windows_build=${2:-build-windows}
top=$(pwd)
version=$(cat "$build/release_version")
name=diskcarve-diskweave-$version
dist="$top/$build/dist"
check="$top/$build/dist-check"
rm -rf "$check"
mkdir -p "$check/linux" "$check/windows"

# Made again from the same programs, the archives are the same bytes.
mkdir "$check/first"
cp "$dist/$name-windows-x64.zip" "$dist/$name-linux-x86_64.tar.gz" "$check/first/"
sh dist/make_dist.sh "$build" "$windows_build" > /dev/null
for archive in "$check/first/"*; do cmp "$archive" "$dist/$(basename "$archive")"; done
echo "made twice, both archives are the same bytes"

zip="$dist/$name-windows-x64.zip"
unzip -tq "$zip" > /dev/null || { unzip -t "$zip"; echo "unzip -t finds $zip faulty"; exit 1; }
zipinfo "$zip" | awk '/^-/ && $6 !~ /^def/ { print "stored, not deflated: " $NF; bad = 1 } END { exit bad }'
echo "unzip -t tests the zip clean, its entries deflated"

# program: fails when it still holds its symbol table
stripped() {
  [ -x "$1" ] || { echo "$1 is not there"; exit 1; }
  if readelf -S "$1" | grep -q '\.symtab'; then echo "$1 is not stripped"; exit 1; fi
}

# page: fails when groff warns about it or man cannot show it
manual_page_renders() {
  warnings=$(groff -man -ww -z "$1" 2>&1)
  [ -z "$warnings" ] || { echo "groff warns about $1: $warnings"; exit 1; }
  if command -v man >/dev/null 2>&1; then
    shown=$(MANWIDTH=80 man -l "$1" 2>&1 >/dev/null)
    [ -z "$shown" ] || { echo "man -l warns about $1: $shown"; exit 1; }
    MANWIDTH=80 man -l "$1" 2>/dev/null | grep -q "^SYNOPSIS" || { echo "man -l shows no synopsis of $1"; exit 1; }
  fi
}

# folder, command runner (or nothing), program suffix
round_trip() {
  "$top/$build/bin/sample_image" "$1/sample.fds"
  (cd "$1" && echo sample.fds | $2 "./diskcarve$3" > carve.log && echo rebuilt.fds | $2 "./diskweave$3" > weave.log)
  cmp "$1/sample.fds" "$1/rebuilt.fds"
  echo "$1: the sample split and merged comes back byte for byte"
}

# unpacked folder, the files it must hold
expect_one_folder() {
  [ "$(ls "$1")" = "$2" ] || { echo "$1 holds $(ls "$1"), not the one folder $2"; exit 1; }
  [ "$(ls "$1/$2" | tr '\n' ' ')" = "$3" ] || { echo "$1/$2 holds $(ls "$1/$2" | tr '\n' ' ')"; exit 1; }
}

tar -C "$check/linux" -xzf "$dist/$name-linux-x86_64.tar.gz"
expect_one_folder "$check/linux" "$name-linux-x86_64" "LICENSE README.txt diskcarve diskcarve.1 diskweave diskweave.1 "
cmp "$check/linux/$name-linux-x86_64/LICENSE" LICENSE || { echo "the Linux archive's LICENSE is not the project's"; exit 1; }
round_trip "$check/linux/$name-linux-x86_64" "" ""
stripped "$check/linux/$name-linux-x86_64/diskcarve"
stripped "$check/linux/$name-linux-x86_64/diskweave"
grep -q Windows "$check/linux/$name-linux-x86_64/README.txt" && { echo "the Linux README.txt tells of Windows"; exit 1; }
for page in diskcarve diskweave; do manual_page_renders "$check/linux/$name-linux-x86_64/$page.1"; done
echo "the Linux archive's manual pages render without a warning"

(cd "$check/windows" && unzip -q "$zip")
expect_one_folder "$check/windows" "$name-windows-x64" "LICENSE.txt README.txt diskcarve.exe diskweave.exe "
tr -d '\r' < "$check/windows/$name-windows-x64/LICENSE.txt" | cmp - LICENSE ||
  { echo "the zip's LICENSE.txt is not the project's"; exit 1; }
grep -q "$(printf '\r')\$" "$check/windows/$name-windows-x64/README.txt" || { echo "README.txt lacks CR LF"; exit 1; }
export WINEPREFIX="$top/$windows_build/wineprefix"
export WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
status=0
round_trip "$check/windows/$name-windows-x64" wine .exe || status=$?
wineserver -k >/dev/null 2>&1 || true
[ $status -eq 0 ] || exit $status

make install DESTDIR="$check/install" PREFIX=/usr > /dev/null
stripped "$check/install/usr/bin/diskcarve"
stripped "$check/install/usr/bin/diskweave"
for page in diskcarve diskweave; do manual_page_renders "$check/install/usr/share/man/man1/$page.1"; done
[ -f "$check/install/usr/share/doc/diskcarve-diskweave/README.md" ] || { echo "make install installs no README"; exit 1; }
echo "make install installs the programs stripped, their manual pages and the README"
