// The reference service as the test environment runs it (scripts/test-env.sh):
// the built program, its first-start demo account and its key pair.

#include "ServiceStore.h"
#include "ServiceTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>

using namespace ServiceTest;

namespace
{
    std::string env (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? value : "";
    }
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
