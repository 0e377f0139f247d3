#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and their independent peers need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev \
  qt6-base-dev libgl-dev libcurl4-openssl-dev libzip-dev libjpeg-dev zlib1g-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libproj-dev \
  proj-bin rtklib python3 python3-ezdxf gdal-bin openssl \
  fonts-liberation fonts-dejavu libxml2-utils unzip dbus-daemon python3-dbus python3-gi  \
  xvfb xauth openbox mold stress-ng >/dev/null
