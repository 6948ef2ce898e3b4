#pragma once

#include <cstddef>
#include <string_view>

/// The most rows the text area spans: the old screen's height.
inline constexpr int screenAreaRowLimit = 24;

/// What `Screen` mode knows of the terminal it draws on, found once at
/// start-up.
struct ScreenTraits {
    /// Glyphs go out as UTF-8; otherwise bytes 20-7E go out as they are and
    /// every other shown byte as "?".
    bool utf8Glyphs = true;
    /// The terminal's height in rows.
    int rows = screenAreaRowLimit;
};

/// The cursor of `Screen` mode. The text area starts at column 1 of the row
/// the output starts on and grows downwards with every new row; once it holds
/// `screenAreaRowLimit` rows (or as many as the terminal shows, if fewer),
/// the terminal's own scrolling moves it down with the output. Cursor moves
/// stay within it.
struct ScreenState {
    explicit ScreenState(ScreenTraits traits);

    bool utf8Glyphs;
    /// The most rows the text area spans: `screenAreaRowLimit`, or the
    /// terminal's height if less.
    int areaRows;
    /// The cursor row, 1 for the top row of the text area.
    int row = 1;
    /// The rows of the text area written so far; `row` never passes them.
    int usedRows = 1;
    /// The cursor has been hidden and the rendition reset, which the first
    /// output does.
    bool started = false;
};

/// The most terminal bytes that render one byte of the writer. The longest
/// rendering is 0C on a full text area, which takes a few bytes for every row
/// of it; screen.cc checks this bound against its own sequences.
inline constexpr std::size_t longestScreenRendering = 64 + 8 * static_cast<std::size_t>(screenAreaRowLimit);

/// Terminal bytes collected for one byte of the writer.
struct ScreenBytes {
    /// Appends `bytes`; more than `longestScreenRendering` in all is a fault
    /// of the program, which ends it rather than write past the buffer.
    void add(std::string_view bytes);

    char bytes[longestScreenRendering];
    std::size_t size = 0;
};

/// The UTF-8 form of the character that code page 437 draws for `byte`.
std::string_view glyphOf(unsigned char byte);

/// Renders one byte of the writer through the byte rules of `Screen` mode:
/// adds its terminal bytes to `out` and moves `column` (0 to `lineWidth`,
/// where `lineWidth` means the line is full) and the cursor row. No byte of
/// the writer ever reaches the terminal as a control byte but BEL and the
/// line ends; every other one is drawn as its glyph.
void renderScreenByte(ScreenState& screen, int lineWidth, int& column, unsigned char byte, ScreenBytes& out);

/// What leaves the terminal as the run found it, once `Screen` mode has
/// started: the cursor shown again.
inline constexpr std::string_view screenEnding = "\x1b[?25h";
/// What the first output of `Screen` mode starts with: the cursor hidden.
inline constexpr std::string_view cursorHiding = "\x1b[?25l";
