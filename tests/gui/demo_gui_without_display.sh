#!/bin/sh
# ./scripts/demo --gui without a display says so in one line and ends with a non-zero code,
# before it sets anything up. Usage: demo_gui_without_display.sh <path of scripts/demo>
if out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --gui 2>&1); then
  echo "demo --gui succeeded without a display: $out"
  exit 1
fi
lines=$(printf '%s\n' "$out" | wc -l)
if [ -z "$out" ] || [ "$lines" -ne 1 ]; then
  echo "expected one line, got $lines:"
  echo "$out"
  exit 1
fi
case "$out" in
  *display*) echo "$out" ;;
  *) echo "the line does not name the display: $out"; exit 1 ;;
esac
