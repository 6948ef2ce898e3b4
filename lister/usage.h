#pragma once

struct ConsoleWriter;

/// Writes the usage screen: the heading, one line per topic, the version line.
void showUsage(ConsoleWriter& writer);

/// Writes the banner that closes a listing.
void writeTrailerLine(ConsoleWriter& writer);
