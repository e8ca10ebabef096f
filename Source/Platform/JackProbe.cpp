#include "Platform/JackProbe.h"

#include <dlfcn.h>
#include <mutex>

namespace
{
    // The few libjack entry points used here, with the library's own C signatures.
    using ErrorFunction = void (*) (const char*);
    using SetErrorFunction = void (*) (ErrorFunction);
    using ClientOpen = void* (*) (const char* clientName, int options, int* status, ...);
    using ClientClose = int (*) (void* client);
    using GetSampleRate = unsigned int (*) (void* client);

    constexpr int jackNoStartServer = 0x01;

    void discardMessage (const char*) {}

    struct Library
    {
        void* handle = nullptr;
        ClientOpen clientOpen = nullptr;
        ClientClose clientClose = nullptr;
        GetSampleRate getSampleRate = nullptr;
    };

    const Library& library()
    {
        static Library lib;
        static std::once_flag once;
        std::call_once (once, []
        {
            lib.handle = dlopen ("libjack.so.0", RTLD_LAZY);
            if (lib.handle == nullptr)
                lib.handle = dlopen ("libjack.so", RTLD_LAZY);
            if (lib.handle == nullptr)
                return;

            // Before anything else asks the library: its messages go nowhere.
            for (auto* name : { "jack_set_error_function", "jack_set_info_function" })
                if (auto* set = reinterpret_cast<SetErrorFunction> (dlsym (lib.handle, name)))
                    set (discardMessage);

            lib.clientOpen = reinterpret_cast<ClientOpen> (dlsym (lib.handle, "jack_client_open"));
            lib.clientClose = reinterpret_cast<ClientClose> (dlsym (lib.handle, "jack_client_close"));
            lib.getSampleRate = reinterpret_cast<GetSampleRate> (dlsym (lib.handle, "jack_get_sample_rate"));
        });
        return lib;
    }

    /** What ask(client) says of a short-lived client of the running server; 0 without a server. */
    template <typename Ask>
    int withClient (Ask ask)
    {
        const auto& lib = library();
        if (lib.clientOpen == nullptr || lib.clientClose == nullptr)
            return 0;

        int status = 0;
        auto* client = lib.clientOpen ("zuvtone-probe", jackNoStartServer, &status);
        if (client == nullptr)
            return 0;

        const int answer = ask (client);
        lib.clientClose (client);
        return answer;
    }
}

namespace JackProbe
{
    bool silence()
    {
        return library().handle != nullptr;
    }

    bool isServerRunning()
    {
        return withClient ([] (void*) { return 1; }) != 0;
    }

    int serverSampleRate()
    {
        const auto& lib = library();
        if (lib.getSampleRate == nullptr)
            return 0;
        return withClient ([&lib] (void* client) { return (int) lib.getSampleRate (client); });
    }
}
