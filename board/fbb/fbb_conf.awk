# Prints the value of every line of the board's configuration (fbb.conf)
# whose key is the one given with -v key=KEY (four lower-case letters), one
# a line in the order of the file, or with -v last=1 only the last one, the
# one the board uses. Exits with status 1 when there is none. Run in the C
# locale.
#
# The lines are read as the board reads them (linfbb 7.0.12, fbb_conf.c.in,
# read_fbb_conf and find_fbb_conf): blanks before the key, empty lines and
# lines that open with # are skipped; the key is the run of printable bytes
# up to an "=", of which only the first four count, in any case (so
# "import", "impo" and "IMPORTFILE" are one key); the value is what follows
# the first "=" after the key, blanks before it skipped and blanks after it
# kept, and a value that opens with a double quote ends at the last one.

{
  line = $0
  sub(/^[[:space:]]+/, "", line)
  if (line == "" || substr(line, 1, 1) == "#") next
  # The first byte belongs to the key even when it is an "=".
  match(line, /^[!-~][!-<>-~]*/)
  if (RSTART != 1 || tolower(substr(line, 1, RLENGTH < 4 ? RLENGTH : 4)) != key) next
  rest = substr(line, RLENGTH + 1)
  at = index(rest, "=")
  value = ""
  if (at > 0) {
    value = substr(rest, at + 1)
    sub(/^[[:space:]]+/, "", value)
    if (substr(value, 1, 1) == "\"") {
      value = substr(value, 2)
      for (at = length(value); at > 0 && substr(value, at, 1) != "\""; at--) ;
      if (at > 0) value = substr(value, 1, at - 1)
    }
  }
  if (!last) print value
  found = 1
}

END {
  if (!found) exit 1
  if (last) print value
}
