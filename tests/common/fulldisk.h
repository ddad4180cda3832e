#pragma once
// A real failing write without a small file system: a child process whose
// file-size limit is lowered gets EFBIG from write() once a file would grow
// past it (SIGXFSZ is ignored so the call fails instead of killing it), as
// it would on a full disk.

#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kxtest {

inline void LimitFileSize(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Runs `body` in a forked child under the limit; its result is the child's
// exit code (-1 when the child did not exit normally).
inline int RunWithFileSizeLimit(rlim_t bytes, const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        LimitFileSize(bytes);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace kxtest
