#!/bin/bash
# The title bar's close under a real window manager (openbox on an X
# server) goes the way of 저장종료: with a hike recorded it opens the exit
# dialog, whose Return is 저장후 종료, and the track file gets its end line.
# Skipped (77) where Xvfb, openbox, wmctrl or xdotool is not installed.
#   title_bar_close.sh VORNEKA MKMAP PICTURE WORKDIR
set -u
vorneka=$1
mkmap=$2
picture=$3
work=$4
for tool in Xvfb openbox wmctrl xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work/program" "$work/root"
"$mkmap" --image "$picture" --ref1 0,0,127.0,37.6 --ref2 100,100,127.01,37.59 -o "$work/root/hike.bex" \
    >"$work/mkmap.log" 2>&1 || { echo "FAIL: no map"; cat "$work/mkmap.log"; exit 1; }
export HOME=$work
. "$(dirname "$0")/x_server.sh"
start_x_server
openbox >"$work/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

printf 'clock 2009-03-12 21:35:07\nanswer-file %s\ncommand 40009\nwait 60000\nquit\n' "$work/root/hike.bex" \
    >"$work/script.txt"
"$vorneka" --program-folder "$work/program" --root "$work/root" --script "$work/script.txt" \
    >"$work/vorneka.out" 2>"$work/vorneka.err" &
program=$!
pids+=($program)
fail() { echo "FAIL: $1"; cat "$work/vorneka.out" "$work/vorneka.err"; exit 1; }
track=$work/root/Vorneka-200903122135.bxt
for _ in $(seq 100); do [ -s "$track" ] && break; sleep 0.1; done
[ -s "$track" ] || fail "no track file after the map was loaded"
for _ in $(seq 50); do wmctrl -l | grep -q VornekaA && break; sleep 0.1; done
wmctrl -c VornekaA
for _ in $(seq 100); do grep -q '^dialog-open 128' "$work/vorneka.out" && break; sleep 0.1; done
grep -q '^dialog-open 128' "$work/vorneka.out" || fail "the title bar's close opened no exit dialog"
sleep 0.3
xdotool key Return
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "저장후 종료 did not end the program"
# The script's last lines never run: the window went first (status 1).
wait "$program"
status=$?
[ $status -lt 128 ] || fail "vorneka ended by signal ($status)"
grep -qx 'dialog-close 128 1' "$work/vorneka.out" || fail "the exit dialog did not end with 저장후 종료"
[ "$(tail -c 24 "$track" | od -An -c | tr -d ' \n')" = '\nVornekaGood-Bye0000\n\n' ] || fail "no end line"
echo "ok: the title bar's close asked, and 저장후 종료 wrote the end line"
