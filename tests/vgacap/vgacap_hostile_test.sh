#!/usr/bin/env bash
# vgacap used as a careless or hostile user would: outputs that are devices,
# links, pipes, standard output or one file spelled two ways; names the file
# system only just takes; signals, a full pipe and running out of memory in
# the middle of a run. Each case checks the exit status, the message, and
# that no temporary file is left anywhere.
#
# Usage: vgacap_hostile_test.sh PATH_TO_VGACAP [privileged]
#
# "privileged" runs the cases that need root, each inside a private mount
# namespace on a tmpfs of its own (a block device on a loop device over a
# temporary image, /dev/stdout as the system's link), so the machine's /dev
# is never touched even if vgacap is wrong. Without the permission for it,
# that part exits 77 (skipped) saying why.
set -u
ulimit -c 0  # signals that dump core must leave no core file either
vgacap=$(realpath "$1")
mode=${2:-}
asan=$(ldd "$vgacap" | grep -o libasan)
work=$(mktemp -d)
cd "$work" || exit 1  # a stray output lands here, never in the caller's folder
cleanup() {
  [ -n "${loop_device:-}" ] && losetup -d "$loop_device" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
held=0
failed=0
current=""
case_failed=0

fail() {
  echo "  FAIL [$current]: $*"
  case_failed=1
}

# Each case runs in a fresh folder $d; `finish` counts it.
start() {
  current=$1
  case_failed=0
  d="$work/case-$((held + failed))"
  mkdir -p "$d"
}

finish() {
  local left
  left=$(find "$work" -name '.*vgacap-*' 2>/dev/null)
  [ -z "$left" ] || fail "$(echo "$left" | wc -l) temporary files left, as $(echo "$left" | head -1)"
  find "$work" -name '.*vgacap-*' -delete 2>/dev/null
  if [ "$case_failed" -eq 0 ]; then
    held=$((held + 1))
    echo "  ok   [$current]"
  else
    failed=$((failed + 1))
  fi
}

# expect STATUS REGEX: the last run's status and a line of its standard
# error (an empty REGEX asks for no message at all).
expect() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; said: $(head -c 400 "$d/err")"
  if [ -z "$2" ]; then
    [ ! -s "$d/err" ] || fail "unexpected message: $(head -c 400 "$d/err")"
  else
    grep -Eq -- "$2" "$d/err" || fail "no message matching '$2'; said: $(head -c 400 "$d/err")"
  fi
}

is_gif() { [ "$(head -c 6 "$1" 2>/dev/null)" = "GIF89a" ]; }
is_png() { [ "$(head -c 4 "$1" 2>/dev/null | tail -c 3)" = "PNG" ]; }

# Waits (up to 30 s) until a thread of process $1 sleeps in a kernel
# function whose name matches the extended regex $2 (/proc/PID/task/*/wchan):
# the event itself, never a guess at how long a busy machine takes to reach
# it. True when it did; false when the process ended or never got there.
blocked_in() {
  local tries t
  for tries in $(seq 600); do
    kill -0 "$1" 2>/dev/null || return 1
    for t in /proc/"$1"/task/*/wchan; do
      grep -Eq -- "$2" "$t" 2>/dev/null && return 0
    done
    sleep 0.05
  done
  return 1
}

# Waits (up to 30 s) until a temporary file of vgacap's is in folder $2 or
# below: the run has begun writing. True when it has and $1 still runs.
writing_in() {
  local tries
  for tries in $(seq 600); do
    kill -0 "$1" 2>/dev/null || return 1
    [ -n "$(find "$2" -name '.*vgacap-*' 2>/dev/null | head -1)" ] && return 0
    sleep 0.05
  done
  return 1
}

# Waits up to $2 twentieths of a second for process $1 to end (or to be a
# zombie, not yet waited for): true as soon as it has, false when it still
# runs then.
ended_within() {
  local tries
  for tries in $(seq "$2"); do
    kill -0 "$1" 2>/dev/null || return 0
    [ "$(awk '{ print $3 }' /proc/"$1"/stat 2>/dev/null)" = Z ] && return 0
    sleep 0.05
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; false, and the process
# killed, when it has not.
ends_within() {
  ended_within "$1" $(($2 * 20)) && return 0
  kill -KILL "$1" 2>/dev/null
  return 1
}

run_unprivileged() {
  echo "outputs:"

  # A row about where an output goes, not about a whole run, records the
  # first second (--to 1): the same output, made the same way.
  start "GIF to standard output as '-'"
  (cd "$d" && "$vgacap" bobtrail --gif - --to 1 >"$d/out" 2>"$d/err")
  status=$?
  expect 0 ""
  is_gif "$d/out" || fail "standard output holds no GIF"
  [ ! -e "$d/-" ] || fail "a file named '-' was written"
  finish

  start "PNG to standard output as '-'"
  (cd "$d" && "$vgacap" bobtrail --final - >"$d/out" 2>"$d/err")
  status=$?
  expect 0 ""
  is_png "$d/out" || fail "standard output holds no PNG"
  finish

  start "'-' for the frames folder"
  "$vgacap" bobtrail --png-dir - >"$d/out" 2>"$d/err"
  status=$?
  expect 2 "png-dir"
  finish

  local pair
  for pair in "--gif - --trace -" "--gif /dev/stdout --trace -" "--final /proc/self/fd/1 --gif -" \
    "--final LINK --trace -"; do
    start "two outputs to standard output: ${pair}"
    ln -s /proc/self/fd/1 "$d/LINK"
    # shellcheck disable=SC2086
    (cd "$d" && "$vgacap" bobtrail ${pair} >"$d/out" 2>"$d/err")
    status=$?
    expect 2 "standard output"
    [ ! -s "$d/out" ] || fail "$(wc -c <"$d/out") bytes written to standard output"
    finish
  done

  start "a link of our own to standard output, with --force"
  ln -s /proc/self/fd/1 "$d/stdout-link"
  "$vgacap" bobtrail --gif "$d/stdout-link" --force --to 1 >"$d/out.gif" 2>"$d/err"
  status=$?
  expect 0 ""
  [ -L "$d/stdout-link" ] || fail "the link was replaced"
  is_gif "$d/out.gif" || fail "the GIF did not go to standard output"
  finish

  start "/dev/stdout into a file, without --force"
  "$vgacap" bobtrail --gif /dev/stdout --to 1 >"$d/out.gif" 2>"$d/err"
  status=$?
  expect 0 ""
  is_gif "$d/out.gif" || fail "the GIF did not go to standard output"
  finish

  local redirect
  for redirect in closed read-only; do
    start "standard output $redirect"
    if [ "$redirect" = closed ]; then
      "$vgacap" bobtrail --trace - --final "$d/f.png" >&- 2>"$d/err"
    else
      "$vgacap" bobtrail --trace - --final "$d/f.png" 1</dev/null 2>"$d/err"
    fi
    status=$?
    expect 3 "standard output"
    [ ! -e "$d/f.png" ] || fail "an output was written"
    finish
  done

  # With standard output closed, the first file vgacap opens would get its
  # number, and the program's console text would go into it.
  start "standard output closed, outputs in files"
  "$vgacap" bobtrail --gif "$d/x.gif" --trace "$d/t" >&- 2>"$d/err"
  status=$?
  expect 0 ""
  is_gif "$d/x.gif" && [ "$(head -c 13 "$d/t")" = "SetVideoMode " ] || fail "the outputs are not what they should be"
  finish

  # A name that reaches a standard stream reaches whatever holds its number:
  # for a closed one, the placeholder vgacap put there.
  local case_text name
  for case_text in "out:/dev/stdout" "out:/dev/fd/1" "out:/proc/self/fd/1" "out:LINK" "read-only:/dev/stdout" \
    "in:/dev/stdin" "in:/dev/fd/0" "err:/dev/stderr"; do
    start "standard stream ${case_text%%:*} closed, written through ${case_text#*:}"
    ln -s /dev/stdout "$d/LINK"
    name=${case_text#*:}
    [ "$name" = LINK ] && name=$d/LINK
    case ${case_text%%:*} in
      out) "$vgacap" bobtrail --gif "$name" --trace "$d/t" >&- 2>"$d/err" ;;
      read-only) "$vgacap" bobtrail --gif "$name" --trace "$d/t" 1</dev/null 2>"$d/err" ;;
      in) "$vgacap" bobtrail --gif "$name" --trace "$d/t" <&- >"$d/out" 2>"$d/err" ;;
      err) "$vgacap" bobtrail --gif "$name" --trace "$d/t" 2>&- ;;
    esac
    status=$?
    if [ "${case_text%%:*}" = err ]; then
      [ "$status" -eq 3 ] || fail "exit status $status, expected 3"
    else
      expect 3 "names standard (output|input), which is closed or not open for writing"
    fi
    [ ! -e "$d/t" ] || fail "the run went ahead"
    finish
  done

  # A video's muxer goes back to the start to finish the file: a standard
  # output that is not a fresh file from offset 0 would give one no player
  # opens, so it is refused before the run.
  for case_text in "appending:>>" "at an offset:offset" "onto old contents:<>"; do
    start "a video into standard output ${case_text%%:*}"
    ln -s /dev/stdout "$d/so.mp4"
    echo "old contents" >"$d/out.mp4"
    case ${case_text#*:} in
      ">>") "$vgacap" bobtrail --video "$d/so.mp4" --trace "$d/t" >>"$d/out.mp4" 2>"$d/err" ;;
      "<>") "$vgacap" bobtrail --video "$d/so.mp4" --trace "$d/t" 1<>"$d/out.mp4" 2>"$d/err" ;;
      offset) (printf 12345 && exec "$vgacap" bobtrail --video "$d/so.mp4" --trace "$d/t") >"$d/out.mp4" 2>"$d/err" ;;
    esac
    status=$?
    expect 3 "^vgacap: --video: standard output (is open for appending|is open at offset 5|holds 13 bytes)"
    [ ! -e "$d/t" ] || fail "the run went ahead"
    case ${case_text#*:} in
      offset) printf 12345 | cmp -s - "$d/out.mp4" || fail "the file was written" ;;
      *) echo "old contents" | cmp -s - "$d/out.mp4" || fail "the file was written" ;;
    esac
    finish
  done

  start "a video into standard output, a new file"
  ln -s /dev/stdout "$d/so.mp4"
  "$vgacap" bobtrail --video "$d/so.mp4" --to 1 >"$d/out.mp4" 2>"$d/err"
  status=$?
  expect 0 ""
  [ "$(head -c 8 "$d/out.mp4" | tail -c 4)" = ftyp ] || fail "standard output holds no MP4"
  finish

  start "standard output full"
  "$vgacap" bobtrail --trace - --final "$d/f.png" >/dev/full 2>"$d/err"
  status=$?
  expect 4 "No space left on device"
  [ ! -e "$d/f.png" ] || fail "an output was written"
  finish

  start "a GIF to a terminal"
  script -qec "'$vgacap' bobtrail --gif - 2>'$d/err'; echo \"status \$?\" >'$d/status'" /dev/null >"$d/tty" 2>&1
  status=$(sed -n 's/^status //p' "$d/status")
  expect 3 "terminal"
  [ "$(wc -c <"$d/tty")" -lt 1000 ] || fail "$(wc -c <"$d/tty") bytes sent to the terminal"
  finish

  start "/dev/null"
  "$vgacap" bobtrail --gif /dev/null --final "$d/f.png" --to 1 2>"$d/err"
  status=$?
  expect 0 ""
  is_png "$d/f.png" || fail "no final picture"
  finish

  start "a character device of our own, without and with --force"
  if ! mknod "$d/n" c 1 3 2>/dev/null; then
    echo "  skip [$current]: no permission to make a device node"
    rm -rf "$d"
  else
    "$vgacap" bobtrail --final "$d/n" --trace "$d/t" 2>"$d/err"
    status=$?
    expect 3 "'$d/n' is a character device; give --force"
    [ ! -e "$d/t" ] || fail "the run went ahead"
    "$vgacap" bobtrail --final "$d/n" --force 2>"$d/err"
    status=$?
    expect 0 ""
    [ -c "$d/n" ] || fail "the device was replaced"
    finish
  fi

  start "a private file replaced with --force keeps its permissions and owner"
  echo old >"$d/private.png"
  chmod 600 "$d/private.png"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$d/private.png"
  local before
  before=$(stat -c '%a %U %G' "$d/private.png")
  "$vgacap" bobtrail --final "$d/private.png" --force 2>"$d/err"
  status=$?
  expect 0 ""
  is_png "$d/private.png" || fail "not replaced"
  [ "$(stat -c '%a %U %G' "$d/private.png")" = "$before" ] ||
    fail "was $before, now $(stat -c '%a %U %G' "$d/private.png")"
  finish

  start "a link planted among the frames, with --force"
  mkdir "$d/frames"
  echo outside >"$d/outside"
  ln -s ../outside "$d/frames/frame-00005.png"
  "$vgacap" bobtrail --png-dir "$d/frames" --force --to 1 2>"$d/err"
  status=$?
  expect 0 ""
  echo outside | cmp -s - "$d/outside" || fail "the file outside the folder was written"
  [ ! -L "$d/frames/frame-00005.png" ] && is_png "$d/frames/frame-00005.png" || fail "the link was not replaced"
  finish

  start "a socket"
  perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or die' "$d/sock"
  "$vgacap" bobtrail --final "$d/sock" --force --trace "$d/t" 2>"$d/err"
  status=$?
  expect 3 "socket"
  [ -S "$d/sock" ] || fail "the socket was replaced"
  [ ! -e "$d/t" ] || fail "the run went ahead"
  finish

  start "a folder"
  mkdir "$d/folder"
  "$vgacap" bobtrail --final "$d/folder" --force 2>"$d/err"
  status=$?
  expect 3 "folder"
  finish

  start "unusable frame files, found before the run"
  mkdir "$d/frames"
  ln -s nowhere "$d/frames/frame-00002.png"
  mkdir "$d/frames/frame-00004.png"
  "$vgacap" bobtrail --png-dir "$d/frames" --force --trace "$d/t" 2>"$d/err"
  status=$?
  expect 3 "frame-0000[24].png"
  [ ! -e "$d/t" ] || fail "the run went ahead"
  finish

  start "a dangling link, found before the run"
  ln -s "$d/nowhere/x.gif" "$d/dangling"
  "$vgacap" bobtrail --gif "$d/dangling" --trace "$d/t" 2>"$d/err"
  status=$?
  expect 3 "does not exist"
  [ -L "$d/dangling" ] && [ ! -e "$d/t" ] || fail "the link or the folder changed"
  finish

  start "a link to a file, with --force: the file replaced, the link kept"
  echo old >"$d/real.gif"
  ln -s real.gif "$d/link.gif"
  "$vgacap" bobtrail --gif "$d/link.gif" --force --to 1 2>"$d/err"
  status=$?
  expect 0 ""
  [ -L "$d/link.gif" ] || fail "the link was replaced by a file"
  is_gif "$d/real.gif" || fail "the file it names holds no GIF"
  finish

  start "a link to a file, without --force"
  echo old >"$d/real.gif"
  ln -s real.gif "$d/link.gif"
  "$vgacap" bobtrail --gif "$d/link.gif" 2>"$d/err"
  status=$?
  expect 3 "exists"
  [ "$(cat "$d/real.gif")" = old ] || fail "the file was replaced"
  finish

  local length
  for length in 240 241 255; do
    start "a name of $length bytes"
    local name
    name=$(printf 'n%.0s' $(seq "$length"))
    "$vgacap" bobtrail --final "$d/$name" 2>"$d/err"
    status=$?
    expect 0 ""
    is_png "$d/$name" || fail "not written"
    finish
  done

  start "a name of 256 bytes, refused before the run"
  "$vgacap" bobtrail --final "$d/$(printf 'n%.0s' $(seq 256))" --trace "$d/t" 2>"$d/err"
  status=$?
  expect 3 "too long"
  [ ! -e "$d/t" ] || fail "the run went ahead"
  finish

  echo "one file, two spellings:"
  local spelling
  for spelling in "--final DIR/./x.gif" "--final DIR/sub/../x.gif" "--final DIR/via-link/x.gif" \
    "--final DIR/hard.gif" "--png-dir DIR --final DIR/frame-00002.png" \
    "--png-dir DIR/via-link --final DIR/frame-00001.png"; do
    start "--gif DIR/x.gif $spelling"
    mkdir "$d/sub"
    ln -s . "$d/via-link"
    echo old >"$d/x.gif"
    ln "$d/x.gif" "$d/hard.gif"
    # shellcheck disable=SC2086
    "$vgacap" bobtrail --gif "$d/x.gif" --force ${spelling//DIR/$d} 2>"$d/err"
    status=$?
    expect 2 "same file"
    [ "$(cat "$d/x.gif")" = old ] || fail "the file was written"
    finish
  done

  start "the same new file, relative and absolute"
  (cd "$d" && "$vgacap" bobtrail --gif x.gif --final "$d/x.gif" 2>"$d/err")
  status=$?
  expect 2 "same file"
  [ ! -e "$d/x.gif" ] || fail "the file was written"
  finish

  echo "pipes:"
  start "a FIFO with a reader"
  mkfifo "$d/fifo"
  cat "$d/fifo" >"$d/got" &
  "$vgacap" bobtrail --gif "$d/fifo" --to 1 2>"$d/err"
  status=$?
  wait
  expect 0 ""
  is_gif "$d/got" || fail "the reader got no GIF"
  finish

  start "a FIFO whose reader goes away"
  mkfifo "$d/fifo"
  head -c 10 "$d/fifo" >/dev/null &
  "$vgacap" bobtrail --trace "$d/fifo" --final "$d/f.png" --png-dir "$d" 2>"$d/err"
  status=$?
  wait
  expect 4 "Broken pipe"
  [ ! -e "$d/f.png" ] || fail "an output was written"
  finish

  start "standard output into '| head -1'"
  "$vgacap" bobtrail --trace - --final "$d/f.png" --png-dir "$d" 2>"$d/err" | head -1 >/dev/null
  status=${PIPESTATUS[0]}
  expect 4 "standard output: Broken pipe"
  finish

  start "standard output into '| head -1' with SIGPIPE ignored"
  (trap '' PIPE && "$vgacap" bobtrail --trace - --final "$d/f.png" 2>"$d/err" | head -1 >/dev/null
    exit "${PIPESTATUS[0]}")
  status=$?
  expect 4 "Broken pipe"
  finish

  local signal expected
  for signal in INT:130 TERM:143; do
    expected=${signal#*:}
    signal=${signal%:*}
    start "SIG$signal while waiting for a FIFO's reader"
    mkfifo "$d/fifo"
    "$vgacap" bobtrail --final "$d/f.png" --gif "$d/fifo" 2>"$d/err" &
    local pid=$!
    # Opening a FIFO for writing sleeps until a reader comes.
    blocked_in "$pid" 'wait_for_partner|fifo' || fail "did not wait for the reader"
    kill "-$signal" "$pid"
    wait "$pid"
    status=$?
    expect "$expected" "interrupted"
    finish

    start "SIG$signal while a FIFO's reader does not read"
    mkfifo "$d/fifo"
    sleep 300 <"$d/fifo" &
    local reader=$!
    # wavemesh's trace is megabytes, far more than a pipe holds.
    "$vgacap" wavemesh --trace "$d/fifo" --final "$d/f.png" --png-dir "$d" 2>"$d/err" &
    pid=$!
    blocked_in "$pid" 'pipe' || fail "did not block"
    kill "-$signal" "$pid"
    # The signal must end the run while the reader still does not read.
    ends_within "$pid" 10 || fail "still running 10 s after SIG$signal"
    wait "$pid"
    status=$?
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    expect "$expected" "interrupted"
    finish
  done

  echo "signals and limits:"
  local number
  # (SIGQUIT is ignored in a background job of a script, so SIGABRT and
  # SIGSEGV stand for the signals that dump core.)
  for signal in HUP USR1 USR2 ALRM VTALRM PROF XCPU ABRT SEGV PIPE; do
    start "SIG$signal in the middle of a run"
    mkdir "$d/frames"
    # The shell's own report of a killed job goes nowhere.
    status=$(
      "$vgacap" bobtrail --realtime --gif "$d/run.gif" --final "$d/f.png" --trace "$d/t" \
        --png-dir "$d/frames" 2>"$d/err" </dev/null &
      pid=$!
      writing_in "$pid" "$d" || echo "never began writing" >>"$d/never"
      kill "-$signal" "$pid"
      # A signal that vgacap ignores leaves the run going after 0.3 s;
      # SIGTERM ends it. One that ends the run is not waited for longer.
      ended_within "$pid" 6 || kill -TERM "$pid"
      wait "$pid"
      echo $?
    ) 2>/dev/null
    [ ! -e "$d/never" ] || fail "the run never began writing"
    number=$(kill -l "$signal")
    # AddressSanitizer's own report of a SIGSEGV ends with status 1.
    [ "$status" -eq $((128 + number)) ] || [ "$status" -eq 143 ] ||
      { [ "$signal" = SEGV ] && [ "$status" -eq 1 ] && [ -n "$asan" ]; } || fail "exit status $status"
    [ -z "$(ls -A "$d/frames")" ] || fail "frames left: $(ls -A "$d/frames" | head -3)"
    for f in run.gif f.png t; do [ ! -e "$d/$f" ] || fail "$f written"; done
    finish
  done

  start "a file size limit (SIGXFSZ)"
  { (ulimit -f 200 && exec "$vgacap" wavemesh --gif "$d/x.gif" --final "$d/f.png" 2>"$d/err"); } 2>/dev/null
  status=$?
  expect 4 "File too large"
  [ ! -e "$d/x.gif" ] || fail "a GIF was written"
  finish

  if [ -n "$asan" ]; then
    echo "  skip [out of memory]: AddressSanitizer reserves more address space than any limit allows"
  else
    # The GIF of a whole run is kept in memory until the end; 250 MB of
    # address space is enough to start (the video libraries' mappings take
    # about 190 MB) but not for a GIF eight times the size as well. At six
    # times the size, 250 or 400 MB runs short inside each encoding library,
    # which each reports its own way (x264 by a line of its own on standard
    # error and an "external" error, libvpx as an invalid argument, libwebp
    # as an encoding error): each must still be one line and status 1.
    local limit output
    for limit in "250000 --scale 8 --gif x.gif" "400000 --scale 6 --webp x.webp" "250000 --scale 6 --video x.mp4" \
      "400000 --scale 6 --video x.webm" "400000 --scale 6 --video x.mkv"; do
      output=${limit##* }
      start "out of memory in the middle of a run, writing $output"
      # shellcheck disable=SC2086
      (ulimit -v ${limit%% *} && cd "$d" && exec "$vgacap" wavemesh ${limit#* } --trace "$d/t" --final "$d/f.png" \
        2>"$d/err")
      status=$?
      expect 1 "^vgacap: out of memory; nothing written"
      [ "$(wc -l <"$d/err")" -eq 1 ] || fail "$(wc -l <"$d/err") lines on standard error"
      for f in "$output" f.png t; do [ ! -e "$d/$f" ] || fail "$f written"; done
      finish
    done
  fi

  echo "names in messages:"
  # OSC (retitle), SGR (red), and CSI as a single byte and in UTF-8.
  local bad=$'\e]2;title\a\e[31m\x9b2J\xc2\x9b2J'
  local where
  for where in "a missing folder:bobtrail --gif DIR/$bad/x.gif" "a program:$bad --gif DIR/x.gif" \
    "an aspect:bobtrail --aspect $bad --gif DIR/x.gif" "an option:bobtrail --$bad" \
    "a size:bobtrail --size $bad --gif DIR/x.gif" "a scale:bobtrail --scale $bad --gif DIR/x.gif" \
    "a GIF timing:bobtrail --gif-timing $bad --gif DIR/x.gif" "an odd video size:bobtrail --video DIR/$bad.mp4 --size 3x3" \
    "a file that exists:bobtrail --gif DIR/$bad.gif"; do
    start "escape codes in ${where%%:*}"
    local args=${where#*:}
    args=${args//DIR/$d}
    echo old >"$d/$bad.gif"
    # shellcheck disable=SC2086
    "$vgacap" $args 2>"$d/err"
    status=$?
    [ "$status" -ne 0 ] || fail "exit status 0"
    grep -q "$(printf '\033')" "$d/err" && fail "an escape byte reached standard error"
    LC_ALL=C grep -q "$(printf '\x9b\|\a')" "$d/err" && fail "a control byte reached standard error"
    finish
  done
}

# Each privileged case runs as `unshare -m` on a tmpfs mounted over $root.
run_privileged() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the block-device and /dev/stdout cases need root"
    exit 77
  fi
  if ! unshare -m true 2>/dev/null; then
    echo "SKIP: no permission to make a mount namespace (unshare -m)"
    exit 77
  fi
  echo "as root, in a mount namespace of our own:"

  start "/dev/stdout, with --force, into a file"
  unshare -m sh -c '
    mount -t tmpfs tmpfs /dev && ln -s /proc/self/fd/1 /dev/stdout && mknod -m 666 /dev/null c 1 3 &&
    "$1" bobtrail --gif /dev/stdout --force >"$2/out.gif" 2>"$2/err"
    echo $? >"$2/status"
    if [ -L /dev/stdout ]; then echo link >"$2/kind"; else echo replaced >"$2/kind"; fi
  ' sh "$vgacap" "$d"
  status=$(cat "$d/status")
  expect 0 ""
  [ "$(cat "$d/kind")" = link ] || fail "/dev/stdout was replaced"
  is_gif "$d/out.gif" || fail "the GIF did not go to standard output"
  finish

  start "a block device"
  if ! truncate -s 1M "$work/disk.img" || ! loop_device=$(losetup -f --show "$work/disk.img" 2>/dev/null); then
    echo "SKIP: no loop device (losetup)"
    exit 77
  fi
  local numbers
  numbers=$(stat -c '%t %T' "$loop_device")
  # A node of our own for the loop device, on a tmpfs that allows devices.
  unshare -m sh -c '
    mount -t tmpfs tmpfs "$2" && mknod "$2/disk" b $(printf "%d %d" 0x$3 0x$4) &&
    "$1" bobtrail --final "$2/disk" --trace "$2/t" 2>"$2/err"
    echo $? >"$2/status"
    [ -e "$2/t" ] && echo ran >"$2/ran"
    cp "$2/err" "$2/status" "$5/" && [ -e "$2/ran" ] && cp "$2/ran" "$5/"
    true
  ' sh "$vgacap" "$work/ns" $numbers "$d"
  status=$(cat "$d/status")
  expect 3 "block device"
  [ ! -e "$d/ran" ] || fail "the run went ahead"
  [ "$(od -An -c -N 8 "$work/disk.img" | tr -d ' ')" = '\0\0\0\0\0\0\0\0' ] || fail "the disk image was written"
  finish
}

mkdir -p "$work/ns"
if [ "$mode" = privileged ]; then run_privileged; else run_unprivileged; fi
echo "vgacap hostile cases: $held of $((held + failed)) held"
[ "$failed" -eq 0 ]
