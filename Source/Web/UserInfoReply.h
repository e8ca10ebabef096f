#pragma once

#include <juce_core/juce_core.h>

/** The service's answer to the user-information request (POST to the account
    address + "/user-info", form parameter "id"), as the account view uses it.
    JSON fields: "code" (0 = known account), "nickname", "vipNumber", "vipKind"
    ("1" VIP, "2" yearly VIP with its number, "3" SVIP, anything else none),
    "avatar" (picture address), and a notice: "notice" equal to "notice" with
    the text in "message". */
struct UserInfoReply
{
    static constexpr const char* path = "/user-info";

    bool parsed = false;
    bool hasNotice = false;
    juce::String message;
    int code = -1;
    juce::String nickname;
    int vipNumber = 0;
    bool vip = false, vipVariant = false, vipSecondKind = false;
    juce::String pictureAddress;

    static UserInfoReply parse (const juce::String& body);
};
