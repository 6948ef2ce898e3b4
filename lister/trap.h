#pragma once

#include <span>
#include <string_view>

struct ConsoleWriter;
struct OpenFiles;

/// One request as a program answers it: given the arguments after the
/// program's name and the root, it writes its answer and raises `RunError`
/// on a failure, leaving the files it opened in `files`.
struct Answer {
    void (*action)(void* context, std::span<const char* const> arguments, std::string_view root,
        ConsoleWriter& writer, OpenFiles& files)
        = nullptr;
    void* context = nullptr;
};

/// Runs `answer` with the one trap armed, and ends the run the one way:
/// every failure told on standard error as "`programName`: errore N ...", a
/// missing index or directory also as the one line of standard output, every
/// file closed, and a failure in that end told by the fatal report. Always
/// returns; the process then ends with 0.
void answerTrapped(std::string_view programName, Answer answer, std::span<const char* const> arguments,
    std::string_view root, ConsoleWriter& writer);

/// What a program's `main` does: the signals that must not end a run set
/// aside, the writer made for standard output, and `run` given the
/// arguments after the program's name and the root (`TOVLA_ROOT`). Yields
/// the exit status, which is always 0.
int programMain(int argumentCount, const char* const* arguments,
    void (*run)(std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer));
