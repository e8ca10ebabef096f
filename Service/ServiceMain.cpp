// zuv-service: Zuvtone's reference web service (sign-in, account, news, store
// and the content the program downloads). Listens on loopback unless told
// otherwise. Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.

#include "AccountDatabase.h"
#include "BoundedServer.h"
#include "ServiceKeys.h"
#include "ServiceStore.h"
#include "WebService.h"

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
    constexpr const char* usage =
        "usage: zuv-service [--address A] [--port P] [--data DIR] [--store DIR] [--demo-user NAME]\n"
        "       zuv-service [--data DIR] --new-password NAME\n"
        "  --address A   address to listen on (default 127.0.0.1)\n"
        "  --port P      port (default 8421; 0 picks a free one)\n"
        "  --data DIR    data folder: accounts, key pair, service-url (default ~/.local/share/zuv-service)\n"
        "  --store DIR   store folder with catalog.json (default: 'store' beside the executable)\n"
        "  --demo-user NAME   name of the demo account made on the first start (default demo)\n"
        "  --new-password NAME  give the account a new random password, print it and exit\n"
        "Environment: ZUV_SERVICE_DEMO_PASSWORD sets the demo account's password on the first start\n"
        "(otherwise a random one is made and printed once).\n";

    // Empty data and store stand for the defaults main fills in; a non-empty newPasswordFor makes
    // main reset a password instead of serving.
    struct Options
    {
        std::string address = "127.0.0.1";
        int port = 8421;
        std::string data, store, demoUser = "demo", newPasswordFor;
    };

    std::string executableFolder()
    {
        char path[PATH_MAX] = {};
        // readlink adds no terminator, hence the explicit length. "/opt/zuv/zuv-service" gives
        // "/opt/zuv"; when the link cannot be read the result is ".", the working folder.
        const auto length = ::readlink ("/proc/self/exe", path, sizeof path - 1);
        std::string exe = length > 0 ? std::string (path, (std::size_t) length) : std::string (".");
        const auto slash = exe.rfind ('/');
        return slash == std::string::npos ? "." : exe.substr (0, slash);
    }

    std::string defaultDataFolder()
    {
        if (const char* xdg = std::getenv ("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
            return std::string (xdg) + "/zuv-service";
        const char* home = std::getenv ("HOME");
        return std::string (home != nullptr ? home : ".") + "/.local/share/zuv-service";
    }

    bool makeFolders (const std::string& path)
    {
        // Makes the parents first: for "/a/b" it makes "/a" at i = 2 and "/a/b" at i = 4. Starting
        // at 1 skips the empty prefix before a leading slash. Folders that exist keep their
        // permissions.
        for (std::size_t i = 1; i <= path.size(); ++i)
            if (i == path.size() || path[i] == '/')
                if (::mkdir (path.substr (0, i).c_str(), 0700) != 0 && errno != EEXIST)
                    return false;
        return true;
    }

    /** 16 random characters from an alphabet without look-alikes. */
    std::string randomPassword()
    {
        static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
        std::string password;
        // sizeof counts the terminating zero, so 1 comes off to keep it out of the password.
        // randombytes_uniform picks without modulo bias.
        for (int i = 0; i < 16; ++i)
            password += alphabet[randombytes_uniform (sizeof alphabet - 1)];
        return password;
    }

    /** Writes the listening address to <data>/service-url (through a rename, so readers never see half of it). */
    void writeServiceUrl (const std::string& data, const std::string& url)
    {
        const auto target = data + "/service-url";
        const auto temporary = target + ".tmp";
        if (FILE* f = std::fopen (temporary.c_str(), "w"))
        {
            const bool ok = std::fputs ((url + "\n").c_str(), f) >= 0;
            // fclose comes first in the test so that the file is closed even after a failed fputs,
            // and because buffered data may meet its write error only there. On failure an
            // existing service-url stays as it was and the service runs on.
            if (std::fclose (f) == 0 && ok)
                std::rename (temporary.c_str(), target.c_str());
        }
    }

    // Options may come in any order, and a repeated one takes its last value. An option without
    // its value is refused like an unknown word; main then prints the usage and exits with 2.
    bool parse (int argc, char* argv[], Options& options)
    {
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            const bool hasValue = i + 1 < argc;
            if (arg == "--address" && hasValue)            options.address = argv[++i];
            else if (arg == "--port" && hasValue)
            {
                char* end = nullptr;
                const long port = std::strtol (argv[++i], &end, 10);
                // "80a" stops at the a and is refused, as is 70000; a number too long for a long
                // saturates and fails the range check too.
                if (*end != '\0' || port < 0 || port > 65535)
                    return false;
                options.port = (int) port;
            }
            else if (arg == "--data" && hasValue)          options.data = argv[++i];
            else if (arg == "--store" && hasValue)         options.store = argv[++i];
            else if (arg == "--demo-user" && hasValue)     options.demoUser = argv[++i];
            else if (arg == "--new-password" && hasValue)  options.newPasswordFor = argv[++i];
            else
                return false;
        }
        return true;
    }
}

int main (int argc, char* argv[])
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::cerr << usage;
        return 2;
    }
    if (options.data.empty())
        options.data = defaultDataFolder();
    if (options.store.empty())
        options.store = executableFolder() + "/store";

    // Accounts, keys and the address file are for this user only.
    ::umask (0077);

    // Has to precede the hashing, random and key functions used below. It returns 1 when the
    // library was already initialised, so only negative values are failures.
    if (sodium_init() < 0)
    {
        std::cerr << "zuv-service: libsodium cannot start\n";
        return 1;
    }

    // The server's threads inherit this mask; one thread below waits for the signals.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGINT);
    sigaddset (&stopSignals, SIGTERM);
    // Unblocked, either signal would end the process by its default action, and the clean-up after
    // the accept loop would not run.
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

    try
    {
        if (! makeFolders (options.data))
            throw std::runtime_error ("cannot create the data folder " + options.data);

        AccountDatabase accounts (options.data + "/accounts.db");

        // Handled before the keys and the store are loaded, so a reset works without a store
        // folder and makes no key pair.
        if (! options.newPasswordFor.empty())
        {
            const auto password = randomPassword();
            if (! accounts.setPassword (options.newPasswordFor, password))
                throw std::runtime_error ("no account named " + options.newPasswordFor);
            std::cout << "New password for " << options.newPasswordFor << ": " << password << std::endl;
            return 0;
        }

        ServiceKeys keys (options.data);
        ServiceStore store (options.store);

        // The keys and the store are loaded by now, so a broken catalog stops the start before an
        // account is made whose random password is shown only once.
        if (accounts.isEmpty())
        {
            const char* chosen = std::getenv ("ZUV_SERVICE_DEMO_PASSWORD");
            const bool isChosen = chosen != nullptr && *chosen != '\0';
            const auto password = isChosen ? std::string (chosen) : randomPassword();
            if (! accounts.createAccount (options.demoUser, password, "演示用户"))
                throw std::runtime_error ("cannot create the demo account");
            if (isChosen)
                std::cout << "Demo account: " << options.demoUser << " (password from ZUV_SERVICE_DEMO_PASSWORD)" << std::endl;
            else
                std::cout << "Demo account: " << options.demoUser << "  password: " << password
                          << "  (shown only now; zuv-service --new-password " << options.demoUser << " makes a new one)" << std::endl;
        }

        BoundedServer server;
        // The routes attached here call into service from worker threads, so it has to stay in
        // scope until listen_after_bind has returned.
        WebService service (accounts, store, keys);
        service.attach (server);

        int port = options.port;
        // Both ways of binding end in port: the number in use, or a value below 1 for failure. The
        // error message names the requested port instead.
        if (port == 0)
            port = server.bind_to_any_port (options.address);
        else if (! server.bind_to_port (options.address, port))
            port = -1;
        if (port <= 0)
            throw std::runtime_error ("cannot listen on " + options.address + ":" + std::to_string (options.port));

        const bool isV6 = options.address.find (':') != std::string::npos;
        const auto url = "http://" + (isV6 ? "[" + options.address + "]" : options.address) + ":" + std::to_string (port);
        // Written only after binding, because with port 0 the number is not known earlier.
        writeServiceUrl (options.data, url);
        std::cout << "Public key: " << keys.publicKeyHex() << " (" << options.data << "/service-key.pub)" << std::endl;
        std::cout << "Listening on " << url << std::endl;

        // Without this flag, a stopper woken after the accept loop ended would wait forever for
        // is_running to turn true.
        std::atomic<bool> listenEnded { false };
        std::thread stopper ([&server, &stopSignals, &listenEnded]
        {
            int signal = 0;
            sigwait (&stopSignals, &signal);
            // stop() does nothing before the accept loop runs, and a signal can come that early
            // (right after "Listening on"); this server version has no ready event, so look briefly.
            while (! server.is_running() && ! listenEnded)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            server.stop();
        });

        server.listen_after_bind();
        listenEnded = true;
        // The loop also ends on a socket error; then the stopper still waits for a signal.
        pthread_kill (stopper.native_handle(), SIGTERM);
        // The stopper refers to locals of this block, so it must end before they go. If a signal
        // from outside had already woken it, the extra SIGTERM stays blocked in that thread and
        // has no effect.
        stopper.join();
        std::remove ((options.data + "/service-url").c_str());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "zuv-service: " << e.what() << std::endl;
        return 1;
    }
}
