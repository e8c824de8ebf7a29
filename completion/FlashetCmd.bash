# bash completion for FlashetCmd: options, device names for -c from the installed device
# database, clock indexes for -s, HEX and ELF files for the memory options.
_FlashetCmd() {
  local previous=${COMP_WORDS[COMP_CWORD-1]}
  local IFS=$' \t\n'
  case $previous in
    -c) _flashet_devices "${COMP_WORDS[0]}"; return ;;
    -s) _flashet_words 0 1 2 3 4 5 6; return ;;
    -f|-e) _flashet_files hex eep ihx elf; return ;;
    -F|-E) _flashet_files hex eep ihx; return ;;
    --log) _flashet_files csv log txt; return ;;
    -w|-n|--fuses|--lock) COMPREPLY=(); return ;;
  esac
  _flashet_words -d -c -f -F -e -E -r -v -u -s -w -n -t -m -q \
    --fuses --lock --allow-lockout --read-config --blank-check --each-chip --log --quiet --list-programmers \
    --help --version
}
complete -F _FlashetCmd FlashetCmd
