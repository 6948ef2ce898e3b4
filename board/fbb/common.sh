# What tovla's two board programs share: the PG program (tovla) and the
# mail server (tovlasrv) both read this file, by the full path that the
# install wrote into them, before they do anything else. It reads the
# settings, finds the program and writes the log, the same way for both.

# Put in place by the install; the environment may name another program.
tovla_installed_program='@TOVLA_INSTALLED_PROGRAM@'
tovla_configuration='@TOVLA_CONFIGURATION@'

# The blanks of the settings file, space and tab, byte for byte: a shell
# such as bash takes [[:blank:]] in a UTF-8 locale for more (U+3000 too).
tovla_blanks=' 	'

# Takes one line of the settings file. Only NAME=VALUE of the names below
# counts, with or without "export" before it; the value is taken as it
# stands up to the first blank, or between one pair of quotes, and never
# expanded. Every other line is ignored: the file is read, never run, so
# nothing in it can end the program, change its status or run a command.
take_setting() {
  setting=$1
  setting=${setting#"${setting%%[!"$tovla_blanks"]*}"}
  case $setting in
    export["$tovla_blanks"]*)
      setting=${setting#export}
      setting=${setting#"${setting%%[!"$tovla_blanks"]*}"}
      ;;
  esac
  setting_name=${setting%%=*}
  [ "$setting_name" != "$setting" ] || return 0
  setting_value=${setting#*=}
  case $setting_value in
    \'*)
      setting_value=${setting_value#\'}
      setting_value=${setting_value%%\'*}
      ;;
    \"*)
      setting_value=${setting_value#\"}
      setting_value=${setting_value%%\"*}
      ;;
    *) setting_value=${setting_value%%["$tovla_blanks"]*} ;;
  esac
  case $setting_name in
    TOVLA_ROOT) file_root=$setting_value file_root_given=1 ;;
    TOVLA_LOG) file_log=$setting_value file_log_given=1 ;;
    TOVLA_IMPORT) file_import=$setting_value file_import_given=1 ;;
    TOVLA_FIND_LIMIT) file_find_limit=$setting_value file_find_limit_given=1 ;;
  esac
}

# Sets TOVLA_ROOT, TOVLA_LOG, TOVLA_IMPORT and TOVLA_FIND_LIMIT from the
# settings file where the environment does not set them: what the
# environment sets wins, an empty value included. Exports TOVLA_ROOT for the
# programs and TOVLA_FIND_LIMIT for tovla-find, which takes its value from
# its environment as it stands.
read_settings() {
  file_root_given= file_log_given= file_import_given= file_find_limit_given=
  if [ -f "$tovla_configuration" ] && [ -r "$tovla_configuration" ]; then
    while IFS= read -r settings_line || [ -n "$settings_line" ]; do
      take_setting "$settings_line"
    done <"$tovla_configuration"
  fi
  if [ -z "${TOVLA_ROOT+set}" ] && [ -n "$file_root_given" ]; then
    TOVLA_ROOT=$file_root
  fi
  if [ -z "${TOVLA_LOG+set}" ] && [ -n "$file_log_given" ]; then
    TOVLA_LOG=$file_log
  fi
  if [ -z "${TOVLA_IMPORT+set}" ] && [ -n "$file_import_given" ]; then
    TOVLA_IMPORT=$file_import
  fi
  if [ -z "${TOVLA_FIND_LIMIT+set}" ] && [ -n "$file_find_limit_given" ]; then
    TOVLA_FIND_LIMIT=$file_find_limit
  fi
  if [ -n "${TOVLA_ROOT+set}" ]; then
    export TOVLA_ROOT
  fi
  if [ -n "${TOVLA_FIND_LIMIT+set}" ]; then
    export TOVLA_FIND_LIMIT
  fi
  # Unset, the log is the usual one; set but empty, there is none, and the
  # lines go to standard error.
  tovla_log=${TOVLA_LOG-/var/log/tovla.log}
  tovla_program=${TOVLA_PROGRAM:-$tovla_installed_program}
  # tovla-find is installed beside tovla, and found beside whichever tovla
  # runs; a program named without a directory is looked for on the PATH.
  case $tovla_program in
    */*) tovla_finder=${tovla_program%/*}/tovla-find ;;
    *) tovla_finder=tovla-find ;;
  esac
}

# Succeeds when WORD is the word that asks for a search, in any case.
is_search_word() {
  case $1 in
    [Cc][Ee][Rr][Cc][Aa]) return 0 ;;
  esac
  return 1
}

# Prints TEXT with every control byte shown as a backslash, an x and its two
# hexadecimal digits (a newline as \x0A), as tovla shows them on its own
# standard error, so that a text from outside is one line of the log and
# cannot forge another.
visible() {
  printf '%s.' "$1" | LC_ALL=C awk '
    BEGIN {
      for (byte = 1; byte < 32; byte++) shown[sprintf("%c", byte)] = sprintf("\\x%02X", byte)
      shown[sprintf("%c", 127)] = "\\x7F"
    }
    {
      if (NR > 1) out = out "\\x0A"
      for (at = 1; at <= length($0); at++) {
        character = substr($0, at, 1)
        out = out ((character in shown) ? shown[character] : character)
      }
    }
    END { sub(/\.$/, "", out); printf "%s", out }'
}

# Writes one line to the log: the time, CALLER and TEXT, both made visible.
# A log that is a symbolic link or no regular file is refused, and the line
# goes to standard error instead, as it does when the log cannot be written
# or there is none.
log_line() {
  log_entry="$(date '+%Y-%m-%dT%H:%M:%S%z') $(visible "$1") $(visible "$2")"
  if [ -n "$tovla_log" ] && [ ! -L "$tovla_log" ] && { [ ! -e "$tovla_log" ] || [ -f "$tovla_log" ]; } \
    && printf '%s\n' "$log_entry" 2>/dev/null >>"$tovla_log"; then
    return 0
  fi
  printf '%s\n' "$log_entry" >&2
}

# Logs every line read, a last one without a line end included, for CALLER.
log_lines() {
  while IFS= read -r logged || [ -n "$logged" ]; do
    log_line "$1" "$logged"
  done
}

# Runs the program with ARGUMENTS for CALLER: its standard output is this
# function's, each line of its standard error goes to the log, and an end by
# a signal, which would leave a listing cut short with no word said, is
# logged with the signal's name. Always returns 0.
run_program() {
  run_caller=$1
  shift
  run_logged tovla "$tovla_program" "$run_caller" "$@"
}

# Runs tovla-find for CALLER with WORDS, each one argument, as run_program
# runs tovla, and logs the search first, so that the log tells every search
# even when tovla-find is missing or fails.
run_finder() {
  run_caller=$1
  shift
  log_line "$run_caller" "ricerca: $*"
  run_logged tovla-find "$tovla_finder" "$run_caller" "$@"
}

# Runs PROGRAM, known in the log as NAME, for CALLER with ARGUMENTS. The
# program runs in a subshell of its own, which keeps the shell's own word on
# an end by a signal ("Killed") out of the log. Two descriptors carry what
# the pipe into the log cannot: 3 is this function's standard output, where
# the program's standard output goes past the command substitution that
# captures the status, and 4 is that substitution's own output, by which
# the status leaves the pipeline (a pipeline's status is its last command's,
# here the log's). Neither is left open in the program or in the log's
# reader, which would keep the pipe or the listing's reader waiting.
run_logged() {
  run_name=$1 run_path=$2 run_caller=$3
  shift 3
  {
    run_status=$({ {
      ("$run_path" "$@") 2>&1 >&3 3>&- 4>&-
      echo $? >&4
    } 2>/dev/null | log_lines "$run_caller" 3>&- 4>&-; } 4>&1)
  } 3>&1
  case $run_status in
    '' | *[!0-9]*) ;;
    *)
      if [ "$run_status" -gt 128 ]; then
        log_line "$run_caller" "$run_name: terminato dal segnale $(kill -l "$run_status" 2>/dev/null || echo $((run_status - 128)))"
      fi
      ;;
  esac
  return 0
}
