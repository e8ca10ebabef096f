// The service's JSON replies: the user information and the list of plug-ins
// an effect needs (any text a server or a page could send).
#include "FuzzSupport.h"
#include "App/SafeJson.h"
#include "App/Utf8Text.h"
#include "Web/UserInfoReply.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = Utf8Text::fromBytes (data, size);

    const auto reply = UserInfoReply::parse (text);
    FUZZ_CHECK (reply.parsed || reply.code == -1);

    // Parsed values are written out again (the var's own recursion).
    const auto value = SafeJson::parse (text);
    if (! value.isVoid())
    {
        FUZZ_CHECK (SafeJson::isParseable (text));
        FUZZ_CHECK (juce::JSON::toString (value, true).isNotEmpty());
    }
    return 0;
}
