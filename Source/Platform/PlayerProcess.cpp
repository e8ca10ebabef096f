#include "Platform/PlayerProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

PlayerProcess::~PlayerProcess()
{
    terminate();
}

bool PlayerProcess::start (const juce::File& program, const juce::StringArray& arguments)
{
    std::vector<std::string> args;
    args.push_back (program.getFullPathName().toStdString());
    for (auto& a : arguments)
        args.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The player's output is never read; /dev/null cannot fill up and stall it.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    // Our X connections, sockets and files stay ours.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // Default signal handling whatever this process blocks or ignores, and a
    // process group of its own, so job-control signals aimed at us pass it by.
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t child = -1;
    const auto result = ::posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    pid = result == 0 ? (int) child : -1;
    return pid > 0;
}

void PlayerProcess::terminate()
{
    if (pid <= 0)
        return;

    ::kill ((pid_t) pid, SIGKILL);
    int status = 0;
    while (::waitpid ((pid_t) pid, &status, 0) < 0 && errno == EINTR) {}
    pid = -1;
}

bool PlayerProcess::isRunning()
{
    if (pid <= 0)
        return false;

    siginfo_t info {};
    return ::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}
