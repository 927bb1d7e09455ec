#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz/ and runs each for a few
# seconds (FUZZ_SECONDS, default 5). A finding stops the script with a failure;
# the target's log and the input that caused it are left in build-fuzz/fuzz/bin/.
set -e
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-5}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all
cd build-fuzz/fuzz/bin
mkdir -p logs
for target in fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  # Room for a whole record and a little more, and a seed of the record's size:
  # mutations grow an input only a few bytes at a time.
  case "$target" in
    fuzz_trace_file) max_len=9000 seed=8512 ;;
    fuzz_settings_file) max_len=2048 seed=0 ;;
    fuzz_kostra_list) max_len=600 seed=108 ;;
    fuzz_ku_table) max_len=600 seed=40 ;;
    *) max_len=600 seed=385 ;;
  esac
  mkdir -p "corpus/$target"
  if [ ! -e "corpus/$target/seed" ]; then
    if [ "$seed" -gt 0 ]; then
      head -c "$seed" /dev/zero >"corpus/$target/seed"
    else
      printf '[Form1]\nType=Kostra ver.1\nKU=1,500\n[COM]\nPortNum=1\nShow=1\n' >"corpus/$target/seed"
    fi
  fi
  echo "== $target"
  status=0
  ./"$target" -max_total_time="$seconds" -max_len="$max_len" -len_control=0 -print_final_stats=1 \
    -artifact_prefix="$target-" "corpus/$target" >"logs/$target.log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "logs/$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "logs/$target.log" >&2
    echo "$target: failed with status $status; its input is in $(pwd), its log in logs/" >&2
    exit 1
  fi
done
