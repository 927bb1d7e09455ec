#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz/ and runs each for a few
# seconds (FUZZ_SECONDS, default 5). A finding stops the script with the
# target's failure; the input that caused it is left in build-fuzz/fuzz/bin/.
set -e
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-5}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all
cd build-fuzz/fuzz/bin
for target in fuzz_*; do
  # Room for a whole record and a little more; the trace file and the settings file are longer.
  case "$target" in
    fuzz_trace_file) max_len=9000 ;;
    fuzz_settings_file) max_len=2048 ;;
    fuzz_dbase_table) max_len=4096 ;;
    *) max_len=600 ;;
  esac
  mkdir -p "corpus/$target"
  echo "== $target"
  ./"$target" -max_total_time="$seconds" -max_len="$max_len" -len_control=0 -print_final_stats=1 \
    -artifact_prefix="$target-" "corpus/$target" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==[0-9]+==ERROR|SUMMARY)' || true
  # grep hides the exit status; a crash file is what a finding leaves.
  if ls "$target"-crash-* "$target"-leak-* "$target"-timeout-* "$target"-oom-* >/dev/null 2>&1; then
    echo "$target: finding left in $(pwd)" >&2
    exit 1
  fi
done
