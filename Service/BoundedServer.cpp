/*
 * Carries an HTTP connection from accept to close under time limits. The constructor sets the
 * worker pool and a pre-routing hook; process_and_close_socket then takes each accepted socket,
 * waits for a request, gives it a deadline and lets the library's process_request read and answer
 * it through a DeadlineStream. That stream lives as long as the connection, so bytes received past
 * the end of one request stay buffered for the next. startRequest has to precede the reads of each
 * request.
 */
#include "BoundedServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

namespace
{
    using Clock = std::chrono::steady_clock;

    // How often a wait looks whether the server is stopping.
    constexpr int stopCheckMs = 100;

    /** Waits until the socket is ready for the events or the deadline passes;
        gives up early when `stopping` says so. */
    bool waitFor (int fd, short events, Clock::time_point deadline, const std::function<bool()>& stopping)
    {
        for (;;)
        {
            // Worked out anew each round, so interrupted and sliced polls still add up to the one
            // deadline. The cast truncates: less than a whole millisecond left counts as passed.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
            if (left <= 0 || (stopping && stopping()))
                return false;
            pollfd p { fd, events, 0 };
            // With 5000 ms left this sleeps at most 100 ms, with 40 left at most 40: a stop is
            // noticed soon and the deadline is not overslept.
            const int ready = ::poll (&p, 1, (int) std::min<long long> (left, stopCheckMs));
            // Hang-ups and socket errors end the wait too; the recv or send that follows reports
            // them.
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    /** A socket stream whose reads share one deadline per request. */
    class DeadlineStream : public httplib::Stream
    {
    public:
        DeadlineStream (int s, std::chrono::milliseconds writeLimit) : fd (s), writeTimeout (writeLimit) {}

        void startRequest (Clock::time_point deadline) { readDeadline = deadline; timedOut = false; }
        bool hasBuffered() const noexcept { return bufferStart < bufferEnd; }

        // Bytes already buffered count as readable even past the deadline. No stop check is
        // passed, so a request under way is ended by its deadline, not by the server stopping.
        bool is_readable() const override
        {
            if (hasBuffered() || waitFor (fd, POLLIN, readDeadline, {}))
                return true;
            timedOut = true;
            return false;
        }

        /** Whether a read of this request ran into its deadline. */
        bool ranOutOfTime() const noexcept { return timedOut; }
        bool is_writable() const override { return waitFor (fd, POLLOUT, Clock::now() + writeTimeout, {}); }

        ssize_t read (char* ptr, size_t size) override
        {
            // One recv can serve many small reads: after 1000 bytes arrive, a read of 1 moves
            // bufferStart to 1 and the other 999 come without a system call.
            if (! hasBuffered())
            {
                if (! is_readable())
                    return -1;
                ssize_t n;
                do n = ::recv (fd, buffer.data(), buffer.size(), 0);
                while (n < 0 && errno == EINTR);
                // 0 means the peer closed, a negative value an error; both go to the caller and
                // the buffer stays empty.
                if (n <= 0)
                    return n;
                bufferStart = 0;
                bufferEnd = (size_t) n;
            }
            const auto count = std::min (size, bufferEnd - bufferStart);
            std::copy (buffer.data() + bufferStart, buffer.data() + bufferStart + count, ptr);
            bufferStart += count;
            return (ssize_t) count;
        }

        ssize_t write (const char* ptr, size_t size) override
        {
            if (! is_writable())
                return -1;
            ssize_t n;
            // MSG_NOSIGNAL makes a vanished client an EPIPE error instead of a SIGPIPE. The send
            // may take fewer bytes than asked; the returned count says how many.
            do n = ::send (fd, ptr, size, MSG_NOSIGNAL);
            while (n < 0 && errno == EINTR);
            return n;
        }

        void get_remote_ip_and_port (std::string& ip, int& port) const override { address (::getpeername, ip, port); }
        void get_local_ip_and_port (std::string& ip, int& port) const override  { address (::getsockname, ip, port); }
        socket_t socket() const override { return fd; }

    private:
        void address (int (*which) (int, sockaddr*, socklen_t*), std::string& ip, int& port) const
        {
            sockaddr_storage storage {};
            socklen_t length = sizeof storage;
            ip.clear();
            port = 0;
            if (which (fd, (sockaddr*) &storage, &length) != 0)
                return;
            char text[INET6_ADDRSTRLEN] = {};
            if (storage.ss_family == AF_INET)
            {
                const auto* a = (const sockaddr_in*) &storage;
                ::inet_ntop (AF_INET, &a->sin_addr, text, sizeof text);
                port = ntohs (a->sin_port);
            }
            else if (storage.ss_family == AF_INET6)
            {
                const auto* a = (const sockaddr_in6*) &storage;
                ::inet_ntop (AF_INET6, &a->sin6_addr, text, sizeof text);
                port = ntohs (a->sin6_port);
            }
            ip = text;
        }

        int fd;
        std::chrono::milliseconds writeTimeout;
        // Already passed at construction, so a socket read before startRequest fails at once.
        Clock::time_point readDeadline = Clock::now();
        mutable bool timedOut = false;
        std::array<char, 4096> buffer {};
        size_t bufferStart = 0, bufferEnd = 0;
    };
}

BoundedServer::BoundedServer() : BoundedServer (Limits {}) {}

BoundedServer::BoundedServer (Limits l) : limits (l)
{
    const auto workers = limits.workers;
    new_task_queue = [workers] { return new httplib::ThreadPool (workers); };
    set_tcp_nodelay (true);
    set_keep_alive_max_count (limits.requestsPerConnection);

    set_pre_routing_handler ([] (const httplib::Request& request, httplib::Response&)
    {
        if ((request.method == "POST" || request.method == "PUT" || request.method == "PATCH" || request.method == "DELETE")
            && ! request.has_header ("Content-Length") && ! request.has_header ("Transfer-Encoding"))
        {
            // The routing that follows reads the body by this header; the request
            // object is the server's own (the handler only gets a const view of it).
            const_cast<httplib::Request&> (request).set_header ("Content-Length", "0");
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

bool BoundedServer::process_and_close_socket (socket_t sock)
{
    const int on = 1;
    ::setsockopt (sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    DeadlineStream stream (sock, std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::seconds (write_timeout_sec_)
                                                                              + std::chrono::microseconds (write_timeout_usec_)));

    bool ok = false;
    // At left == 1 the library is told to close after the reply, so with a limit of 100 the
    // hundredth request is the last.
    for (auto left = limits.requestsPerConnection; left > 0 && ! stopping(); --left)
    {
        // Idle: wait for the next request's first byte.
        if (! stream.hasBuffered() && ! waitFor (sock, POLLIN, Clock::now() + limits.idle, stopping))
            break;

        // The clock starts once the first byte is there, so idle time is not charged to the
        // request.
        stream.startRequest (Clock::now() + limits.request);
        bool closed = false;
        ok = process_request (stream, left == 1, closed, nullptr);
        // The library answers a request cut off by its deadline with 400 and
        // would keep the connection for the next one: this client is done.
        if (! ok || closed || stream.ranOutOfTime())
            break;
    }

    ::shutdown (sock, SHUT_RDWR);
    ::close (sock);
    return ok;
}
