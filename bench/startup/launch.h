#pragma once

// Starting the measured program: a fresh set of per-user folders for each run
// (so every run is a first start with no settings) and a child in a process
// group of its own (so helpers it starts are ended with it).

#include <string>
#include <sys/types.h>
#include <vector>

// A private temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    bool IsValid() const { return !m_path.empty(); }
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
};

struct LaunchCommand
{
    std::vector<std::string> arguments;   // arguments[0] is the program
    std::vector<std::string> environment; // "NAME=value" entries added or replaced
    std::string outputFile = "/dev/null"; // the program's stdout and stderr are appended here
};

class LaunchedProgram
{
public:
    // Starts the command; Error() says why when it could not.
    explicit LaunchedProgram(const LaunchCommand &command);
    // Ends the program and every process of its group.
    ~LaunchedProgram();
    LaunchedProgram(const LaunchedProgram &) = delete;
    LaunchedProgram &operator=(const LaunchedProgram &) = delete;

    bool IsStarted() const { return m_pid > 0; }
    const std::string &Error() const { return m_error; }
    bool IsRunning() const;
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_error;
};
