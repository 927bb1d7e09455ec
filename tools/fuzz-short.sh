#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz/ and runs each for a few
# seconds (FUZZ_SECONDS, default 5). A finding stops the script with a failure;
# the target's log and the input that caused it are left in build-fuzz/fuzz/bin/.
#
# fuzz_access_file runs libmdb in its own process, and libmdb crashes, loops and
# runs out of memory on damaged files (the reason the program reads them through a
# helper): fuzzing it finds libmdb's faults, not ours, so here it only reads the two
# good Access files once, whole, and what the helper sends must decode. Fuzz it by
# hand as HACKING.md says. The program's side of the helper's output,
# fuzz_access_frames, is fuzzed like the decoders.
set -e
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-5}"
# The shared Access files, where the build looks for them.
access=
for shared in "$VELMAR_SHARED_FIXTURES" ../shared/fixtures ../../shared/fixtures; do
  if [ -n "$shared" ] && [ -f "$shared/access/nwind.mdb" ]; then
    access=$(cd "$shared/access" && pwd)
    break
  fi
done
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all velmar-mdbread
cd build-fuzz/fuzz/bin
mkdir -p logs
if [ -n "$access" ]; then
  mkdir -p corpus/fuzz_access_file
  cp "$access/nwind.mdb" "$access/DateTestDatabase.mdb" corpus/fuzz_access_file/
  echo "== fuzz_access_file (the good Access files once)"
  status=0
  ASAN_OPTIONS=detect_leaks=0 ./fuzz_access_file -runs=0 -max_len=4000000 -artifact_prefix=fuzz_access_file- \
    corpus/fuzz_access_file >logs/fuzz_access_file.log 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 logs/fuzz_access_file.log >&2
    echo "fuzz_access_file: failed with status $status on a good Access file" >&2
    exit 1
  fi
else
  echo "== fuzz_access_file: no shared Access files, skipped"
fi
for target in fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] && [ "$target" != fuzz_access_file ] || continue
  # Room for a whole record and a little more, and a seed of the record's size:
  # mutations grow an input only a few bytes at a time.
  case "$target" in
    fuzz_trace_file) max_len=9000 seed=8512 ;;
    fuzz_settings_file) max_len=2048 seed=0 ;;
    fuzz_kostra_list) max_len=600 seed=108 ;;
    fuzz_ku_table) max_len=600 seed=40 ;;
    fuzz_dbase_table) max_len=4096 seed=dbase ;;
    fuzz_access_frames) max_len=12000 seed=frames ;;
    fuzz_event_finder) max_len=4096 seed=1024 ;;
    *) max_len=600 seed=385 ;;
  esac
  mkdir -p "corpus/$target"
  if [ ! -e "corpus/$target/seed" ]; then
    if [ "$seed" = dbase ]; then
      # A table of one record with a memo, and its memo file, behind the table's length.
      /usr/bin/python3 -c '
import struct, sys
fields = [(b"REC_ID", b"N", 5), (b"DATE", b"C", 19), (b"MEMO", b"M", 10)]
head = struct.pack("<BBBBIHH", 0x83, 126, 1, 1, 1, 32 + 32 * len(fields) + 1, 35) + bytes(17) + b"\x26" + bytes(2)
for name, kind, size in fields:
    head += name.ljust(11, b"\0") + kind + bytes(4) + bytes([size]) + bytes(15)
table = head + b"\r" + b" " + b"   12" + b"05.03.2003 10:15:00" + b"         1" + b"\x1a"
memo = struct.pack("<I", 2) + bytes(508) + b"memo\x1a\x1a"
sys.stdout.buffer.write(struct.pack("<H", len(table)) + table + memo)' >"corpus/$target/seed"
    elif [ "$seed" = frames ]; then
      # Whole runs of the helper, committed: mutations of nothing almost never get a
      # frame past its checksum.
      cp ../../../fuzz/corpus/access_frames/datetest ../../../fuzz/corpus/access_frames/shippers \
        ../../../fuzz/corpus/access_frames/products ../../../fuzz/corpus/access_frames/refused "corpus/$target/"
      cp "corpus/$target/datetest" "corpus/$target/seed"
    elif [ "$seed" -gt 0 ]; then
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
