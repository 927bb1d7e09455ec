#!/bin/sh
# Installs what building, running, testing and packaging Velmar needs on Debian 12
# (run as root). dpkg-dev gives CPack the shared-library dependencies of the package;
# desktop-file-utils checks its menu entry; clang and its runtimes build the fuzz targets;
# xdotool and imagemagick make the README's screenshots (tools/make-screenshots.sh);
# libsqlite3-dev lets the datasets read a large list's row places straight from SQLite.
# libqt6sql6-psql opens a trace archive on a PostgreSQL server; postgresql gives the tests
# and benchmarks a server of their own.
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  cmake g++ make \
  qt6-base-dev qt6-qpa-plugins qt6-serialport-dev libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql postgresql \
  libqcustomplot-dev libqcustomplot2.1-qt6 \
  libbenchmark-dev \
  pkg-config mdbtools-dev python3-dbf \
  clang libclang-rt-dev \
  fonts-dejavu-core fonts-paratype xvfb xauth x11-utils poppler-utils \
  qt6-translations-l10n \
  dpkg-dev desktop-file-utils \
  xdotool imagemagick
