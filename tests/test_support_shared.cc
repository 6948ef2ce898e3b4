/*
 * Compares byte strings exactly and prepares what goes into such comparisons. Files are written
 * and read in binary mode, so line endings pass through unchanged. Root markers are filled in and
 * well-formed report addresses masked, so neither has to be spelled out in a test's text.
 */
#include "tests/test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// What the tests' support does alike on every system; the rest, which
// starts processes and makes files of its own, is in test_support.cc and,
// for the Windows build of the tests, test_support_windows.cc.

namespace {

std::string hexDump(const std::string& bytes)
{
    std::string dump;
    char cell[8];
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index % 16 == 0)
            dump += (index ? "\n  " : "  ");
        // Without the cast, a byte such as E8 could be sign-extended to FFFFFFE8 where char is
        // signed.
        std::snprintf(cell, sizeof cell, "%02X ", static_cast<unsigned char>(bytes[index]));
        dump += cell;
    }
    return dump;
}

} // namespace

testing::AssertionResult sameBytes(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "bytes differ\nexpected (" << expected.size() << " bytes):\n"
                                       << hexDump(expected) << "\nactual (" << actual.size() << " bytes):\n"
                                       << hexDump(actual);
}

void TemporaryRoot::writeFile(const std::string& relativePath, const std::string& bytes) const
{
    // The path must be relative: joining an absolute one would discard the temporary root.
    std::filesystem::path target = std::filesystem::path(path) / relativePath;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TemporaryRoot::makeDirectory(const std::string& relativePath) const
{
    std::filesystem::create_directories(std::filesystem::path(path) / relativePath);
}

std::string withRoot(std::string text, const std::string& root)
{
    // Each search restarts at the front, so root must not contain the marker itself.
    for (std::size_t at; (at = text.find("@ROOT@")) != std::string::npos;)
        text.replace(at, 6, root);
    return text;
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened yields an empty string, just like an empty file.
    bytes << file.rdbuf();
    return bytes.str();
}

std::string maskedAddresses(std::string bytes)
{
    static constexpr std::string_view before = "all'indirizzo ";
    auto hexDigit = [](char byte) { return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F'); };
    for (std::size_t at = bytes.find(before); at != std::string::npos; at = bytes.find(before, at + 1)) {
        std::size_t address = at + before.size();
        // With fewer than nine bytes left here, no later match can have enough either.
        if (bytes.size() < address + 9)
            break;
        bool wellFormed = bytes[address + 4] == ':';
        for (std::size_t index : {0, 1, 2, 3, 5, 6, 7, 8})
            wellFormed = wellFormed && hexDigit(bytes[address + index]);
        // "1A2B:0100" is masked, "1a2b:0100" stays; the equal length keeps the rest in place.
        if (wellFormed)
            bytes.replace(address, 9, "SSSS:OOOO");
    }
    return bytes;
}
