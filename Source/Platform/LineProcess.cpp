#include "Platform/LineProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

LineProcess::~LineProcess()
{
    stop (1000);
}

bool LineProcess::start (const juce::File& program, const juce::StringArray& arguments)
{
    if (pid > 0)
        return false;

    int pair[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // dup2 clears close-on-exec on the copies; every other descriptor of ours is close-on-exec.
    posix_spawn_file_actions_adddup2 (&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2 (&actions, pair[1], 1);

    std::vector<std::string> texts { program.getFullPathName().toStdString() };
    for (const auto& a : arguments)
        texts.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back (t.data());
    argv.push_back (nullptr);

    const int result = ::posix_spawn (&pid, texts[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pair[1]);

    if (result != 0)
    {
        ::close (pair[0]);
        pid = -1;
        return false;
    }

    channel = pair[0];
    ended = false;
    pending.clear();
    return true;
}

bool LineProcess::writeLine (const juce::String& line)
{
    const std::lock_guard<std::mutex> guard (writeLock);
    if (channel < 0)
        return false;

    const auto text = line.toStdString() + "\n";
    size_t written = 0;
    while (written < text.size())
    {
        const auto n = ::send (channel, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += (size_t) n;
    }
    return true;
}

bool LineProcess::readLine (juce::String& line)
{
    for (;;)
    {
        const auto newline = pending.find ('\n');
        if (newline != std::string::npos)
        {
            line = juce::String::fromUTF8 (pending.data(), (int) newline);
            pending.erase (0, newline + 1);
            return true;
        }

        const int fd = channel;
        if (fd < 0)
            return false;

        char buffer[8192];
        const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pending.append (buffer, (size_t) n);
    }
}

void LineProcess::sendSignal (int signalNumber)
{
    if (pid > 0 && ! ended)
        ::kill (pid, signalNumber);
}

bool LineProcess::hasEnded()
{
    if (pid <= 0 || ended)
        return true;

    int status = 0;
    if (::waitpid (pid, &status, WNOHANG) == pid)
        ended = true;
    return ended;
}

void LineProcess::shutdownChannel()
{
    const std::lock_guard<std::mutex> guard (writeLock);
    if (channel >= 0)
        ::shutdown (channel, SHUT_RDWR);   // wakes a blocked reader; the child sees its input end
}

void LineProcess::stop (int waitMs)
{
    shutdownChannel();

    if (pid > 0)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
        while (! hasEnded() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (10);

        if (! hasEnded())
        {
            ::kill (pid, SIGKILL);
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
        pid = -1;
        ended = true;
    }

    const std::lock_guard<std::mutex> guard (writeLock);
    if (channel >= 0)
    {
        ::close (channel);
        channel = -1;
    }
}
