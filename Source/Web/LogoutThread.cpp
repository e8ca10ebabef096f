#include "Web/LogoutThread.h"
#include "App/ServiceConfig.h"
#include "Web/BrowserHost.h"

#include <memory>

void LogoutThread::run()
{
    const auto [name, value] = sessionCookieForRequests();

    bool reached = false;
    {
        juce::WebInputStream stream (juce::URL (serviceAddress() + "/logout"), true);
        stream.withExtraHeaders ("Cookie:" + name + "=" + value).withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (5);
        if (cancel.attach (&stream) && stream.connect (nullptr))
        {
            stream.readEntireStreamAsString();   // the reply itself does not matter
            reached = stream.getStatusCode() == 200;
        }
        cancel.attach (nullptr);
    }

    // The token goes here whether or not the service heard of it: without it
    // nobody can use the session, which then ends with its lifetime.
    auto deleted = std::make_shared<juce::WaitableEvent>();   // may be signalled after we stopped waiting
    deleteSessionCookie ([deleted] { deleted->signal(); });
    deleted->wait (threadShouldExit() ? 2000 : timeoutMs);   // quitting: the helper answers at once or not at all

    if (onDone)
        juce::MessageManager::callAsync ([done = onDone, reached] { done (reached); });
}
