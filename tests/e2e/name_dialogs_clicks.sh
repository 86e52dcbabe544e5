#!/bin/bash
# Real mouse clicks on an X server through both roles of dialog 108 during
# a hike: in the naming dialog "( P xx )", 보람봉 and 매봉 compose
# "P01보람봉매봉", which the track file receives; in the name store editor
# 보람봉 then 매봉 are clicked, a new text typed and "수정" pressed, so the
# entry clicked last (매봉) changes and 보람봉 stays. Each click acts on the
# line clicked. Skipped (77) where Xvfb or xdotool is not installed.
#   name_dialogs_clicks.sh VORNEKA MKMAP SIM PICTURE WORKDIR
set -u
vorneka=$1
mkmap=$2
sim=$3
picture=$4
work=$5
for tool in Xvfb xdotool iconv; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work/program" "$work/root"
"$mkmap" --image "$picture" --ref1 0,0,127.0,37.6 --ref2 100,100,127.01,37.59 -o "$work/root/hike.bex" \
    >"$work/mkmap.log" 2>&1 || { echo "FAIL: no map"; cat "$work/mkmap.log"; exit 1; }
printf '%s\n' 보람봉 매봉 | iconv -f UTF-8 -t CP949 >"$work/program/VornekaApost.txt"
printf '%s' 'COM1:,4800,1,1,1,1,1,1,1,\,E' >"$work/program/VornekaA.cfg"
export HOME=$work
. "$(dirname "$0")/x_server.sh"
start_x_server

"$sim" --pty "$work/program" --port COM1: --walk 127.002,37.598 --rate 5 >"$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/program/COM1:" ] && break; sleep 0.1; done

# `controls` waits for each dialog; `texts` then says where its lines are.
cat >"$work/script.txt" <<SCRIPT
answer-file $work/root/hike.bex
command 40009
wait-fixes 3 60000
command 40012
controls
texts
wait 12000
command 40048
controls
texts
wait 12000
quit
SCRIPT
"$vorneka" --scale 2 --program-folder "$work/program" --root "$work/root" --script "$work/script.txt" \
    >"$work/vorneka.out" 2>"$work/vorneka.err" &
program=$!
pids+=($program)
fail() { echo "FAIL: $1"; cat "$work/vorneka.out" "$work/vorneka.err"; exit 1; }

# Waits until the log has `count` lines matching `pattern`.
wait_for() {
    for _ in $(seq 300); do [ "$(grep -c -- "$1" "$work/vorneka.out")" -ge "$2" ] && return 0; sleep 0.1; done
    fail "no \"$1\" (x$2) in the log"
}
# Clicks the list line showing `text` in the nth opening of the dialog: the
# window sits at 0,0 at scale 2, the page below a 26 px title strip.
click_line() {
    local line
    line=$(awk -v n="$2" '/^dialog-open 108/{o++} o==n && /^text /' "$work/vorneka.out" | grep -m1 " $1\$") ||
        fail "no line \"$1\" in opening $2"
    set -- $line
    xdotool mousemove $((2 * ($2 + 8))) $((2 * ($3 + 26 + 6))) click 1
    sleep 0.4
}
press_ok() { xdotool mousemove 348 100 click 1; sleep 0.4; }
press_cancel() { xdotool mousemove 437 100 click 1; sleep 0.4; }

wait_for '^dialog-open 108' 1
wait_for '^text .* 매봉$' 1
sleep 0.5
click_line '( P xx )' 1
click_line 보람봉 1
click_line 매봉 1
press_ok
wait_for '^dialog-close 108 1' 1

wait_for '^dialog-open 108' 2
wait_for '^text .* 매봉$' 2
sleep 0.5
click_line 보람봉 2
click_line 매봉 2
xdotool mousemove 150 115 click 1 key ctrl+a type --delay 50 'Peak2'
sleep 0.3
press_ok
press_cancel
wait_for '^dialog-close 108 1' 2
kill -TERM "$program"
wait "$program"

track=$(ls "$work/root"/Vorneka-*.bxt 2>/dev/null | head -1)
[ -n "$track" ] || fail "no track file"
point=$(grep -a '^p,' "$track" | iconv -f CP949 -t UTF-8)
[ "$(echo "$point" | cut -d, -f7)" = P01보람봉매봉 ] || fail "the point was named '$point'"
names=$(iconv -f CP949 -t UTF-8 "$work/program/VornekaApost.txt")
[ "$(echo "$names" | sed -n 1p)" = 보람봉 ] || fail "entry 0 became '$(echo "$names" | sed -n 1p)'"
[ "$(echo "$names" | sed -n 2p)" = Peak2 ] || fail "entry 1 became '$(echo "$names" | sed -n 2p)'"
echo "ok: the naming dialog composed P01보람봉매봉 and the editor changed the entry clicked"
