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

/// One topic of the usage screen.
struct ExpectedTopic {
    std::string code;
    std::string description;
};

/// The topics in the order of the usage screen, read once from
/// tests/expected_topics.txt; a file that cannot be read ends the program.
const std::vector<ExpectedTopic>& expectedTopics();

/// The whole usage screen.
const std::string& expectedUsage();
/// The whole answer when the index or its directory is missing.
inline constexpr std::string_view expectedNotFound = "Non trovo \\FBB\\BIN\\Tovla.DAT\r\n";

/// The lines of an index file as the line rules give them, one byte at a
/// time; `tooLong` when a line of 32,767 bytes or more stopped the reading.
struct ReferenceLines {
    std::vector<std::string> lines;
    /// For each line, whether it ended at a CR with no LF after it.
    std::vector<bool> loneCarriageReturns;
    bool tooLong = false;
};

ReferenceLines readOneByteAtATime(std::string_view bytes);

/// Every byte of the listing of `code` from an index file of `bytes`: the
/// heading, each record of the topic, and the trailer unless a line was too
/// long.
std::string referenceListing(std::string_view code, std::string_view bytes);
