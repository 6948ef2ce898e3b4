#pragma once

#include <string>
#include <vector>

/// The command line that hands `arguments` to a Windows program whole, each
/// quoted by the rules the C runtime's start-up (and CommandLineToArgvW)
/// split it by: an argument that is empty or holds a blank, a tab, a line
/// end or a double quote goes between double quotes, with each double
/// quote inside and each run of backslashes before one (or before the
/// closing quote) escaped with backslashes; every other argument stands as
/// it is.
std::string windowsCommandLine(const std::vector<std::string>& arguments);
