#pragma once

#include "session/connection.h"
#include "session/host_output.h"
#include "session/session_log.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The lowest and highest a number of the options may be.
struct NumberBounds {
    unsigned lowest;
    unsigned highest;
};

/// The rates a link may have, in bit/s: from the slowest teleprinter's to
/// well past any a node's user reaches the node at.
inline constexpr NumberBounds rateBounds{50, 10'000'000};
/// The requests a minute a session may be let answer: one at least, and no
/// more than a loop with the node would make of them in a moment.
inline constexpr NumberBounds requestBounds{1, 1000};

/// The ports a listener may listen at.
inline constexpr NumberBounds portBounds{1, 65535};
/// The connections a listener may serve at once: one at least, and no more
/// than a small machine runs sessions of at a time.
inline constexpr NumberBounds connectionBounds{1, 200};

/// How one session runs, as its command line and its settings set it.
struct SessionOptions {
    /// The caller's callsign as ax25d passes it (--call), if given.
    std::optional<std::string> call;
    /// Whether the first line is the caller's callsign (--call-line), as a
    /// LinBPQ application without NOCALL sends it.
    bool callLine = false;
    Host host = Host::Bpq;
    /// No byte from the user for this long ends the session (--idle).
    SessionClock::duration idleTime = std::chrono::minutes(10);
    /// The longest a session lasts (--session).
    SessionClock::duration sessionTime = std::chrono::hours(1);
    /// How long the connection is kept after the last line, for the host to
    /// send what it holds (--linger).
    SessionClock::duration lingerTime = std::chrono::seconds(2);
    /// A write that finds no room for this long ends the session
    /// (--write-timeout).
    SessionClock::duration writeTime = std::chrono::seconds(60);
    /// The bit rate of the user's radio link (--rate), from which the
    /// session reckons when what it has handed to the node can have reached
    /// the user.
    unsigned rate = 1200;
    /// The most requests answered in a minute (--requests); one more ends
    /// the session, as a loop with the node would otherwise run unbounded.
    unsigned requestsPerMinute = 30;
    /// Whether the command line gave --rate and --requests, which win over
    /// the settings file.
    bool rateGiven = false;
    bool requestsGiven = false;
    /// The settings file of the board programs (--settings).
    std::string settingsPath = TOVLA_SETTINGS_FILE;
    /// Where to accept connections and serve each (--listen ADDRESS:PORT),
    /// when the session is its own listener; an empty address, there is
    /// none.
    std::string listenAddress;
    std::string listenPort;
    /// The most connections the listener serves at once (--connections);
    /// one more is told so and closed.
    unsigned connections = 10;
    /// The connection that a listener has handed this run to serve, in
    /// both directions (--from-listener, the listener's own option).
    std::optional<int> socket;
    bool help = false;
    bool version = false;
};

/// A time given in seconds, with a decimal fraction or none ("2", "0.25"),
/// up to a day; none for anything else.
std::optional<SessionClock::duration> secondsNamed(std::string_view text);

/// Reads the arguments after the program's name into `options` the way
/// getopt_long(3) reads a command line (--NAME=VALUE or --NAME VALUE, any
/// unambiguous abbreviation of a name, "--" ending the options), through
/// the tools' reader; yields the message that tells what is wrong with
/// them, or an empty one. It uses getopt's state, so one thread reads at a
/// time.
std::string readSessionOptions(std::span<const char* const> arguments, SessionOptions& options);

/// Sets in `options` the rate and the requests a minute that `settings`
/// give, where the command line has not; yields a line for the log for
/// each value it could not take, which leaves the one before.
std::vector<std::string> takeSessionSettings(const SessionSettings& settings, SessionOptions& options);

/// The text of --help.
std::string sessionUsageText();
