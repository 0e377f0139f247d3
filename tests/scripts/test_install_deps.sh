#!/usr/bin/env bash
# scripts/install-deps.sh as a newcomer meets it, against stand-ins for dpkg-query, apt-get,
# id and sudo on a PATH of their own: what is installed is not asked for again, the program's
# start asks only for the program's packages, a user without sudo is told plainly what to do
# as root, and an install says what it installs before apt runs.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL [$case_name]: $*"
  failures=$((failures + 1))
}

# installed: package names, one a line, that the stand-in dpkg-query reports as installed.
# Every call of apt-get and sudo goes into calls. The script runs on a PATH of the stand-ins
# alone (so no sudo of this machine is found); the stand-ins use the system's tools.
make_bin() {
  local with_sudo=$1 uid=$2
  rm -rf "$work/bin" && mkdir "$work/bin"
  cat > "$work/bin/dpkg-query" <<END
#!$BASH
PATH=/usr/bin:/bin
name=\${@: -1}
grep -qx "\$name" "$work/installed" && { printf 'install ok installed'; exit 0; }
echo "dpkg-query: no packages found matching \$name" >&2
exit 1
END
  cat > "$work/bin/apt-get" <<END
#!$BASH
echo "apt-get \$*" >> "$work/calls"
END
  printf '#!%s\necho %s\n' "$BASH" "$uid" > "$work/bin/id"
  if [ "$with_sudo" = yes ]; then
    cat > "$work/bin/sudo" <<END
#!$BASH
PATH="$work/bin:/usr/bin:/bin"
echo "sudo \$1" >> "$work/calls"
"\$@"
END
  fi
  chmod +x "$work/bin"/*
}

run() {
  : > "$work/calls"
  PATH="$work/bin" "$BASH" "$script" "$@" > "$work/out" 2>&1
  echo $? > "$work/rc"
}

program_packages="qt6-base-dev cmake ninja-build libproj-dev fonts-liberation"
test_packages="libgtest-dev libbenchmark-dev rtklib stress-ng xvfb clang"

# Everything is there: nothing is asked of apt, nor of root, and nothing is said.
case_name="all installed, not root, no sudo"
make_bin no 1000
sed -n '/^program=(/,/^)/p;/^tests=(/,/^)/p' "$script" | grep -v '^[a-z]*=(\|^)' | tr ' ' '\n' | sed '/^$/d' > "$work/installed"
run --program
[ "$(cat "$work/rc")" = 0 ] || fail "exit $(cat "$work/rc"): $(cat "$work/out")"
[ -s "$work/calls" ] && fail "apt-get or sudo called: $(cat "$work/calls")"
run
[ "$(cat "$work/rc")" = 0 ] || fail "tests' packages: exit $(cat "$work/rc"): $(cat "$work/out")"
[ -s "$work/calls" ] && fail "tests' packages: apt-get or sudo called: $(cat "$work/calls")"

# The program's start on a system with only the program's packages missing the tests' ones:
# nothing to do.
case_name="program start without the tests' packages"
grep -vx -e libgtest-dev -e libbenchmark-dev -e rtklib -e stress-ng -e xvfb -e clang "$work/installed" > "$work/kept"
mv "$work/kept" "$work/installed"
run --program
[ "$(cat "$work/rc")" = 0 ] || fail "exit $(cat "$work/rc"): $(cat "$work/out")"
[ -s "$work/calls" ] && fail "apt-get called for the program's start: $(cat "$work/calls")"

# The tests' packages missing, root: only the missing ones are installed, after a word of what
# and how long.
case_name="tests' packages missing, root"
make_bin no 0
run
[ "$(cat "$work/rc")" = 0 ] || fail "exit $(cat "$work/rc"): $(cat "$work/out")"
install_line=$(grep '^apt-get install' "$work/calls")
for p in $test_packages; do
  [[ " $install_line " == *" $p "* ]] || fail "$p not installed: $install_line"
done
for p in $program_packages; do
  [[ " $install_line " == *" $p "* ]] && fail "$p asked for again although installed: $install_line"
done
grep -q "^Installing 6 Debian packages" "$work/out" || fail "no word of what is installed: $(cat "$work/out")"
grep -q "minutes" "$work/out" || fail "no word that it takes minutes: $(cat "$work/out")"
head -n 1 "$work/calls" | grep -q '^apt-get update' || fail "apt-get update not first: $(cat "$work/calls")"

# A program package missing, no root and no sudo: said plainly, with the command for root.
case_name="program package missing, no root, no sudo"
make_bin no 1000
grep -vx qt6-base-dev "$work/installed" > "$work/kept"
mv "$work/kept" "$work/installed"
run --program
[ "$(cat "$work/rc")" != 0 ] || fail "succeeded although nothing could be installed"
[ -s "$work/calls" ] && fail "apt-get called without root: $(cat "$work/calls")"
grep -q "needs root" "$work/out" || fail "root not named: $(cat "$work/out")"
grep -q "apt-get install --no-install-recommends qt6-base-dev$" "$work/out" || fail "no command for root: $(cat "$work/out")"
grep -q "command not found" "$work/out" && fail "a bare shell error: $(cat "$work/out")"

# The same with sudo: through sudo, only the missing package.
case_name="program package missing, sudo"
make_bin yes 1000
run --program
[ "$(cat "$work/rc")" = 0 ] || fail "exit $(cat "$work/rc"): $(cat "$work/out")"
grep -q "^sudo apt-get" "$work/calls" || fail "sudo not used: $(cat "$work/calls")"
grep -q "^apt-get install -y -q --no-install-recommends qt6-base-dev$" "$work/calls" || fail "$(cat "$work/calls")"

[ $failures -eq 0 ] && echo "install-deps.sh: all cases passed"
exit $((failures > 0))
