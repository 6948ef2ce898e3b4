/*
 * Holds two modules to one agreement: a byte that isByteToLookAt turns down must draw no warning
 * from addTextWarnings, whether it stands alone, between letters or repeated.
 */
#include "text/record_text.h"
#include "kernels/text_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RecordText, ABytePassedOverUnseenGivesNoWarning)
{
    // Wider than a byte, so that the loop can reach 256 and end.
    for (unsigned value = 0; value < 256; ++value) {
        auto byte = static_cast<char>(value);
        if (isByteToLookAt(static_cast<unsigned char>(value)))
            continue;
        std::string between = "a_b";
        between[1] = byte;
        for (const std::string& text : {std::string(1, byte), between, std::string(3, byte)}) {
            std::vector<std::string> warnings;
            addTextWarnings(text, false, warnings);
            EXPECT_TRUE(warnings.empty()) << value << ": " << testing::PrintToString(warnings);
        }
    }
}

} // namespace
