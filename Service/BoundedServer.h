#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

/** The service's HTTP server: cpp-httplib's, with the connection handling
    bounded so that slow or silent clients cannot hold it up.

    - Every accepted connection runs with TCP_NODELAY: a reply's head and body
      leave as separate writes, and with Nagle's algorithm the body waited for
      the client's delayed acknowledgement (about 40 ms per kept-alive request).
    - A kept-alive connection waits at most `idle` for its next request, and a
      request's head and body must arrive within `request` of its first byte, in
      total: a client that trickles bytes is cut off, not only one that stops.
    - The worker pool is large enough that a handful of such clients leave
      room for everyone else while they are waited for.
    - A POST without Content-Length or chunked coding has an empty body (as
      HTTP says); the library would wait for the connection to end instead. */
class BoundedServer : public httplib::Server
{
public:
    struct Limits
    {
        std::chrono::milliseconds idle { 5000 };
        std::chrono::milliseconds request { 5000 };
        std::size_t requestsPerConnection = 100;
        std::size_t workers = 64;
    };

    BoundedServer();
    explicit BoundedServer (Limits limits);

    const Limits& getLimits() const noexcept { return limits; }

private:
    bool process_and_close_socket (socket_t sock) override;

    Limits limits;
};
