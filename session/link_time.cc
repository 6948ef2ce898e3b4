#include "session/link_time.h"

#include <chrono>

SessionClock::duration sendingTime(std::size_t bytes, unsigned rate)
{
    if (rate == 0)
        return SessionClock::duration::zero();
    // In nanoseconds a write of a few megabytes at 1 bit/s is still far
    // inside 64 bits.
    using Nanoseconds = std::chrono::nanoseconds;
    auto bits = static_cast<Nanoseconds::rep>(bytes) * bitsPerByte;
    return std::chrono::duration_cast<SessionClock::duration>(Nanoseconds(bits * 1'000'000'000 / rate));
}

void LinkTime::handOver(std::size_t bytes, SessionClock::time_point now)
{
    reached = allReached(now) + sendingTime(bytes, rate);
}
