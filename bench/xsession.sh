# bench/xsession.sh   sourced: a private Xvfb on the first free display number
#                      and a session bus in a private runtime folder, both in
#                      the caller's $tmp; sets $xvfb and $bus (their process
#                      ids), which the caller's clean-up ends.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$tmp/display")
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Every program measured finds the session bus where a desktop's user
# session keeps it, in the runtime folder: with none, Qt's screen-reader
# bridge would have libdbus try to launch one at each start.
unset DBUS_SESSION_BUS_ADDRESS
bus=$(dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --fork --print-pid)
