# Helpers shared by the completions of FlashetCmd and flashet-sim; each completion file carries
# a copy (see CMakeLists.txt), since bash-completion loads one file per command.

# The device database the program named by $1 will read: FLASHET_LIBPATH's, else the one of
# the install directory beside the program's bin/ (as the programs themselves look).
_flashet_devices_file() {
  local libpath program
  if [[ -n ${FLASHET_LIBPATH-} ]]; then
    libpath=${FLASHET_LIBPATH%/}
  else
    program=$(type -P -- "$1") || return 1
    libpath=${program%/*}/../lib/flashet
  fi
  printf '%s\n' "$libpath/AVR/devices.xml"
}

# Every device name of that database, one per line: the first NAME inside each DEVICE.
_flashet_device_names() {
  local file
  file=$(_flashet_devices_file "$1") || return 0
  [[ -r $file ]] || return 0
  awk '/<DEVICE[ >]/ { wanted = 1 }
       wanted && match($0, /<NAME>[^<]*<\/NAME>/) {
         print substr($0, RSTART + 6, RLENGTH - 13); wanted = 0 }' "$file"
}

# COMPREPLY: the device names of the database the program named by $1 reads that begin with
# the word being completed, letter case ignored as the programs ignore it ("atmega32" offers
# ATmega328P).
_flashet_devices() {
  local cur=${COMP_WORDS[COMP_CWORD],,} name
  local IFS=$'\n'
  COMPREPLY=()
  for name in $(_flashet_device_names "$1"); do
    [[ ${name,,} == "$cur"* ]] && COMPREPLY+=("$name")
  done
}

# COMPREPLY: folders and the files whose extension (letter case ignored) is one of "$@".
_flashet_files() {
  local cur=${COMP_WORDS[COMP_CWORD]} candidate extension
  local IFS=$'\n'
  COMPREPLY=()
  compopt -o filenames 2>/dev/null
  for candidate in $(compgen -f -- "$cur"); do
    if [[ -d $candidate ]]; then
      COMPREPLY+=("$candidate")
      continue
    fi
    for extension in "$@"; do
      if [[ ${candidate,,} == *."$extension" ]]; then
        COMPREPLY+=("$candidate")
        break
      fi
    done
  done
}

# COMPREPLY: the words of "$@" that begin with the word being completed.
_flashet_words() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -W "$*" -- "${COMP_WORDS[COMP_CWORD]}"))
}
