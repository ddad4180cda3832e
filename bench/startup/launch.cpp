/*
 * Starts the measured program and cleans up after it. TempFolder creates a private folder through
 * mkdtemp and deletes it with its contents on destruction. LaunchedProgram merges the current
 * environment with the command's entries and spawns the program in a new process group. Its stdin
 * reads /dev/null and its stdout and stderr are appended to one file. IsRunning peeks at the child
 * without reaping it, and the destructor ends the whole group in stages.
 */
#include "launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

extern char **environ;

TempFolder::TempFolder()
{
    // mkdtemp replaces the XXXXXX in place, so the buffer must be writable; on failure it returns
    // null and m_path stays empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "kx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) // mode 0700, as XDG_RUNTIME_DIR must be
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    // An empty path means creation failed and there is nothing to delete.
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

LaunchedProgram::LaunchedProgram(const LaunchCommand &command)
{
    std::map<std::string, std::string> variables;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // Keyed by the text before the first '=', so a command entry replaces the inherited one of
        // the same name. For example, HOME=/a from the environment and HOME=/b from the command
        // leave only HOME=/b.
        variables[text.substr(0, text.find('='))] = text;
    }
    for (const std::string &text : command.environment)
        variables[text.substr(0, text.find('='))] = text;

    std::vector<char *> argv;
    for (const std::string &argument : command.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (auto &[name, text] : variables)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group id of 0 makes the child the leader of a new group whose id equals its pid, which is
    // why -m_pid reaches the whole group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, command.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // stdout is opened first and then copied onto stderr, so both share one append-mode file.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawnp searches PATH for argv[0] and returns an error number rather than setting
    // errno, hence strerror(failure).
    const int failure = posix_spawnp(&m_pid, argv[0], &files, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        // With -1, IsStarted reports false and the destructor does nothing.
        m_pid = -1;
        m_error = "cannot start " + command.arguments.front() + ": " + std::strerror(failure);
    }
}

bool LaunchedProgram::IsRunning() const
{
    // Zeroed so si_pid stays 0 when WNOHANG finds no exited child.
    siginfo_t info{};
    // WNOWAIT leaves the process a zombie, which keeps its group id reserved
    // until the destructor has ended the whole group.
    return m_pid > 0 && waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
        && info.si_pid == 0;
}

LaunchedProgram::~LaunchedProgram()
{
    if (m_pid <= 0)
        return;
    // A negative pid sends the signal to every process in the group.
    kill(-m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-m_pid, SIGKILL); // whatever is left of the group
    // Reaps the zombie that IsRunning's WNOWAIT left behind.
    waitpid(m_pid, nullptr, 0);
    // Helpers of the group may still be exiting; let them go before the next
    // run so they do not take its processor time.
    const auto groupDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Signal 0 only tests whether any process of the group still exists.
    while (kill(-m_pid, 0) == 0 && std::chrono::steady_clock::now() < groupDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
