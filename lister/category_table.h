#pragma once

#include <array>
#include <string_view>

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

/// The author's mail address, shown on the usage screen and the trailer line.
inline constexpr std::string_view authorAddress = "IW0QZZ @IR0QZZ.ITA.EU";

static_assert(authorAddress.size() == 21);
