#!/bin/sh
# Runs the end-to-end tests against the Windows programs under wine, in a
# wine prefix made once for this run.
set -e
build=${1:-build}
windows_build=${2:-build-windows}
top=$(pwd)
export WINEPREFIX="$top/$windows_build/wineprefix"
# Wine says only that it could not start a program (tests/run_program.cc
# runs it again then); nothing else of its own reaches a console.
export WINEDEBUG=-all,err+virtual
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
