#!/bin/bash
# Korean typed through a real input method (ibus with its Hangul engine) on
# an X server reaches the name store editor's edit box, and a name still being
# composed is taken when the user taps "수정". Skipped (77) where Xvfb, ibus,
# its Hangul engine or xdotool is not installed.
#   hangul_input_method.sh VORNEKA WORKDIR
set -u
vorneka=$1
work=$2
for tool in Xvfb dbus-launch ibus-daemon ibus xdotool iconv; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -e /usr/share/ibus/component/hangul.xml ] || { echo "skipped: ibus-hangul is not installed"; exit 77; }

rm -rf "$work" && mkdir -p "$work/program" "$work/root" "$work/config"
export HOME=$work XDG_CONFIG_HOME=$work/config GSETTINGS_BACKEND=keyfile
. "$(dirname "$0")/x_server.sh"
start_x_server
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
# The engine starts in Hangul mode, as a user who pressed the Hangul key.
gsettings set org.freedesktop.ibus.engine.hangul initial-input-mode 'hangul'
ibus-daemon --xim --panel=disable >"$work/ibus.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do ibus engine hangul 2>/dev/null && break; sleep 0.2; done
[ "$(ibus engine)" = hangul ] || { echo "FAIL: the Hangul engine did not start"; exit 1; }

printf 'command 40048\nwait 60000\nquit\n' >"$work/script.txt"
QT_IM_MODULE=ibus "$vorneka" --scale 2 --program-folder "$work/program" --root "$work/root" \
    --script "$work/script.txt" >"$work/vorneka.out" 2>"$work/vorneka.err" &
program=$!
pids+=($program)
for _ in $(seq 100); do grep -q '^dialog-open 108' "$work/vorneka.out" && break; sleep 0.1; done
sleep 1
# At scale 2 the window sits at 0,0: the edit box, "수정", then "종료".
xdotool mousemove 150 115 click 1
sleep 0.5
xdotool type --delay 100 'toaxj'   # 2-set keys of 샘터, the last syllable still composing
sleep 0.5
xdotool mousemove 348 100 click 1
sleep 0.5
xdotool mousemove 437 100 click 1
names=$work/program/VornekaApost.txt
for _ in $(seq 150); do [ -s "$names" ] && break; sleep 0.1; done
kill -TERM "$program"
wait "$program"
fail() { echo "FAIL: $1"; cat "$work/vorneka.out" "$work/vorneka.err"; exit 1; }
[ -s "$names" ] || fail "종료 after 수정 wrote no names file"
first=$(head -1 "$names" | iconv -f CP949 -t UTF-8)
[ "$first" = 샘터 ] || fail "entry 0 saved as '$first'"
[ "$(wc -l <"$names")" -eq 58 ] || fail "the names file is not 58 lines"
grep -qx 'dialog-close 108 1' "$work/vorneka.out" || fail "the editor did not close after a change"
echo "ok: 샘터 typed through ibus-hangul, saved as entry 0"
