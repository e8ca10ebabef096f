/*
 * Posts the sign-out request with the session cookie on its own thread, then has the browser's
 * cookie deleted once a reply stream was opened.
 */
#include "Web/LogoutThread.h"
#include "App/ServiceConfig.h"
#include "Web/BrowserHost.h"

void LogoutThread::run()
{
    // Taken before the deletion below, because the request must still carry the cookie.
    const auto [name, value] = sessionCookieForRequests();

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
