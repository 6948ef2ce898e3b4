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
# The board reads a line into 256 bytes (fgets): the first 255 bytes of a
# longer line are a line, and the rest is read as the lines after it.

BEGIN { longest_line = 255 }

{
  rest = $0
  do {
    take(substr(rest, 1, longest_line))
    rest = substr(rest, longest_line + 1)
  } while (rest != "")
}

function take(line,    at, after, value) {
  sub(/^[[:space:]]+/, "", line)
  if (line == "" || substr(line, 1, 1) == "#") return
  # The first byte belongs to the key even when it is an "=".
  match(line, /^[!-~][!-<>-~]*/)
  if (RSTART != 1 || tolower(substr(line, 1, RLENGTH < 4 ? RLENGTH : 4)) != key) return
  after = substr(line, RLENGTH + 1)
  at = index(after, "=")
  value = ""
  if (at > 0) {
    value = substr(after, at + 1)
    sub(/^[[:space:]]+/, "", value)
    if (substr(value, 1, 1) == "\"") {
      value = substr(value, 2)
      for (at = length(value); at > 0 && substr(value, at, 1) != "\""; at--) ;
      if (at > 0) value = substr(value, 1, at - 1)
    }
  }
  if (!last) print value
  found = 1
  found_value = value
}

END {
  if (!found) exit 1
  if (last) print found_value
}
