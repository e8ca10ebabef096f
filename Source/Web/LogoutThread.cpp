#include "Web/LogoutThread.h"
#include "App/ServiceConfig.h"
#include "Web/BrowserHost.h"

namespace
{
    /** The session cookie to send: the copy taken at the last sign-in, else (a
        sign-in remembered from an earlier run) the browser's own cookie. */
    std::pair<juce::String, juce::String> sessionCookie()
    {
        if (sessionCookieName().isNotEmpty())
            return { sessionCookieName(), sessionCookieValue() };

        auto* host = BrowserHost::getInstance();
        if (host == nullptr)
            return {};

        struct Result { juce::WaitableEvent done; std::pair<juce::String, juce::String> cookie; };
        auto result = std::make_shared<Result>();
        host->requestCookies (serviceAddress(), [result] (const juce::var& cookies) {
            if (auto* list = cookies.getArray())
                for (const auto& c : *list)
                    if (c["name"].toString() == "beegosessionID")
                        result->cookie = { c["name"].toString(), c["value"].toString() };
            result->done.signal();
        });
        result->done.wait (3000);
        return result->cookie;
    }
}

void LogoutThread::run()
{
    const auto [name, value] = sessionCookie();

    int status = 0;
    auto stream = juce::URL (serviceAddress() + "/logout")
                      .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                              .withExtraHeaders ("Cookie:" + name + "=" + value)
                                              .withNumRedirectsToFollow (5)
                                              .withStatusCode (&status));
    if (stream == nullptr)
        return;

    stream->readEntireStreamAsString();   // the reply itself does not matter
    deleteSessionCookie();
}
