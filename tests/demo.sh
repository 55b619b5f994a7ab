#!/bin/sh
# Splits the bundled sample image in a scratch folder, shows the result,
# merges it back and checks that the new image is the sample byte for byte.
set -e
build=${1:-build}
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo"
"$build/bin/sample_image" "$demo/sample.fds"
cd "$demo"
echo "== diskcarve sample.fds"
echo sample.fds | ../bin/diskcarve
echo
echo "== files written"
ls -l
echo
echo "== filelist.txt (line ends shown as \$)"
cat -A filelist.txt | head -40
echo
echo "== diskweave rebuilt.fds"
echo rebuilt.fds | ../bin/diskweave
echo
if cmp sample.fds rebuilt.fds; then
  echo "rebuilt.fds is sample.fds byte for byte."
  echo "The sample, its list, its dump files and the rebuilt image are in $(pwd)/."
else
  echo "rebuilt.fds differs from sample.fds!"
  exit 1
fi
