#pragma once

#include "session/session_calls.h"

#include <cstddef>

/// The bits a byte takes on the user's link: eight, with the framing around
/// them, as a serial line counts a start and a stop bit.
inline constexpr unsigned bitsPerByte = 10;

/// How long `bytes` take to go over a link of `rate` bit/s; nothing on a
/// rate of 0, which reckons with no link.
SessionClock::duration sendingTime(std::size_t bytes, unsigned rate);

/// When what the session has handed to the node can have reached the user.
/// The node takes every byte at once and passes it on at the link's rate,
/// each behind what it still holds; the session cannot see that queue, so
/// it reckons it: a write starts going out when it is handed over or when
/// the one before it has gone, whichever is later.
struct LinkTime {
    /// The link's rate in bit/s.
    unsigned rate = 0;
    /// When the last byte handed over has reached the user; the epoch while
    /// nothing has been.
    SessionClock::time_point reached{};

    /// Counts `bytes` handed over at `now`.
    void handOver(std::size_t bytes, SessionClock::time_point now);
    /// The later of `now` and `reached`: from then the user has all of it.
    SessionClock::time_point allReached(SessionClock::time_point now) const { return reached > now ? reached : now; }
};
