#pragma once

// What the program must write, worked out independently of the program: its
// fixed texts as a board receives them, and the index's line rules taken one
// byte at a time exactly as they are stated. Shared by the tests and the fuzz
// target, so it uses nothing of GoogleTest.

#include <string>
#include <string_view>
#include <vector>

/// The empty line, the heading and the rule that open every listing.
inline constexpr std::string_view expectedHeading
    = "\r\n   *  A R T I C O L O                                   Pagina Numero   Anno\r\n"
      "   --------------------------------------------------     ----     --     --\r\n";
/// The empty line and the banner that close a complete listing.
inline constexpr std::string_view expectedTrailer
    = "\r\n   Tovla v.1 IW0QZZ @IR0QZZ.ITA.EU  Pse segnalare errori nelle liste. 73 TNX\r\n";
/// The whole usage screen.
inline constexpr std::string_view expectedUsage
    = "\r\nELENCO ARTICOLI ANTENNE ZELMORA 1963-1993 (452 ARTICOLI). DIGITARE:\r\n\r\n"
      "Tovla DIR  => Antenne Direttive\r\n"
      "Tovla QUA  => Antenne Cubiche e Loop\r\n"
      "Tovla VER  => Antenne Verticali\r\n"
      "Tovla FIL  => Antenne Filari\r\n"
      "Tovla VUS  => Antenne VHF-UHF-SHF\r\n"
      "Tovla VAR  => Varie sulle antenne\r\n"
      "Tovla LEG  => Antenne: aspetti legislativi\r\n"
      "\r\nTovla v.1  IW0QZZ @IR0QZZ.ITA.EU\r\n";
/// The whole answer when the index or its directory is missing.
inline constexpr std::string_view expectedNotFound = "Non trovo \\FBB\\BIN\\Tovla.DAT\r\n";

/// The lines of an index file as the line rules give them, one byte at a
/// time; `tooLong` when a line of 32,767 bytes or more stopped the reading.
struct ReferenceLines {
    std::vector<std::string> lines;
    bool tooLong = false;
};

ReferenceLines readOneByteAtATime(std::string_view bytes);

/// Every byte of the listing of `code` from an index file of `bytes`: the
/// heading, each record of the topic, and the trailer unless a line was too
/// long.
std::string referenceListing(std::string_view code, std::string_view bytes);
