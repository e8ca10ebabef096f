// The reference service as the test environment runs it (scripts/test-env.sh):
// the built program, its first-start demo account and its key pair.

#include "ServiceStore.h"
#include "ServiceTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ServiceTest;

namespace
{
    std::string env (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? value : "";
    }

    /** The built service started on a free loopback port; its standard output is collected. */
    class ServiceProcess
    {
    public:
        explicit ServiceProcess (const std::string& dataFolder)
        {
            int out[2];
            if (::pipe (out) != 0)
                return;
            pid = ::fork();
            if (pid == 0)
            {
                ::dup2 (out[1], 1);
                ::close (out[0]);
                ::unsetenv ("ZUV_SERVICE_DEMO_PASSWORD");
                ::execl (ZUV_SERVICE_PROGRAM, ZUV_SERVICE_PROGRAM, "--port", "0", "--data", dataFolder.c_str(), (char*) nullptr);
                ::_exit (127);
            }
            ::close (out[1]);
            output = ::fdopen (out[0], "r");
        }

        ~ServiceProcess()
        {
            stop();
            if (output != nullptr)
                std::fclose (output);
        }

        /** Reads lines until the "Listening on" line; everything read so far. */
        std::string readUntilListening()
        {
            std::string text;
            char line[512];
            while (output != nullptr && std::fgets (line, sizeof line, output) != nullptr)
            {
                text += line;
                if (std::string (line).rfind ("Listening on ", 0) == 0)
                    break;
            }
            return text;
        }

        /** SIGTERM, then the exit status. */
        int stop()
        {
            if (pid <= 0)
                return -1;
            ::kill (pid, SIGTERM);
            int status = 0;
            // Up to ten seconds for a clean exit; a service that hangs is killed and fails the test.
            for (int i = 0; i < 1000 && ::waitpid (pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            if (::waitpid (pid, &status, WNOHANG) == 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                status = -1;
            }
            pid = -1;
            return status != -1 && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

    private:
        pid_t pid = -1;
        FILE* output = nullptr;
    };
}

TEST (ServiceWeb, DemoAccountSignsInAndPluginArchivesVerifyWithThePublishedKey)
{
    if (env ("ZUV_SERVICE_URL").empty())
        GTEST_SKIP() << "run inside scripts/test-env.sh";

    httplib::Client client (env ("ZUV_SERVICE_URL"));
    EXPECT_EQ (client.Post ("/win-login", httplib::Params { { "name", env ("ZUV_SERVICE_USER") }, { "password", "x" } })->status, 401);

    auto login = client.Post ("/win-login", httplib::Params { { "name", env ("ZUV_SERVICE_USER") },
                                                              { "password", env ("ZUV_SERVICE_PASSWORD") } });
    ASSERT_TRUE (login);
    ASSERT_EQ (login->status, 200);
    const auto setCookie = login->get_header_value ("Set-Cookie");
    EXPECT_NE (setCookie.find ("HttpOnly"), std::string::npos);

    httplib::Headers session { { "Cookie", setCookie.substr (0, setCookie.find (';')) } };
    auto plugin = client.Post ("/get-dll-content", session, httplib::Params { { "soundName", base64 ("ZuvTestPlugin") } });
    ASSERT_TRUE (plugin);
    ASSERT_EQ (plugin->status, 200);
    EXPECT_TRUE (verifies (plugin->get_header_value ("X-Zuv-Signature"), plugin->body, env ("ZUV_SERVICE_PUBKEY")));

    // The data folder holds neither the demo password nor the secret key in a public file.
    std::string stored;
    for (const auto& entry : std::filesystem::directory_iterator (env ("ZUV_SERVICE_DATA")))
        if (const auto data = readWholeFile (entry.path().string()))
            stored.append (data->begin(), data->end());
    EXPECT_EQ (stored.find (env ("ZUV_SERVICE_PASSWORD")), std::string::npos);
    const auto secret = std::filesystem::status (env ("ZUV_SERVICE_DATA") + "/service-key.secret").permissions();
    EXPECT_EQ (secret & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
}

TEST (ServiceWeb, FirstStartPrintsTheDemoPasswordOnceAndStoresOnlyItsHash)
{
    char pattern[] = "/tmp/zuv-service-first.XXXXXX";
    ASSERT_NE (::mkdtemp (pattern), nullptr);
    const std::string data = pattern;

    std::string password, url;
    {
        ServiceProcess service (data);
        const auto printed = service.readUntilListening();
        std::smatch match;
        ASSERT_TRUE (std::regex_search (printed, match, std::regex ("Demo account: demo  password: (\\S+)"))) << printed;
        password = match[1];
        ASSERT_TRUE (std::regex_search (printed, match, std::regex ("Listening on (http://127\\.0\\.0\\.1:[0-9]+)")));
        url = match[1];
        EXPECT_EQ (readWholeFile (data + "/service-url").value_or (std::vector<std::uint8_t>()).size(), url.size() + 1);

        httplib::Client client (url);
        auto login = client.Post ("/win-login", httplib::Params { { "name", "demo" }, { "password", password } });
        ASSERT_TRUE (login);
        EXPECT_EQ (login->status, 200);
        EXPECT_EQ (service.stop(), 0);
    }
    EXPECT_FALSE (std::filesystem::exists (data + "/service-url"));   // gone once it stopped

    std::string stored;
    for (const auto& entry : std::filesystem::directory_iterator (data))
        if (const auto bytes = readWholeFile (entry.path().string()))
            stored.append (bytes->begin(), bytes->end());
    EXPECT_EQ (stored.find (password), std::string::npos);

    // The second start keeps the account and the key, and prints no password.
    const auto key = readWholeFile (data + "/service-key.pub");
    {
        ServiceProcess service (data);
        const auto printed = service.readUntilListening();
        EXPECT_EQ (printed.find ("password"), std::string::npos) << printed;
        EXPECT_EQ (readWholeFile (data + "/service-key.pub"), key);
        // Stopped right after it said it listens (the signal may come before its accept loop runs).
        EXPECT_EQ (service.stop(), 0);
    }
    std::filesystem::remove_all (data);
}
