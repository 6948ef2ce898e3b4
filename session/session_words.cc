/*
 * Makes the texts that greet and warn the user and recognizes the lines that the session must tell
 * apart from plain requests: a search, a quit word, the node's notice of a hang-up and a callsign.
 * The functions keep no state and read only their argument and constant tables. The quit words
 * stand in one list, from which both the greeting and isQuitWord draw, so what the user is told
 * and what is accepted agree.
 */
#include "session/session_words.h"

#include "text/ascii_text.h"
#include "text/category_table.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace {

// The order is the one the greeting shows, and the last word is the one that " o " precedes.
constexpr auto quitWords = std::to_array<std::string_view>({"B", "BYE", "Q", "QUIT", "FINE"});

// The longest callsign before its SSID, as AX.25 carries it in an address.
constexpr std::size_t longestCallsign = 6;
// AX.25 gives the SSID four bits, hence 0 to 15.
constexpr int largestSsid = 15;

// Yields a view into `text`, so it lives no longer than those bytes. Only spaces and tabs count as
// blanks; a CR would stay.
std::string_view withoutBlanks(std::string_view text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string quitWordList()
{
    std::string list;
    for (std::string_view word : quitWords) {
        // Gives "B, BYE, Q, QUIT o FINE". The last word is found by its value, so no word may
        // stand twice in the list.
        if (!list.empty())
            list += word == quitWords.back() ? " o " : ", ";
        list += word;
    }
    return list;
}

} // namespace

std::string greetingText()
{
    std::string text = "Tovla: articoli sulle antenne, per argomento.\r\nScrivete un codice (";
    for (const Category& category : CategoryTable) {
        // Compares addresses to find the first entry, which works only while the loop takes each
        // one by reference.
        if (&category != &CategoryTable.front())
            text += ' ';
        text += category.code;
    }
    text += ") o solo invio per l'elenco;\r\n";
    text += std::string(searchWord) + " e le parole del titolo per cercare un articolo;\r\n";
    text += quitWordList();
    text += " per uscire.\r\n";
    return text;
}

std::string cutLineWarning()
{
    return "Riga troppo lunga: letti solo i primi " + std::to_string(longestRequest) + " caratteri.\r\n";
}

// The search word alone yields an empty list, which is not the same as no value: the line is a
// search, but without words.
std::optional<std::vector<std::string>> searchWords(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    // After a word that ends the line `at` is npos, and a search from there finds nothing and ends
    // the loop.
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        std::size_t end = line.find_first_of(" \t", at);
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    if (words.empty() || !sameIgnoringCase(words.front(), searchWord))
        return std::nullopt;
    words.erase(words.begin());
    return words;
}

// The whole line must be the word: " quit " leaves, "quit now" does not.
bool isQuitWord(std::string_view line)
{
    std::string_view word = withoutBlanks(line);
    for (std::string_view quit : quitWords) {
        if (sameIgnoringCase(word, quit))
            return true;
    }
    return false;
}

bool isDisconnectLine(std::string_view line)
{
    // LinBPQ writes it as "*** Disconnected from Stream N" when the user
    // leaves while an application holds the stream.
    return line.starts_with("*** Disconnected from Stream");
}

// Checks the part before the hyphen, then the SSID, and only then builds the result: "n0call-7"
// with blanks around it gives "N0CALL-7".
std::string checkedCallsign(std::string_view text)
{
    std::string_view call = withoutBlanks(text);
    // Without a hyphen the base is the whole call, and the equal sizes below then skip the SSID.
    std::string_view base = call.substr(0, call.find('-'));
    if (base.empty() || base.size() > longestCallsign)
        return {};
    bool letter = false;
    bool digit = false;
    for (char byte : base) {
        char upper = upperAscii(byte);
        if (upper >= 'A' && upper <= 'Z')
            letter = true;
        else if (byte >= '0' && byte <= '9')
            digit = true;
        else
            return {};
    }
    if (!letter || !digit)
        return {};
    if (base.size() < call.size()) {
        std::string_view ssid = call.substr(base.size() + 1);
        int number = -1;
        auto [end, error] = std::from_chars(ssid.data(), ssid.data() + ssid.size(), number);
        // from_chars stops at the first character it cannot use, so `end` is compared to refuse
        // "1x". "0" and "15" pass, while "07" and "16" do not.
        if (ssid.empty() || ssid.size() > 2 || error != std::errc{} || end != ssid.data() + ssid.size()
            || number < 0 || number > largestSsid || (ssid.size() == 2 && ssid[0] == '0'))
            return {};
    }
    std::string checked(call);
    for (char& byte : checked)
        byte = upperAscii(byte);
    return checked;
}
