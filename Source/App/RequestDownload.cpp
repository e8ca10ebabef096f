/*
 * Reads the kind as an integer, so text without a leading number becomes 0 and is dropped.
 */
#include "App/RequestDownload.h"
#include "App/MainWindowListener.h"
#include "App/MessageCodes.h"

void requestDownload (const juce::String& kindText, const juce::String& first, const juce::String& second)
{
    const int kind = kindText.getIntValue();
    if (kind == 1 || kind == 2)
        MainWindowListener::post (msgDownloadRequest, kind, first, second);
}
