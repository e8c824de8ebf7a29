#!/bin/sh
# The project file type as a desktop sees it: shared-mime-info's own compiler takes the
# installed definition without a word and maps *.avp to the type, and the desktop entry opens
# exactly the types that definition gives, with the file's path in its command.
#   project_mime_type_test.sh <mime definition.xml> <desktop entry>
set -u
definition=$1
entry=$2
type=application/x-flashet-project
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
cp "$definition" "$work/mime/packages/flashet.xml"
output=$(update-mime-database "$work/mime" 2>&1) || fail "update-mime-database: $output"
# It warns (and still exits 0) about elements it does not know and globs it cannot use.
warnings=$(printf '%s\n' "$output" | grep -v -e '^$' -e "is not in the search path" \
  -e "^set by the XDG" -e "^environment variables" -e "^be able to find it" \
  -e "^directories currently searched" -e "^- /" -e "^Note that")
[ -z "$warnings" ] || fail "update-mime-database warned: $warnings"

grep -qx "[0-9]*:$type:\*\.avp" "$work/mime/globs2" || fail "*.avp is not mapped to $type"
grep -qx "$type application/xml" "$work/mime/subclasses" || fail "$type is not a kind of XML"

defined=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1;/p' "$definition" | tr -d '\n')
opened=$(sed -n 's/^MimeType=//p' "$entry")
[ "$opened" = "$defined" ] || fail "the desktop entry opens '$opened', the definition gives '$defined'"
grep -qx 'Exec=FlashetGUI %f' "$entry" || fail "the desktop entry does not pass the file (%f)"
echo "$type: *.avp, opened by $(basename "$entry")"
