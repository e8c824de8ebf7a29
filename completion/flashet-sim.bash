# bash completion for flashet-sim: commands, the chip folder, each command's options, device
# names for --device from the installed device database, clock indexes for --clock.
_flashet_sim() {
  local previous=${COMP_WORDS[COMP_CWORD-1]} command=${COMP_WORDS[1]-}
  local IFS=$' \t\n'
  if ((COMP_CWORD == 1)); then
    _flashet_words create show dump load fault set trace --help --version
    return
  fi
  if ((COMP_CWORD == 2)); then
    COMPREPLY=($(compgen -d -- "${COMP_WORDS[COMP_CWORD]}"))
    compopt -o filenames 2>/dev/null
    return
  fi
  case $previous in
    --device) _flashet_devices "${COMP_WORDS[0]}"; return ;;
    --devices) _flashet_files xml; return ;;
    --flash|--eeprom) _flashet_files hex eep ihx; return ;;
    --clock) _flashet_words 0 1 2 3 4 5 6; return ;;
    --timing) _flashet_words usb isp off; return ;;
    --lose-reply|--fail-read-block|--unplug-after|--firmware|--fuses|--lock|--signature)
      COMPREPLY=(); return ;;
  esac
  case $command in
    create) _flashet_words --device --devices ;;
    dump|load) _flashet_words --flash --eeprom ;;
    fault) _flashet_words --no-programmer --no-chip --probe-busy --lose-reply \
             --fail-read-block --unplug-after --timing --clear ;;
    set) _flashet_words --firmware --fuses --lock --clock --signature ;;
    trace) _flashet_words on off ;;
    *) COMPREPLY=() ;;
  esac
}
complete -F _flashet_sim flashet-sim
