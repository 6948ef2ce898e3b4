#include "session/session_options.h"

#include <chrono>
#include <string>
#include <string_view>

namespace {

constexpr long long longestMilliseconds = 24LL * 60 * 60 * 1000;

} // namespace

std::optional<SessionClock::duration> secondsNamed(std::string_view text)
{
    std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.empty() || whole.size() > 5 || fraction.size() > 3 || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    long long milliseconds = 0;
    for (char digit : whole) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        milliseconds = milliseconds * 10 + (digit - '0') * 1000;
    }
    long long scale = 100;
    for (char digit : fraction) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        milliseconds += (digit - '0') * scale;
        scale /= 10;
    }
    if (milliseconds > longestMilliseconds)
        return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

std::string readSessionOptions(std::span<const char* const> arguments, SessionOptions& options)
{
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string_view option = arguments[index];
        std::string_view value;
        std::size_t equals = option.find('=');
        bool inlineValue = option.starts_with("--") && equals != std::string_view::npos;
        if (inlineValue) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (index + 1 >= arguments.size())
                return false;
            value = arguments[++index];
            return true;
        };
        auto takeTime = [&](SessionClock::duration& time) -> std::string {
            if (!takeValue())
                return std::string(option) + " vuole un tempo in secondi";
            std::optional<SessionClock::duration> seconds = secondsNamed(value);
            if (!seconds)
                return std::string(option) + ": \"" + std::string(value) + "\" non è un tempo in secondi";
            time = *seconds;
            return {};
        };
        std::string problem;
        if (option == "--help" && !inlineValue) {
            options.help = true;
        } else if (option == "--version" && !inlineValue) {
            options.version = true;
        } else if (option == "--call-line" && !inlineValue) {
            options.callLine = true;
        } else if (option == "--call") {
            if (!takeValue())
                return "--call vuole il nominativo";
            options.call = std::string(value);
        } else if (option == "--host") {
            if (!takeValue())
                return "--host vuole bpq, ax25 o telnet";
            std::optional<Host> host = hostNamed(value);
            if (!host)
                return "--host: \"" + std::string(value) + "\" non è bpq, ax25 o telnet";
            options.host = *host;
        } else if (option == "--settings") {
            if (!takeValue())
                return "--settings vuole un file";
            options.settingsPath = std::string(value);
        } else if (option == "--idle") {
            problem = takeTime(options.idleTime);
        } else if (option == "--session") {
            problem = takeTime(options.sessionTime);
        } else if (option == "--linger") {
            problem = takeTime(options.lingerTime);
        } else if (option == "--rate" || option == "--requests") {
            // Whole numbers from 1 up, bit/s for the link's rate.
            if (!takeValue())
                return std::string(option) + " vuole un numero";
            unsigned number = 0;
            for (char digit : value) {
                if (digit < '0' || digit > '9' || number > 99999999)
                    return std::string(option) + ": \"" + std::string(value) + "\" non è un numero";
                number = number * 10 + static_cast<unsigned>(digit - '0');
            }
            if (number == 0)
                return std::string(option) + ": \"" + std::string(value) + "\" non è un numero";
            (option == "--rate" ? options.rate : options.requestsPerMinute) = number;
        } else if (option == "--write-timeout") {
            problem = takeTime(options.writeTime);
        } else {
            return "opzione sconosciuta: " + std::string(arguments[index]);
        }
        if (!problem.empty())
            return problem;
    }
    if (options.call && options.callLine)
        return "--call e --call-line non vanno insieme";
    return {};
}

std::string_view sessionUsageText()
{
    return "uso: tovla-session [--call NOMINATIVO | --call-line] [--host bpq|ax25|telnet]\n"
           "                    [--idle SECONDI] [--session SECONDI] [--linger SECONDI]\n"
           "                    [--write-timeout SECONDI] [--settings FILE]\n"
           "Serve un utente collegato su standard input e output: ogni riga è una\n"
           "richiesta a tovla. Vedere tovla-session(1).\n";
}
