/*
 * Passes the command line to `tovlaMain` and returns its result as exit status.
 */
#include "lister/entry.h"

int main(int argumentCount, char** arguments)
{
    return tovlaMain(argumentCount, arguments);
}
