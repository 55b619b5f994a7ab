#!/bin/sh
# Runs the end-to-end tests against the Windows programs under wine, in a
# wine prefix made once for this run.
set -e
build=${1:-build}
windows_build=${2:-build-windows}
top=$(pwd)
export WINEPREFIX="$top/$windows_build/wineprefix"
export WINEDEBUG=-all
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
export FDS_PROGRAM_DIR="$top/$windows_build/bin"
export FDS_PROGRAM_SUFFIX=.exe
export FDS_PROGRAM_RUNNER=wine
cd "$build"
status=0
ctest --output-on-failure -j "${3:-2}" -R '^(CarveProgram|WeaveProgram|ArgumentsProgram)\.' || status=$?
./bin/windows_console_tests || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
