/*
 * Joins the arguments into one tail, cuts and upper-cases it into the request text, and finds the
 * word that ends it.
 */
#include "lister/command_tail.h"

#include "text/ascii_text.h"

std::string commandTailOf(std::span<const char* const> arguments)
{
    std::string tail;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        // An empty argument still gets its blank: "DIR" and "" give "DIR ", whose last word is
        // empty.
        if (index > 0)
            tail += ' ';
        tail += arguments[index];
    }
    return tail;
}

std::string readCommandTail(std::string_view commandTail)
{
    // Only blanks are skipped: a leading tab belongs to the request.
    std::size_t start = commandTail.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::string();
    std::string_view rest = commandTail.substr(start);
    // The length 2 keeps the NUL in the set; with neither byte found, `substr` takes everything.
    rest = rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2)));

    std::string request(rest);
    for (char& byte : request)
        byte = upperAscii(byte);
    return request;
}

// The result is a view into the request text, which must outlive it.
std::string_view lastWord(std::string_view requestText)
{
    std::size_t lastBlank = requestText.rfind(' ');
    if (lastBlank == std::string_view::npos)
        return requestText;
    return requestText.substr(lastBlank + 1);
}
