#pragma once

#include <array>
#include <cstddef>
#include <string_view>

/// The letters of a topic's code, which open its records.
inline constexpr std::size_t codeLength = 3;

/// One topic: the three letters that open its records and its description.
struct Category {
    std::string_view code;
    std::string_view description;
};

/// The topics, in the order of the usage screen and of the dispatch; a new
/// topic is one more row.
inline constexpr auto CategoryTable = std::to_array<Category>({
    {"DIR", "Antenne Direttive"},
    {"QUA", "Antenne Cubiche e Loop"},
    {"VER", "Antenne Verticali"},
    {"FIL", "Antenne Filari"},
    {"VUS", "Antenne VHF-UHF-SHF"},
    {"VAR", "Varie sulle antenne"},
    {"LEG", "Antenne: aspetti legislativi"},
});

// The reader and the checker compare a record's first three bytes with a
// code, so a code is three capitals, and no two are the same.
constexpr bool codesAreDistinctCapitals()
{
    for (std::size_t index = 0; index < CategoryTable.size(); ++index) {
        std::string_view code = CategoryTable[index].code;
        if (code.size() != codeLength)
            return false;
        for (char letter : code) {
            if (letter < 'A' || letter > 'Z')
                return false;
        }
        for (std::size_t other = 0; other < index; ++other) {
            if (CategoryTable[other].code == code)
                return false;
        }
    }
    return true;
}
static_assert(codesAreDistinctCapitals(), "every topic code is three distinct capitals");

/// The author's mail address, shown on the usage screen and the trailer line.
inline constexpr std::string_view authorAddress = "IW0QZZ @IR0QZZ.ITA.EU";

static_assert(authorAddress.size() == 21);
