// Prints the reader's block size and longest line, so that the fuzz seeds
// at the limits are made from the numbers the program is built with.

#include "reader/line_reader.h"

#include <cstdio>

int main()
{
    std::printf("%zu %zu\n", indexBlockSize, maximumLineLength);
    return 0;
}
