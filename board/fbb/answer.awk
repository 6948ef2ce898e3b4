# Writes the mail server's answer as the board reads it back from its import
# file: the command line, the subject, tovla's answer (the input) and the
# closing /EX. Run in the C locale, so that a length is a count of bytes.
# The message's fields come from the environment, which awk takes as they
# stand (an assignment with -v would read backslashes as escapes):
# answer_to, the callsign it goes to; answer_route, the home board's route
# or nothing; answer_from, the server's name; answer_subject, the subject in
# full; answer_board, this board's own callsign.
#
# Every number and mark below is the board's (linfbb 7.0.12), and nothing
# else in the server repeats them. When the board would refuse the address,
# nothing is written and the status is 3: the board would drop the message
# without a word, and the server logs it instead.

BEGIN {
  # The board reads its import file with fgets into 80 bytes (mbl_impo.c,
  # import_message): a line arrives in pieces of at most 79 bytes, its line
  # end included. The command line and the subject must each be one piece;
  # with their fields bounded as below, they are.
  piece = 79
  # The subject keeps its first 60 bytes (MAX_TITRE, fwdovl6.c, rcv_titre),
  # as the user's client sent them: the board stores the bytes of a
  # subject, in UTF-8 or in the user's code page alike.
  longest_subject = 60
  for (byte = 128; byte < 256; byte++) byte_value[sprintf("%c", byte)] = byte
  # The fields of the command line (fwdovl6.c, scan_com_fwd and lit_champ,
  # and addr_check in nouvfwd.c): a callsign of at most 6 bytes without a
  # dot, a route of at most 31 that does not end with a dot, each of its
  # parts at most 6 bytes long.
  longest_callsign = 6
  longest_route = 31
  longest_part = 6
  # A piece that opens with one of these is the end of the message (/EX),
  # the order to throw it away (/AB), an acknowledgement (/AC), in any case;
  # a Ctrl-Z anywhere in a piece ends the message too (import_message,
  # get_mess_fwd).
  split("/EX /AB /AC", command_marks, " ")
  # A piece that opens with one of these, exactly, marks a binary message
  # (lzhuf.c, check_bin). The board looks for them on the text's first line
  # only, which in an answer is tovla's heading: measured, such a line
  # further on reaches the user unchanged. They get the blank all the same,
  # so that a board that looks further never takes an answer for binary.
  binary_marks[1] = " go_7+"
  binary_marks[2] = " go_te"
  ctrl_z = sprintf("%c", 26)

  to = ENVIRON["answer_to"]
  route = ENVIRON["answer_route"]
  from = ENVIRON["answer_from"]
  if (route != "" && !route_taken(route)) {
    # A route that opens with this board's own callsign the board takes as
    # local anyway (swapp_bbs); the answer then stays here, where the
    # sender is.
    split(route, parts, ".")
    if (parts[1] == ENVIRON["answer_board"]) route = ""
  }
  if (!callsign_taken(to) || !callsign_taken(from) || (route != "" && !route_taken(route))) {
    refused = 1
    exit 3
  }
  print "SP " to (route == "" ? "" : " @ " route) " < " from
  print subject_start(ENVIRON["answer_subject"], longest_subject)
}

# The first bytes of TEXT, at most LONGEST of them, cut where a character
# starts: a control byte shown as \xHH is kept or left out whole, and so
# is a character of a text in UTF-8. Any other text is in a code page of
# one byte a character, cut anywhere.
function subject_start(text, longest,    at, start) {
  if (length(text) <= longest) return text
  at = longest + 1
  for (start = at - 3; start < at; start++)
    if (start >= 1 && substr(text, start, 4) ~ /^\\x[0-9A-F][0-9A-F]$/) return substr(text, 1, start - 1)
  if (is_utf8(text))
    while (at > 1 && continues(substr(text, at, 1))) at--
  return substr(text, 1, at - 1)
}

function value_of(character) {
  return (character in byte_value) ? byte_value[character] : 0
}

function continues(character,    value) {
  value = value_of(character)
  return value >= 128 && value < 192
}

# Whether TEXT is UTF-8: every byte over 127 in a sequence of a leading
# byte (C2 to F4) and as many continuation bytes (80 to BF) as it asks.
function is_utf8(text,    at, count, value, following) {
  count = length(text)
  for (at = 1; at <= count; at++) {
    value = value_of(substr(text, at, 1))
    if (value < 128) continue
    if (value < 194 || value > 244) return 0
    following = value < 224 ? 1 : value < 240 ? 2 : 3
    for (; following > 0; following--)
      if (!continues(substr(text, ++at, 1))) return 0
  }
  return 1
}

function callsign_taken(callsign) {
  return callsign != "" && length(callsign) <= longest_callsign && index(callsign, ".") == 0
}

function route_taken(route,    count, at, parts) {
  if (length(route) > longest_route || route ~ /[@]/ || route ~ /\.$/) return 0
  count = split(route, parts, ".")
  for (at = 1; at <= count; at++)
    if (length(parts[at]) > longest_part) return 0
  return 1
}

function opens_with_mark(text,    at) {
  for (at in command_marks)
    if (toupper(substr(text, 1, length(command_marks[at]))) == command_marks[at]) return 1
  for (at in binary_marks)
    if (substr(text, 1, length(binary_marks[at])) == binary_marks[at]) return 1
  return 0
}

# Each line of the answer, cut into the pieces the board reads: a piece
# that would open with a mark gets a blank before it, and a Ctrl-Z is
# written as ^Z, so that the answer is one message holding every line. The
# line end is LF, as the board wants it; it gives each line its own line end
# when it sends the message.
{
  sub(/\r$/, "")
  gsub(ctrl_z, "^Z")
  # A lone CR ends a line for the board too.
  count = split($0, lines, "\r")
  if (count == 0) {
    count = 1
    lines[1] = ""
  }
  for (at = 1; at <= count; at++) {
    text = lines[at]
    out = ""
    written = 0
    for (;;) {
      if (written % piece == 0 && opens_with_mark(text)) {
        out = out " "
        written++
      }
      if (text == "") break
      part = substr(text, 1, piece - written % piece)
      out = out part
      written += length(part)
      text = substr(text, length(part) + 1)
    }
    print out
  }
}

END {
  if (!refused) print "/EX"
}
