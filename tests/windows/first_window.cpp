// Starts a program and waits for its first visible top-level window, then prints how long
// that took and the window's title, and ends the program:
//   first_window.exe [--keep MS] PROGRAM [ARGUMENTS...]
// --keep leaves the program running MS milliseconds longer (for a screenshot). The exit
// code is 0 once the window showed, 1 when none showed within a minute or the program ended
// first. Used by the smoke run and the start-up bench under Wine, where no X11 tool sees
// into Wine's desktop.
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

constexpr DWORD Timeout = 60000; // ms
constexpr DWORD PollInterval = 1; // ms

struct Search
{
    DWORD process = 0;
    HWND found = nullptr;
};

BOOL CALLBACK visit(HWND window, LPARAM parameter)
{
    auto *search = reinterpret_cast<Search *>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A command line from arguments, each quoted as the C runtime splits them again.
std::wstring commandLine(int count, wchar_t **arguments)
{
    std::wstring line;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += L' ';
        line += L'"';
        line += arguments[i];
        line += L'"';
    }
    return line;
}

} // namespace

// The wide entry point, which the C runtime's start-up calls (-municode).
int wmain(int argc, wchar_t **argv);

int wmain(int argc, wchar_t **argv)
{
    int first = 1;
    DWORD keep = 0;
    if (argc > 2 && std::wstring(argv[1]) == L"--keep") {
        keep = DWORD(std::wcstoul(argv[2], nullptr, 10));
        first += 2;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: first_window.exe [--keep MS] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    std::wstring line = commandLine(argc - first, argv + first);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &process)) {
        std::fprintf(
            stderr, "first_window: cannot start %ls (error %lu)\n", argv[first], GetLastError());
        return 1;
    }
    Search search;
    search.process = process.dwProcessId;
    while (!search.found) {
        EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            break;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (WaitForSingleObject(process.hProcess, PollInterval) == WAIT_OBJECT_0
            || waited > std::chrono::milliseconds(Timeout)) {
            std::fprintf(stderr, "first_window: %ls showed no window\n", argv[first]);
            TerminateProcess(process.hProcess, 1);
            return 1;
        }
    }
    const double elapsed
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
    wchar_t title[512] = {};
    GetWindowTextW(search.found, title, 512);
    std::printf("%.1f ms\n%ls\n", elapsed, title);
    std::fflush(stdout);
    if (WaitForSingleObject(process.hProcess, keep) == WAIT_TIMEOUT)
        TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
