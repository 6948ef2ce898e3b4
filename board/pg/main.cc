// tovla-pg: the FBB board's PG program, installed as the board's `tovla`.
#include "board/pg/pg_calls.h"
#include "board/pg/pg_run.h"
#include "console/system_calls.h"

#include <exception>
#include <string>
#include <vector>

int main(int argumentCount, char** given)
{
    // Whatever happens, the board is told "back to the menu".
    try {
        char** arguments = argumentsInUtf8(argumentCount, given);
        return runPgProgram(std::vector<std::string>(arguments + (argumentCount > 0 ? 1 : 0), arguments + argumentCount),
            systemPgCalls());
    } catch (const std::exception&) {
        return 0;
    }
}
