#!/bin/sh
# Makes the README's screenshots, docs/*.png, from a built tree: a scratch program
# folder holds six Varnel-2 traces of two cables, of which one core has a fault at
# 170 m and another core of the same cable, free of it, is comparison row 1. The
# program runs on a virtual X display, xdotool works its menus and keys, and
# ImageMagick's import takes the window. The events table is shot in a program
# folder of its own, on Kostra-2 traces read from the instrument emulator.
# Usage: make-screenshots.sh [build folder]
set -e
here=$(cd "$(dirname "$0")" && pwd)
docs=$(dirname "$here")/docs

# Starts the program of folder $1 at the scale $2 (1 when not given) and waits for
# its window, $window.
find_window() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$1/home" QT_SCALE_FACTOR="${2:-1}" "$1/velmar" 2>"$1/stderr" &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Velmar 4.0' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the program showed no window" >&2; cat "$1/stderr" >&2; exit 1; }
}

# Starts the program of folder $1 in a window of 1024×768.
start_program() {
  find_window "$1"
  xdotool windowsize "$window" 1024 768
  sleep 1
}

if [ "$1" = --events-on-display ]; then
  program=$2
  # The emulator maps the program's COM1 to itself while it runs.
  "$program/velmar-emulator" --type 4 --unpaced --settings "$program/Velmar.v40" >/dev/null 2>"$program/emulator" &
  emulator=$!
  sleep 1
  start_program "$program"
  trap 'kill $pid $emulator 2>/dev/null || true' EXIT
  # "Связь": the link window reads the instrument's lists; the second and third
  # traces are ticked and read into the database, then the window is closed.
  xdotool mousemove 265 37 click 1
  sleep 3
  xdotool mousemove 334 466 click 1
  xdotool mousemove 334 484 click 1
  sleep 0.5
  xdotool mousemove 455 358 click 1
  sleep 4
  xdotool mousemove 866 74 click 1
  sleep 1.5
  # The table is on (the settings say so); its second row puts K2 at that event.
  xdotool mousemove 760 616 click 1
  sleep 0.7
  import -window root -crop 1024x768+0+0 +repage "$docs/events.png"
  exit 0
fi

if [ "$1" = --on-display ]; then
  program=$2
  start_program "$program"
  # What the program shows, without the rest of the screen; menus are windows of
  # their own, so the screen is taken and cut to the main window.
  shoot() {
    sleep 0.7
    import -window root -crop 1024x768+0+0 +repage "$docs/$1"
  }
  # The faulty core as the current trace, the difference with row 1 on.
  xdotool mousemove 200 612 click 1
  xdotool mousemove 59 9 click 1
  sleep 0.5
  xdotool mousemove 140 75 click 1
  shoot difference-trace.png
  xdotool mousemove 22 9 click 1
  shoot file-menu.png
  xdotool key Escape
  # The search box above the list, on the first name holding the text.
  xdotool mousemove 59 9 click 1
  sleep 0.5
  xdotool mousemove 140 75 click 1
  xdotool key ctrl+f
  sleep 0.5
  xdotool type --delay 80 'тп-7'
  shoot trace-search.png
  exit 0
fi

# With --scales after the build folder: instead, the window as a laptop shows it at a
# larger scale, docs/scale-1280x800-150.png and docs/scale-1920x1080-125.png, the whole
# screen of that size with the window filling it and the search box open.
if [ "$1" = --on-display-scaled ]; then
  program=$2 size=$3 scale=$4 picture=$5
  find_window "$program" "$scale"
  # No window manager maximises it: the window is given the screen, as one would.
  xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
  sleep 1
  # A click on the status bar gives the window the keyboard.
  xdotool mousemove 20 "$((${size#*x} - 8))" click 1
  xdotool key ctrl+f
  sleep 0.5
  xdotool type --delay 80 'тп-7'
  sleep 0.7
  import -window root "$docs/$picture"
  exit 0
fi

build=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
program=$scratch/program
# The built program folder with empty databases, not the traces of the build's own.
cp -r "$build/program" "$program"
cp "$build/databases/"*.mdb "$program/Data/"
rm -f "$program/Velmar.v40"
mkdir "$program/home"
printf '[Form1]\nType=Varnel-2 ver.5\nTable_Height=180\n' >"$program/Velmar.v40"
python3 - "$program" <<'EOF'
import math
import sqlite3
import sys

folder = sys.argv[1]
POINTS, RANGE = 250, 500  # Varnel-2 ver.5: 250 points over 500 m, 2 m a point


def samples(fault, end, seed):
    """The probe pulse, the line's level falling with distance, a little noise and
    a reflection at each of the fault and the far end."""
    out = []
    for i in range(POINTS):
        d = i * RANGE / POINTS
        v = 130 * math.exp(-d / 6) - 20 - 12 * (1 - math.exp(-d / 200))
        v += 2 * math.sin(i * 1.7 + seed) * math.exp(-d / 300)
        for at, height in ((fault, 38), (end, 75)):
            if at is not None:
                v += height * (math.exp(-((d - at) / 5) ** 2) - 0.4 * math.exp(-((d - at - 9) / 5) ** 2))
        out.append(max(-128, min(127, round(v))) & 0xFF)
    return bytes(out)


def store(db, rec, name, fault, end):
    db.execute("INSERT INTO master (REC_ID, PICTURE, BANK_NUM, MEMO, SCALE, DLIT, AMPL, NAKOPL, SOGLAS, SPEED, DATE,"
               " SDVIG, ZOOM_L, POINTS, DEVICE_TYPE, START_PLAN)"
               " VALUES (?, 0, ?, ?, ?, 1, 2, 4, 0, 1.5, ?, 0, 1, ?, 'Varnel-2 ver.5', 0)",
               (rec, rec, name, RANGE, "14.10.2026 10:%02d:00" % (12 + 3 * rec), samples(fault, end, rec)))


traces = [("ТП-12 — РП-3, жила 1", None, 412), ("ТП-12 — РП-3, жила 2", 170, 412),
          ("ТП-12 — РП-3, жила 3", None, 412), ("ТП-7 — ТП-9, жила 1", None, 286),
          ("ТП-7 — ТП-9, жила 2", None, 286), ("РП-1, ввод 2, жила 1", None, 348)]
with sqlite3.connect(folder + "/Data/vlm40_data.mdb") as db:
    for rec, trace in enumerate(traces, 1):
        store(db, rec, *trace)
with sqlite3.connect(folder + "/Data/vlm40_pic.mdb") as db:
    store(db, 1, *traces[0])
EOF
mkdir -p "$docs"
if [ "$2" = --scales ]; then
  for shot in 1280x800:1.5:scale-1280x800-150.png 1920x1080:1.25:scale-1920x1080-125.png; do
    size=${shot%%:*} rest=${shot#*:}
    xvfb-run -a -s "-screen 0 ${size}x24" sh "$here/make-screenshots.sh" --on-display-scaled "$program" "$size" \
      "${rest%%:*}" "${rest#*:}"
  done
  echo "made $docs/scale-1280x800-150.png, $docs/scale-1920x1080-125.png"
  exit 0
fi
xvfb-run -a -s "-screen 0 1280x800x24" sh "$here/make-screenshots.sh" --on-display "$program"

# The events table on traces read from the emulator, in an empty database.
events=$scratch/events
cp -r "$build/program" "$events"
cp "$build/databases/"*.mdb "$events/Data/"
rm -f "$events/Velmar.v40"
mkdir "$events/home"
printf '[Form1]\nType=Kostra-2 ver.2\nTable_Height=200\nEvents=True\n[COM]\nPortNum=1\nShow=0\n' >"$events/Velmar.v40"
xvfb-run -a -s "-screen 0 1280x800x24" sh "$here/make-screenshots.sh" --events-on-display "$events"
echo "made $docs/difference-trace.png, $docs/file-menu.png, $docs/trace-search.png, $docs/events.png"
