#!/bin/sh
# A manual page passes when groff, with every warning on, has nothing to say about it.
#   check_man_page.sh <page.N>
set -u
output=$(groff -man -ww -z "$1" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$output" ]; then
  printf '%s\n' "$output"
  echo "groff -man -ww -z $1: exit $status"
  exit 1
fi
echo "$1: groff -ww found nothing"
