#include "Web/LogoutThread.h"
#include "App/ServiceConfig.h"
#include "Web/BrowserHost.h"

void LogoutThread::run()
{
    const auto [name, value] = sessionCookieForRequests();

    int status = 0;
    auto stream = juce::URL (serviceAddress() + "/logout")
                      .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                              .withExtraHeaders ("Cookie:" + name + "=" + value)
                                              .withConnectionTimeoutMs (timeoutMs)
                                              .withNumRedirectsToFollow (5)
                                              .withStatusCode (&status));
    if (stream != nullptr)
        stream->readEntireStreamAsString();   // the reply itself does not matter
    const bool reached = stream != nullptr && status == 200;

    // The token goes here whether or not the service heard of it: without it
    // nobody can use the session, which then ends with its lifetime.
    juce::WaitableEvent deleted;
    deleteSessionCookie ([&deleted] { deleted.signal(); });
    deleted.wait (timeoutMs);

    if (onDone)
        juce::MessageManager::callAsync ([done = onDone, reached] { done (reached); });
}
