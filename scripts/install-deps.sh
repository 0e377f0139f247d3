#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing.
#   --program  only what the program needs to build and run (scripts/run.sh, scripts/try.sh)
#   (default)  also the tests, their independent peers and the build tools CI uses (scripts/test.sh)
# Packages already installed are not asked for again, so a second start needs neither root nor
# the network. When something is missing and this is not root, sudo is used where it exists;
# where it does not, the script says what to install as root and stops.
set -euo pipefail

program=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libxcb1-dev libgl-dev libcurl4-openssl-dev libzip-dev libjpeg-dev zlib1g-dev libproj-dev
  fonts-liberation fonts-dejavu python3
)
tests=(
  clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  proj-bin rtklib python3-ezdxf gdal-bin openssl libxml2-utils unzip dbus-daemon python3-dbus python3-gi
  xvfb xauth openbox mold stress-ng
)

wanted=("${program[@]}")
what="the program"
case "${1:-}" in
  --program) ;;
  "")
    wanted+=("${tests[@]}")
    what="the program and its tests"
    ;;
  *)
    echo "install-deps.sh: unknown argument $1 (use --program, or nothing for the tests too)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "Installing packages needs root: asking sudo."
    run_as_root=(sudo)
  else
    echo "${#missing[@]} Debian packages that $what needs are missing, and installing them needs root" >&2
    echo "(sudo is not installed). As root, run:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "then start this script again." >&2
    exit 1
  fi
fi

echo "Installing ${#missing[@]} Debian packages for $what: ${missing[*]}"
echo "On a fresh system this downloads and unpacks several hundred MB and takes several minutes."
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -q
"${run_as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "Packages installed."
