#pragma once

#include "console/byte_copy.h"
#include "console/screen.h"
#include "console/system_calls.h"

#include <cstddef>
#include <string_view>

/// Where the writer's bytes end up: `Redirected` for a file, a pipe, any
/// device but a terminal, and a terminal that tells no name; `Screen` for a
/// terminal that a person looks at.
enum class OutputMode { Redirected, Screen };

/// The mode that suits `descriptor`: `Screen` for a terminal when `TERM` is
/// set, not empty and not `dumb`; `Redirected` for everything else. Asked of
/// standard input too, which counts as the console on the same terms.
OutputMode outputModeOf(int descriptor);

/// The one output path of the program, with its column count, its fit rule
/// and its line ends. Bytes are collected in a fixed buffer and handed to the
/// output descriptor by `flush`, when the buffer is full, and whenever the
/// program is about to wait for input, so nothing printed is held back; in
/// `Screen` mode also at every line end, so the screen follows the output.
struct ConsoleWriter {
    /// Takes memory for the buffer; when there is none, `hasBuffer` says so
    /// and the writer must not be used. In `Screen` mode this also asks the
    /// terminal what it can show and arranges for a signal that ends the run
    /// to show the cursor again.
    ConsoleWriter(int outputDescriptor, OutputMode mode);
    /// As above, but in `Screen` mode with the terminal taken as `traits`
    /// tell, asking the system nothing; for tests on a file or a pipe.
    ConsoleWriter(int outputDescriptor, OutputMode mode, ScreenTraits traits);

    bool hasBuffer() const { return buffer != nullptr; }

    /// Ends the current line first when a non-empty line cannot take the
    /// whole text, then writes every byte of it; the line stays open.
    void writeText(std::string_view text);
    /// Writes (n mod lineWidth) blanks where the line stands, none for a
    /// negative n, with no fit rule.
    void writeSpaces(int n);
    /// Ends the current line, even an empty one.
    void endLine();
    /// Writes `indent` and then `text` as `writeText` writes them, and ends
    /// the line; a redirected row that fits on an empty line, behind an
    /// indent with no byte below `firstPlainByte`, goes into the buffer
    /// whole, in one step.
    void writeLine(std::string_view indent, std::string_view text);

    /// Hands every pending byte to the output descriptor; a failing write
    /// raises a `RunError` and the bytes it could not deliver are dropped.
    void flush();
    /// The writer's last step at the end of the run: in `Screen` mode, once
    /// anything was shown, the pending bytes and the cursor shown again,
    /// whatever the output says to them.
    void finish();

    const OutputMode mode;
    /// The columns of a line, the old screen's width; the fit rule, the
    /// blanks and the rendering on a terminal all follow it.
    static constexpr int lineWidth = 80;
    /// Columns already used on the current line; in `Screen` mode at most
    /// `lineWidth`, which means the line is full.
    int column = 0;
    /// Where the bytes go; the fatal report goes there too, past the buffer.
    const int outputDescriptor;

private:
    void writeBytes(std::string_view text);
    void writeScreenBytes(std::string_view text);
    void append(const char* bytes, std::size_t count);

    Buffer buffer;
    std::size_t pending = 0;
    ScreenState screen;
};

/// Size of the output buffer, in bytes.
inline constexpr std::size_t outputBufferSize = 64 * 1024;
