#include "session/session_calls.h"

#include "console/log_file.h"
#include "console/system_calls.h"
#include "console/windows_calls.h"
#include "console/windows_command_line.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The session's descriptors on Windows: the connection and every end the
// session reads are sockets, each named by its SOCKET value; the ends that
// tovla writes are pipe handles, named by their value and kept in a set of
// their own; 0, 1 and 2 are the C library's standard descriptors, as a run
// without a listener has them. A handle's value fits in an int, as Windows
// keeps them for 32-bit programs.
//
// Windows waits on sockets only, and an anonymous pipe cannot be waited on
// with them: each pipe that tovla writes is read by a thread of its own,
// which passes the bytes on over a socket pair made on loopback, and the
// session waits on that pair's other end as on any socket.

namespace {

// The pipe ends that tovla writes, open in this process.
std::set<int> pipeEnds;
// The sockets that writes return from at once.
std::set<int> nonBlocking;

int descriptorOf(SOCKET socket)
{
    return static_cast<int>(socket);
}

SOCKET socketOf(int descriptor)
{
    return static_cast<SOCKET>(static_cast<unsigned>(descriptor));
}

HANDLE handleOfEnd(int descriptor)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
}

bool isStandard(int descriptor)
{
    return descriptor >= 0 && descriptor <= 2;
}

// The socket error of the calling thread in the POSIX name the rules know,
// set as errno too.
int takeSocketError()
{
    int error;
    switch (WSAGetLastError()) {
    case WSAEINTR:
        error = EINTR;
        break;
    case WSAEWOULDBLOCK:
        error = EWOULDBLOCK;
        break;
    case WSAECONNRESET:
    case WSAENETRESET:
        error = ECONNRESET;
        break;
    case WSAECONNABORTED:
        error = ECONNABORTED;
        break;
    case WSAESHUTDOWN:
        error = EPIPE;
        break;
    case WSAENOTCONN:
        error = ENOTCONN;
        break;
    case WSAENOTSOCK:
        error = ENOTSOCK;
        break;
    case WSAEMFILE:
        error = EMFILE;
        break;
    case WSAENOBUFS:
        error = ENOBUFS;
        break;
    case WSAEADDRINUSE:
        error = EADDRINUSE;
        break;
    case WSAEADDRNOTAVAIL:
        error = EADDRNOTAVAIL;
        break;
    case WSAEACCES:
        error = EACCES;
        break;
    case WSAEINVAL:
        error = EINVAL;
        break;
    default:
        error = EIO;
        break;
    }
    errno = error;
    return error;
}

// A socket error told in a line of the log: the system's own words are in
// the language of the Windows installed, the log's are Italian.
std::string socketProblem()
{
    int code = WSAGetLastError();
    takeSocketError();
    return "errore di Windows " + std::to_string(code);
}

void keepFromChildren(SOCKET socket)
{
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

int waitOn(SessionWait* waited, std::size_t count, int milliseconds)
{
    std::vector<WSAPOLLFD> sockets;
    std::vector<std::size_t> places;
    int ready = 0;
    for (std::size_t index = 0; index < count; ++index) {
        SessionWait& one = waited[index];
        one.revents = 0;
        if (one.descriptor < 0)
            continue;
        // The standard descriptors are files, a pipe or the console: a read
        // or a write of theirs waits by itself.
        if (isStandard(one.descriptor)) {
            one.revents = static_cast<short>(one.events & (waitReadable | waitWritable));
            ready += one.revents != 0;
            continue;
        }
        short events = 0;
        if (one.events & waitReadable)
            events |= POLLRDNORM;
        if (one.events & waitWritable)
            events |= POLLWRNORM;
        sockets.push_back({socketOf(one.descriptor), events, 0});
        places.push_back(index);
    }
    if (sockets.empty()) {
        if (ready == 0 && milliseconds != 0)
            Sleep(milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds));
        return ready;
    }
    if (WSAPoll(sockets.data(), static_cast<ULONG>(sockets.size()), ready > 0 ? 0 : milliseconds) == SOCKET_ERROR)
        return takeSocketError(), -1;
    for (std::size_t index = 0; index < sockets.size(); ++index) {
        short got = sockets[index].revents;
        SessionWait& one = waited[places[index]];
        if (got & (POLLRDNORM | POLLRDBAND))
            one.revents |= waitReadable;
        if (got & POLLWRNORM)
            one.revents |= waitWritable;
        if (got & POLLERR)
            one.revents |= waitFailed;
        // A closed other end reads as the end of the bytes, as on POSIX.
        if (got & POLLHUP)
            one.revents |= static_cast<short>(waitHungUp | (one.events & waitReadable));
        if (got & POLLNVAL)
            one.revents |= waitInvalid;
        ready += one.revents != 0;
    }
    return ready;
}

ssize_t readFrom(int descriptor, void* buffer, std::size_t size)
{
    if (isStandard(descriptor))
        return _read(descriptor, buffer, static_cast<unsigned>(size));
    int got = ::recv(socketOf(descriptor), static_cast<char*>(buffer), static_cast<int>(size), 0);
    if (got == SOCKET_ERROR)
        return takeSocketError(), -1;
    return got;
}

ssize_t writeTo(int descriptor, const void* buffer, std::size_t size)
{
    if (isStandard(descriptor))
        return _write(descriptor, buffer, static_cast<unsigned>(size));
    int sent = ::send(socketOf(descriptor), static_cast<const char*>(buffer), static_cast<int>(size), 0);
    if (sent == SOCKET_ERROR)
        return takeSocketError(), -1;
    return sent;
}

int closeDescriptor(int descriptor)
{
    if (pipeEnds.erase(descriptor) != 0)
        return CloseHandle(handleOfEnd(descriptor)) ? 0 : (takeLastError(), -1);
    if (isStandard(descriptor))
        return _close(descriptor);
    nonBlocking.erase(descriptor);
    if (::closesocket(socketOf(descriptor)) == SOCKET_ERROR)
        return takeSocketError(), -1;
    return 0;
}

// Two connected sockets on loopback, kept from children: Windows has no
// socketpair().
bool socketPair(SOCKET ends[2])
{
    SOCKET listening = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listening == INVALID_SOCKET)
        return false;
    sockaddr_in place{};
    place.sin_family = AF_INET;
    place.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof place;
    ends[0] = ends[1] = INVALID_SOCKET;
    bool made = ::bind(listening, reinterpret_cast<sockaddr*>(&place), sizeof place) == 0 && ::listen(listening, 1) == 0
        && ::getsockname(listening, reinterpret_cast<sockaddr*>(&place), &size) == 0
        && (ends[0] = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) != INVALID_SOCKET
        && ::connect(ends[0], reinterpret_cast<sockaddr*>(&place), sizeof place) == 0
        && (ends[1] = ::accept(listening, nullptr, nullptr)) != INVALID_SOCKET;
    int error = WSAGetLastError();
    ::closesocket(listening);
    if (!made) {
        if (ends[0] != INVALID_SOCKET)
            ::closesocket(ends[0]);
        WSASetLastError(error);
        return false;
    }
    keepFromChildren(ends[0]);
    keepFromChildren(ends[1]);
    return true;
}

// Passes what tovla writes to `pipe` on to `socket` until tovla's end is
// closed or nobody reads the socket any more, then closes both.
void passOn(HANDLE pipe, SOCKET socket)
{
    std::vector<char> buffer(64 * 1024);
    for (DWORD got = 0; ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0;) {
        const char* next = buffer.data();
        int left = static_cast<int>(got);
        while (left > 0) {
            int sent = ::send(socket, next, left, 0);
            if (sent == SOCKET_ERROR) {
                left = -1;
                break;
            }
            next += sent;
            left -= sent;
        }
        if (left < 0)
            break;
    }
    CloseHandle(pipe);
    ::shutdown(socket, SD_SEND);
    ::closesocket(socket);
}

int makePipe(int ends[2])
{
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!CreatePipe(&reading, &writing, nullptr, 0))
        return takeLastError(), -1;
    SOCKET pair[2];
    if (!socketPair(pair)) {
        takeSocketError();
        CloseHandle(reading);
        CloseHandle(writing);
        return -1;
    }
    std::thread(passOn, reading, pair[1]).detach();
    ends[0] = descriptorOf(pair[0]);
    ends[1] = static_cast<int>(reinterpret_cast<std::intptr_t>(writing));
    pipeEnds.insert(ends[1]);
    return 0;
}

int setNonBlocking(int descriptor, bool wanted)
{
    if (isStandard(descriptor))
        return -1;
    int earlier = nonBlocking.count(descriptor) != 0 ? 1 : 0;
    u_long mode = wanted ? 1 : 0;
    if (::ioctlsocket(socketOf(descriptor), FIONBIO, &mode) == SOCKET_ERROR)
        return takeSocketError(), -1;
    if (wanted)
        nonBlocking.insert(descriptor);
    else
        nonBlocking.erase(descriptor);
    return earlier;
}

int sendAtOnce(int descriptor)
{
    if (isStandard(descriptor))
        return -1;
    BOOL on = TRUE;
    if (::setsockopt(socketOf(descriptor), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on)
        == SOCKET_ERROR)
        return takeSocketError(), -1;
    return 0;
}

// `program` as CreateProcessW wants it: with its ".exe", which the rules
// leave out as a POSIX system does.
std::wstring programFile(const char* program)
{
    std::wstring file = wideOf(program);
    std::size_t name = file.find_last_of(L"/\\");
    if (file.find(L'.', name == std::wstring::npos ? 0 : name) == std::wstring::npos)
        file += L".exe";
    return file;
}

// Starts `file` with `line`, handing it the handles `inherited` only, as
// its standard ones when `standard` is given.
int start(
    pid_t* child, const std::wstring& file, std::wstring line, std::vector<HANDLE> inherited, const HANDLE* standard)
{
    for (HANDLE handle : inherited)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    if (standard) {
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = standard[0];
        startup.StartupInfo.hStdOutput = standard[1];
        startup.StartupInfo.hStdError = standard[2];
    }
    // The list keeps every other inheritable handle of this process (the
    // connection, say) from the child.
    SIZE_T room = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &room);
    std::vector<char> attributes(room);
    DWORD flags = 0;
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &room)
        && UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
            inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
        flags = EXTENDED_STARTUPINFO_PRESENT;
    } else {
        startup.lpAttributeList = nullptr;
        startup.StartupInfo.cb = sizeof startup.StartupInfo;
    }
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(
        file.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup.StartupInfo, &process);
    // Windows 7 takes no console handle in the list: there the child is
    // started without one, and inherits what this process lets it.
    if (!started && flags != 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
        startup.StartupInfo.cb = sizeof startup.StartupInfo;
        started = CreateProcessW(
            file.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup.StartupInfo, &process);
    }
    int failure = started ? 0 : posixErrorOf(GetLastError());
    if (startup.lpAttributeList)
        DeleteProcThreadAttributeList(startup.lpAttributeList);
    for (HANDLE handle : inherited)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    if (!started)
        return failure;
    CloseHandle(process.hThread);
    *child = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(process.hProcess));
    return 0;
}

int spawn(pid_t* child, const char* program, char* const arguments[], int output, int errors)
{
    std::vector<std::string> words;
    for (char* const* argument = arguments; *argument; ++argument)
        words.emplace_back(*argument);
    std::wstring line = wideOf(windowsCommandLine(words));
    // Standard input is NUL: what the user types next belongs to the
    // session.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE nothing = CreateFileW(
        L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    if (nothing == INVALID_HANDLE_VALUE)
        return posixErrorOf(GetLastError());
    HANDLE standard[3] = {nothing, handleOfEnd(output), handleOfEnd(errors)};
    std::vector<HANDLE> inherited{nothing, standard[1]};
    if (standard[2] != standard[1])
        inherited.push_back(standard[2]);
    int failure = start(child, programFile(program), line, inherited, standard);
    CloseHandle(nothing);
    return failure;
}

int killChild(pid_t child, int)
{
    return TerminateProcess(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(child)), 1) ? 0 : (takeLastError(), -1);
}

pid_t waitFor(pid_t child, int* status)
{
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(child));
    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code))
        return takeLastError(), -1;
    CloseHandle(process);
    *status = static_cast<int>(code);
    return child;
}

SessionClock::time_point now()
{
    return SessionClock::now();
}

// A write to a connection that has gone fails with its error on Windows
// already.
void ignoreBrokenPipe() { }

bool sameFile(int first, int second)
{
    return first == second;
}

// With forward slashes, which Windows takes as its own, so that the rules
// find the folder as on a POSIX system.
std::string ownPath()
{
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (size == 0)
            return {};
        if (size < self.size()) {
            self.resize(size);
            break;
        }
        self.resize(self.size() * 2);
    }
    std::string path = utf8Of(self);
    for (char& letter : path) {
        if (letter == '\\')
            letter = '/';
    }
    return path;
}

bool appendToFile(const char* path, const char* bytes, std::size_t size)
{
    return appendToLogFile(path, std::string_view(bytes, size));
}

// A session on Windows is always started by a listener, whose standard
// error is never the connection, so the log file or standard error takes
// every line; this is only what a line would come to if it ever got here.
void systemLog(std::string_view line)
{
    std::string whole = "tovla-session: " + std::string(line) + "\n";
    writeAll(STDERR_FILENO, whole.data(), whole.size());
}

int listenAt(const std::string& host, std::uint16_t port, std::string* problem)
{
    sockaddr_storage place{};
    int size = 0;
    auto* four = reinterpret_cast<sockaddr_in*>(&place);
    auto* six = reinterpret_cast<sockaddr_in6*>(&place);
    if (::inet_pton(AF_INET, host.c_str(), &four->sin_addr) == 1) {
        four->sin_family = AF_INET;
        four->sin_port = htons(port);
        size = sizeof *four;
    } else if (::inet_pton(AF_INET6, host.c_str(), &six->sin6_addr) == 1) {
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(port);
        size = sizeof *six;
    } else {
        problem->clear();
        return -1;
    }
    SOCKET listening = ::socket(place.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (listening == INVALID_SOCKET) {
        *problem = socketProblem();
        return -1;
    }
    keepFromChildren(listening);
    // No other program may take the port while the listener holds it.
    BOOL on = TRUE;
    ::setsockopt(listening, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&place), size) != 0 || ::listen(listening, SOMAXCONN) != 0) {
        *problem = socketProblem();
        ::closesocket(listening);
        return -1;
    }
    return descriptorOf(listening);
}

int acceptFrom(int listening)
{
    SOCKET connection = ::accept(socketOf(listening), nullptr, nullptr);
    if (connection == INVALID_SOCKET)
        return takeSocketError(), -1;
    keepFromChildren(connection);
    return descriptorOf(connection);
}

// The new run is started with the listener's own command line as it was
// given, which keeps every argument as the sysop wrote it, and "--from-listener=0";
// the socket itself is handed over as Windows would have it, duplicated for
// the new process (WSADuplicateSocketW), whose description the new run
// reads from its standard input (takeConnection below).
int serveElsewhere(pid_t* child, int connection, std::span<const char* const>)
{
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!CreatePipe(&reading, &writing, nullptr, 0))
        return posixErrorOf(GetLastError());
    HANDLE standard[3] = {reading, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    std::vector<HANDLE> inherited{reading};
    for (HANDLE handle : {standard[1], standard[2]}) {
        if (handle && handle != INVALID_HANDLE_VALUE && handle != inherited.back())
            inherited.push_back(handle);
    }
    std::wstring line = GetCommandLineW();
    line += L" --from-listener=0";
    int failure = start(child, wideOf(ownPath()), line, inherited, standard);
    CloseHandle(reading);
    if (failure == 0) {
        HANDLE process = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(*child));
        WSAPROTOCOL_INFOW description{};
        DWORD wrote = 0;
        if (::WSADuplicateSocketW(socketOf(connection), GetProcessId(process), &description) != 0)
            failure = takeSocketError();
        else if (!WriteFile(writing, &description, sizeof description, &wrote, nullptr) || wrote != sizeof description)
            failure = takeLastError();
        if (failure != 0) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
    CloseHandle(writing);
    return failure;
}

// The socket a listener has described on standard input.
int takeConnection(int given)
{
    WSAPROTOCOL_INFOW description{};
    auto* next = reinterpret_cast<char*>(&description);
    std::size_t left = sizeof description;
    while (left > 0) {
        int got = _read(given, next, static_cast<unsigned>(left));
        if (got <= 0)
            return -1;
        next += got;
        left -= static_cast<std::size_t>(got);
    }
    SOCKET connection = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &description, 0, 0);
    if (connection == INVALID_SOCKET)
        return takeSocketError(), -1;
    keepFromChildren(connection);
    return descriptorOf(connection);
}

bool hasEnded(pid_t child)
{
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(child));
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
        return false;
    CloseHandle(process);
    return true;
}

// A program that Windows ends for a fault exits with the fault's code, an
// NTSTATUS of the error kind (0xC0000005, an access violation).
std::string abnormalEnd(int status)
{
    auto code = static_cast<unsigned>(status);
    if (code < 0xC0000000u)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return std::string("terminato dall'eccezione ") + text;
}

} // namespace

// The C library of Windows has no setenv(); the session gives tovla its
// root this way, and the child takes the system's environment, in UTF-16.
int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name))
        return 0;
    if (_putenv_s(name, value) != 0 || !SetEnvironmentVariableW(wideOf(name).c_str(), wideOf(value).c_str()))
        return -1;
    return 0;
}

SessionCalls realSessionCalls()
{
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
    return {waitOn, readFrom, writeTo, closeDescriptor, makePipe, setNonBlocking, sendAtOnce, spawn, killChild, waitFor,
        now, ignoreBrokenPipe, sameFile, ownPath, appendToFile, systemLog, listenAt, acceptFrom,
        serveElsewhere, takeConnection, hasEnded, abnormalEnd};
}
