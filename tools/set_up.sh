#!/bin/sh
# Checks that this Debian machine holds what a kind of work needs, and
# installs what it lacks: as root with apt-get; otherwise it prints the one
# apt-get line to run, and stops.
#
#   tools/set_up.sh [NEED...]      (without a need: build and test)
#
#   build    the programs: make, make demo
#   test     what the tests run beside the programs: make test
#   windows  the Windows programs, and their tests under wine
#   fuzz     the fuzzers: clang and its libFuzzer runtime
#   dist     the release archives and their check, manual pages rendered
#   deb      the Debian package, its dependencies read from the programs
#   lintian  the Debian package's check
#   bench    the benchmark
#   ci       everything .ci/run does
set -e

# need: its packages, each as PACKAGE:COMMAND, there when the command is,
# or as PACKAGE alone, a library there when dpkg has it installed
packages() {
  case $1 in
    build) echo cmake:cmake g++:g++ make:make libgtest-dev nlohmann-json3-dev zlib1g-dev ;;
    # strace slows and fails the programs' system calls; the package's test
    # needs what make deb needs; the manual pages are rendered and checked.
    test) echo strace:strace groff-base:groff man-db:man; packages deb ;;
    windows) echo mingw-w64:x86_64-w64-mingw32-g++-posix libz-mingw-w64-dev wine:wine ;;
    fuzz) echo clang:clang++ libclang-rt-14-dev ;;
    dist) echo zip:zip unzip:unzip groff-base:groff man-db:man git:git ;;
    # CPack finds the programs with file, dpkg-shlibdeps reads their
    # dependencies.
    deb) echo file:file dpkg-dev:dpkg-shlibdeps ;;
    lintian) echo lintian:lintian ;;
    bench) echo hyperfine:hyperfine time:/usr/bin/time bc:bc ;;
    ci) for need in build test windows fuzz dist deb lintian; do packages $need; done ;;
    *) return 1 ;;
  esac
}

there() {
  case $1 in
    *:*) command -v "${1#*:}" > /dev/null 2>&1 ;;
    *) [ "$(dpkg-query -W -f '${Status}' "$1" 2> /dev/null)" = "install ok installed" ] ;;
  esac
}

# the packages of the needs given that this machine lacks, each once
missing() {
  for need in "$@"; do packages "$need"; done | tr ' ' '\n' | while read -r entry; do
    there "$entry" || echo "${entry%%:*}"
  done | awk '!seen[$0]++' | tr '\n' ' ' | sed 's/ $//'
}

[ $# -gt 0 ] || set -- build test
for need in "$@"; do
  packages "$need" > /dev/null || {
    echo "tools/set_up.sh: no need named $need (build, test, windows, fuzz, dist, deb, lintian, bench, ci)"
    exit 2
  }
done

lacking=$(missing "$@")
[ -n "$lacking" ] || exit 0
if [ "$(id -u)" != 0 ] || ! command -v apt-get > /dev/null 2>&1; then
  echo "Missing for $*: $lacking. As root, run"
  echo
  echo "    apt-get install $lacking"
  echo
  echo "and then this again."
  exit 1
fi
echo "Installing for $*: $lacking"
export DEBIAN_FRONTEND=noninteractive
# Another apt-get at work holds the lock for a while: wait for it.
apt="apt-get -qq -o DPkg::Lock::Timeout=600"
$apt update
# shellcheck disable=SC2086 # one word a package
$apt install -y $lacking > /dev/null
lacking=$(missing "$@")
[ -z "$lacking" ] || { echo "Still lacking after apt-get install: $lacking"; exit 1; }
