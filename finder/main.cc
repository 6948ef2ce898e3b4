/*
 * Passes the arguments to `findMain` and exits with its result.
 */
#include "finder/find_entry.h"

int main(int argumentCount, char** arguments)
{
    return findMain(argumentCount, arguments);
}
