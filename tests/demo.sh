#!/bin/sh
# Splits the bundled sample image in a scratch folder and shows the result.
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
