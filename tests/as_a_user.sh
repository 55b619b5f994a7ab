#!/bin/sh
# make test again as a user who is not root, so that the tests stay true
# for one: run as root, in a copy of the tree that the user owns (the tree
# itself may stand where nobody else may enter, as /root). The tests that
# need root say they are skipped, and why; the first run, as root, ran
# them.
#
#   sh tests/as_a_user.sh [USER]      (nobody by default)
set -eu
user=${1:-nobody}
if [ "$(id -u)" != 0 ]; then
  echo "tests/as_a_user.sh: run it as root; as $(id -un), make test is that run already"
  exit 2
fi
id "$user" > /dev/null 2>&1 || { echo "tests/as_a_user.sh: no user named $user here"; exit 2; }

copy=$(mktemp -d "${TMPDIR:-/tmp}/diskcarve-diskweave-as-$user.XXXXXX")
trap 'rm -rf "$copy"' EXIT
# The files that git knows or would add; every file but the builds where
# the tree is no git work tree.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$copy"
else
  tar --exclude='./build' --exclude='./build-*' -cf - . | tar -xf - -C "$copy"
fi
mkdir "$copy/.home"
chown -R "$user:$(id -gn "$user")" "$copy"
chmod 755 "$copy"

echo "make test as $user, in $copy"
cd "$copy"
# setpriv is util-linux's, on every Debian; the user's own groups only,
# and a home of its own (nobody's is /nonexistent).
setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
  env HOME="$copy/.home" USER="$user" LOGNAME="$user" make test
