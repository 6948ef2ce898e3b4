// Holds a file open the way another Windows program may, until its standard
// input ends: "exclusive" shares it with nobody, "shared" lets others read
// and write it but not rename or remove it (as a board holds its index
// while it reads it), and "locked" shares it and locks all of its bytes.
// Says "held" on standard output once it holds the file.

#include <windows.h>

#include <cstring>
#include <string>

int wmain(int argumentCount, wchar_t** arguments)
{
    if (argumentCount != 3)
        return 2;
    std::wstring how = arguments[1];
    DWORD sharing = how == L"exclusive" ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = CreateFileW(arguments[2], GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    if (how == L"locked" && !LockFile(file, 0, 0, MAXDWORD, MAXDWORD))
        return 1;
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &written, nullptr);
    char rest[256];
    DWORD got;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), rest, sizeof rest, &got, nullptr) && got > 0) { }
    CloseHandle(file);
    return 0;
}
