#!/bin/sh
# Installs what building, running and testing Velmar needs on Debian 12 (run as root).
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  cmake g++ make \
  qt6-base-dev qt6-qpa-plugins qt6-serialport-dev libqt6sql6-sqlite \
  libqcustomplot-dev libqcustomplot2.1-qt6 \
  libbenchmark-dev \
  clang libclang-rt-dev \
  fonts-dejavu-core xvfb xauth poppler-utils
