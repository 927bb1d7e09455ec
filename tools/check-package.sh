#!/bin/sh
# Makes the Debian package from a built tree, unpacks it into a scratch root and
# starts the installed program once, offscreen, with a scratch home: it must lay out
# the user's program folder and open the databases there, and leave the installed
# folder as it was. Then stores a trace in the user's folder, unpacks the package
# again over the root, as an upgrade would, and starts the program again: the trace
# must still be there. Usage: check-package.sh [build folder]
set -e
build=$(cd "${1:-build}" && pwd)
deb=$(cd "$build" && cpack -G DEB | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
test -f "$deb" || { echo "cpack made no package" >&2; exit 1; }

scratch=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

root=$scratch/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/velmar.desktop"
test "$(readlink "$root/usr/bin/velmar")" = /opt/velmar/velmar
test -f "$root/usr/share/icons/hicolor/48x48/apps/velmar.png"
installed=$root/opt/velmar
before=$(cd "$installed" && find . | sort)
# The Access reading helper lies beside the program and runs there: on an empty file
# it sends its first frame, the version or a refusal.
test -x "$installed/velmar-mdbread" || { echo "the package lacks velmar-mdbread beside the program" >&2; exit 1; }
case "$("$installed/velmar-mdbread" /dev/null 2>/dev/null | head -c 1)" in
  J | F) ;;
  *) echo "the installed velmar-mdbread does not run" >&2; exit 1 ;;
esac

# The server archive's command lies beside the program too, and runs there.
test -x "$installed/velmar-archive" || { echo "the package lacks velmar-archive beside the program" >&2; exit 1; }
"$installed/velmar-archive" --help >/dev/null || { echo "the installed velmar-archive does not run" >&2; exit 1; }

home=$scratch/home
user=$home/.local/share/Velmar
mkdir "$home"
# Run by root, the program starts as a normal user would, for whom the installed
# folder is read-only.
as_user=
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$scratch"
  chown 65534:65534 "$home"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
# Starts the installed program and ends it once it has opened the trace database of
# the user's folder.
start_once() {
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    $as_user "$installed/velmar" 2>>"$scratch/stderr" &
  pid=$!
  opened=
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$user/Data/vlm40_data.mdb"; then
      opened=yes
      break
    fi
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null || { echo "the installed program ended early" >&2; cat "$scratch/stderr" >&2; exit 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  [ -n "$opened" ] || { echo "the installed program did not open $user/Data/vlm40_data.mdb" >&2; exit 1; }
}

start_once
for file in Data/vlm40_data.mdb Data/vlm40_pic.mdb Data/vlm40_list.mdb Save/vlm40_data.mdb open.bmp down_two.BMP; do
  test -f "$user/$file" || { echo "the user's program folder lacks $file" >&2; exit 1; }
done
test "$before" = "$(cd "$installed" && find . | sort)" || { echo "the installed folder was written" >&2; exit 1; }

# The package installed again over the folder in use: the user's trace stays.
trace="Кабель 7, жила 2"
sql() {
  python3 -c 'import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    print("\n".join(str(r[0]) for r in db.execute(sys.argv[2], sys.argv[3:])))' "$user/Data/vlm40_data.mdb" "$@"
}
sql "INSERT INTO master (REC_ID, MEMO, DEVICE_TYPE) VALUES (1, ?, 'Varnel ver.4')" "$trace" >/dev/null
dpkg-deb -x "$deb" "$root"
start_once
test "$(sql "SELECT MEMO FROM master")" = "$trace" || { echo "installing the package again lost the user's trace" >&2; exit 1; }
if grep -E "Could not|not loaded|cannot|failed" "$scratch/stderr" >&2; then
  echo "the installed program reported problems" >&2
  exit 1
fi
echo "package $(basename "$deb"): installed copy starts, lays out $user and keeps its traces when installed again"
