// A stand-in for tovla and tovla-find that the session's tests point the
// session at. Named tovla-find (its first argument says so) it answers
// with the words it was given, each in brackets, and the limit its
// environment sets. As tovla its one argument says what it does:
//   dorme     hangs, as a tovla stuck on a dead disk would
//   segnale   dies by SIGKILL
//   errore    writes a 2,000-byte line to standard error, then "ok"
//   ingresso  says whether its standard input is /dev/null
//   fiume     writes a line every millisecond, an answer without end
//   lungo     writes 1,000 records of 77 bytes, as tovla lists a long topic
//   anything else: the argument in brackets
// Whatever it does it ends within 30 s, so that a session that fails to
// end it leaves nothing behind for long.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void writeAll(int descriptor, const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        ssize_t written = ::write(descriptor, bytes.data() + at, bytes.size() - at);
        if (written <= 0)
            std::exit(1);
        at += static_cast<std::size_t>(written);
    }
}

bool inputIsNull()
{
    struct stat input { };
    struct stat null { };
    return ::fstat(STDIN_FILENO, &input) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(input.st_mode)
        && input.st_rdev == null.st_rdev;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    ::alarm(30);
    std::string_view name = argumentCount > 0 ? arguments[0] : "";
    if (name == "tovla-find") {
        std::string line = "cerca";
        for (int index = 1; index < argumentCount; ++index)
            line.append(" [").append(arguments[index]).append("]");
        const char* limit = std::getenv("TOVLA_FIND_LIMIT");
        line.append(" limite ").append(limit ? limit : "-").append("\r\n");
        writeAll(STDOUT_FILENO, line);
        return 0;
    }
    std::string_view request = argumentCount > 1 ? arguments[1] : "";
    if (request == "dorme") {
        for (;;)
            ::pause();
    }
    if (request == "segnale")
        ::raise(SIGKILL);
    if (request == "errore") {
        std::string line(2000, 'e');
        line += '\n';
        writeAll(STDERR_FILENO, line);
        writeAll(STDOUT_FILENO, "ok\r\n");
        return 0;
    }
    if (request == "ingresso") {
        writeAll(STDOUT_FILENO, inputIsNull() ? "ingresso /dev/null\r\n" : "ingresso altro\r\n");
        return 0;
    }
    if (request == "fiume") {
        for (;;) {
            writeAll(STDOUT_FILENO, "VUS Collineare per i 144 MHz\r\n");
            ::usleep(1000);
        }
    }
    if (request == "lungo") {
        std::string answer;
        for (int record = 0; record < 1000; ++record) {
            std::string number = std::to_string(1000000 + record).substr(1);
            answer.append("VUS Collineare numero ")
                .append(number)
                .append(" per i 144 MHz                         40     5\r\n");
        }
        writeAll(STDOUT_FILENO, answer);
        return 0;
    }
    std::string echo = "[";
    echo.append(request).append("]\r\n");
    writeAll(STDOUT_FILENO, echo);
    return 0;
}
