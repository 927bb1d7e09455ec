#!/bin/sh
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own (build-sanitize, or the first argument) and runs every
# test. Any sanitizer finding fails the run.
set -e
cd "$(dirname "$0")/.."
dir="${1:-build-sanitize}"
# Qt 6.4's list comparison hands memcmp the null data of an empty list with a length
# of 0, in its own header; the check that catches it cannot be suppressed at run time.
flags="-fsanitize=address,undefined -fno-sanitize=nonnull-attribute -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
cmake --build "$dir" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The X window test starts Qt's X11 plugin, whose keyboard library (libxkbcommon-x11)
# reads past a buffer of its own under Xvfb before any of our code runs; its captions
# are checked by the plain build.
ctest --test-dir "$dir" --output-on-failure -E '^tst_xwindow$'
