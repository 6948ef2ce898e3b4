#pragma once

#include "text/search_word.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the session says to the user and the words it reads in the user's
// lines, apart from the requests, which go to tovla as they are.

/// The lines said once at the start: what tovla lists, the codes to ask
/// for, the search and the words that leave, each line ended with CR LF.
std::string greetingText();

/// The prompt written before every request is read.
inline constexpr std::string_view promptText = "Tovla> ";

/// The line that answers a quit word, before the session ends.
inline constexpr std::string_view closingLine = "73, arrivederci.\r\n";
/// The line said when the user has sent nothing for the idle time.
inline constexpr std::string_view idleLine = "\r\nNessuna richiesta da troppo tempo: collegamento chiuso.\r\n";
/// The line said when the session has lasted its longest time.
inline constexpr std::string_view sessionOverLine = "\r\nTempo della sessione scaduto: collegamento chiuso.\r\n";

/// The line said when the program that answers cannot be started, before
/// the session ends.
inline constexpr std::string_view notAvailableLine = "Servizio non disponibile: collegamento chiuso.\r\n";
/// The line said when tovla-find cannot be started; the session goes on.
inline constexpr std::string_view searchNotAvailableLine = "Ricerca non disponibile.\r\n";
/// The line said when a request comes past the most a minute holds.
inline constexpr std::string_view tooManyRequestsLine = "Troppe richieste in un minuto: collegamento chiuso.\r\n";

/// The words of `line` after its first, each without blanks, when its
/// first word is `searchWord`; none when it is another or there is none.
std::optional<std::vector<std::string>> searchWords(std::string_view line);

/// The longest request kept; the rest of a longer line is dropped.
inline constexpr std::size_t longestRequest = 255;
/// The word said before a request that was cut to `longestRequest` bytes.
std::string cutLineWarning();

/// Whether `line` asks to leave: B, BYE, Q, QUIT or FINE in any case, with
/// blanks around it or none.
bool isQuitWord(std::string_view line);

/// Whether `line` is the node's own word that the user has hung up, the
/// line that opens with "*** Disconnected from Stream".
bool isDisconnectLine(std::string_view line);

/// The callsign that `text` holds, upper-cased, or an empty string when it
/// is none: one to six letters and digits with at least one of each, then
/// optionally a hyphen and an SSID from 0 to 15; blanks around it are
/// dropped.
std::string checkedCallsign(std::string_view text);
