#!/bin/sh
# The Debian package, made by cpack in a scratch folder as make deb makes
# it: its name and control fields, every entry with its mode and owner, the
# manual pages and the changelog gzipped with -9n, the other files as they
# stand in the sources, the programs stripped. Unpacked with dpkg-deb -x,
# its programs split the sample image and merge it back as the built ones
# do: the same console, the same files, the sample byte for byte.
set -e
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cpack=$3
fail() { echo "$1"; exit 1; }
if ! command -v dpkg-deb > /dev/null 2>&1; then
  echo "dpkg-deb is missing (apt-get install dpkg): the Debian package is not made"
  exit 77
fi
scratch="$build/scratch/deb"
rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack cannot make the package"; }

set -- "$scratch/out/"*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made $# packages: $*"
deb=$1
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)
case $version in
  "$(cat "$build/release_version")"-[0-9]*) ;;
  *) fail "the package's version $version is not the release's, $(cat "$build/release_version"), and a revision" ;;
esac
[ "$(basename "$deb")" = "diskcarve-diskweave_${version}_$arch.deb" ] || fail "the package is named $(basename "$deb")"

fields=$(dpkg-deb -f "$deb" Package Architecture Section Priority)
expected="Package: diskcarve-diskweave
Architecture: $arch
Section: utils
Priority: optional"
[ "$fields" = "$expected" ] || fail "the control fields are
$fields"
dpkg-deb -f "$deb" Maintainer | grep -q '^diskcarve-diskweave developers <[^ ]*@[^ ]*\.[a-z]*>$' ||
  fail "the package's maintainer is not the project's developers: $(dpkg-deb -f "$deb" Maintainer)"
[ "$(dpkg-deb -f "$deb" Description | sed -n '1p')" = "split and rebuild Famicom Disk System disk images" ] ||
  fail "the description's first line is $(dpkg-deb -f "$deb" Description | sed -n '1p')"
[ "$(dpkg-deb -f "$deb" Description | grep -c '^ ')" -ge 4 ] || fail "the description has no long part"
# The dependencies are read from the programs (by dpkg-dev's
# dpkg-shlibdeps): none for static ones.
if ! command -v dpkg-shlibdeps > /dev/null 2>&1; then
  echo "dpkg-shlibdeps is missing (apt-get install dpkg-dev): the dependencies are not checked"
elif readelf -d "$build/bin/diskcarve" 2> /dev/null | grep -q NEEDED; then
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the dynamically linked programs' package depends on no libc6"
else
  [ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "the static programs' package depends on $(dpkg-deb -f "$deb" Depends)"
fi

dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' > "$scratch/entries"
cat > "$scratch/expected_entries" << 'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/diskcarve
-rwxr-xr-x root/root ./usr/bin/diskweave
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/diskcarve-diskweave/
-rw-r--r-- root/root ./usr/share/doc/diskcarve-diskweave/README.md
-rw-r--r-- root/root ./usr/share/doc/diskcarve-diskweave/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/diskcarve-diskweave/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/diskcarve-diskweave
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/diskcarve.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/diskweave.1.gz
EOF
diff "$scratch/expected_entries" "$scratch/entries" > "$scratch/entries.diff" ||
  { cat "$scratch/entries.diff"; fail "the package's entries differ from the expected ones (< expected, > found)"; }

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/diskcarve-diskweave"
# file: fails unless gzip -9n wrote it, no name and no time stored
gzipped_9n() {
  [ "$(head -c 10 "$1" | od -An -tx1 | tr -d ' \n')" = 1f8b0800000000000203 ] ||
    fail "$1 is not gzipped with -9n: its header is $(head -c 10 "$1" | od -An -tx1)"
}
for program in diskcarve diskweave; do
  page="$root/usr/share/man/man1/$program.1.gz"
  gzipped_9n "$page"
  gzip -dc "$page" | cmp - "$source/man/$program.1" || fail "$page is not man/$program.1"
  if readelf -S "$root/usr/bin/$program" | grep -q -e '\.symtab' -e '\.comment'; then
    fail "usr/bin/$program is not stripped"
  fi
done
gzipped_9n "$doc/changelog.Debian.gz"
gzip -dc "$doc/changelog.Debian.gz" | cmp - "$source/dist/debian/changelog" || fail "the changelog is not dist/debian/changelog"
gzip -dc "$doc/changelog.Debian.gz" | sed -n '1p' | grep -q "^diskcarve-diskweave ($version) " ||
  fail "the changelog's last entry is not the package's version $version"
cmp "$doc/copyright" "$source/dist/debian/copyright"
# The copyright's licence is LICENSE's text below its copyright line, each
# line indented, an empty one as " ."
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 > "$scratch/copyright_license"
sed -n '5,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /' | cmp - "$scratch/copyright_license" ||
  fail "the copyright file's licence is not LICENSE's text"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$doc/copyright" ||
  fail "the copyright file names another holder than LICENSE"
cmp "$doc/README.md" "$source/README.md"
cmp "$root/usr/share/lintian/overrides/diskcarve-diskweave" "$source/dist/debian/lintian-overrides"

# folder, folder of the programs: the sample split and merged there
round_trip() {
  mkdir "$1"
  "$build/bin/sample_image" "$1/sample.fds"
  (cd "$1" && echo sample.fds | "$2/diskcarve" > carve.log && echo rebuilt.fds | "$2/diskweave" > weave.log)
  cmp "$1/sample.fds" "$1/rebuilt.fds" || fail "$1: the image merged is not the sample"
}
round_trip "$scratch/unpacked" "$root/usr/bin"
round_trip "$scratch/built" "$build/bin"
diff -r "$scratch/built" "$scratch/unpacked" || fail "the unpacked programs' files or console differ from the built ones'"
echo "$(basename "$deb"): its entries, its files and a round trip of the sample with its programs"
