/*
 * Turns the reply body into plain fields; a body that is not a JSON object leaves parsed false and
 * the defaults in place.
 */
#include "Web/UserInfoReply.h"
#include "App/SafeJson.h"

UserInfoReply UserInfoReply::parse (const juce::String& body)
{
    UserInfoReply reply;
    const auto json = SafeJson::parse (body);
    if (! json.isObject())
        return reply;

    reply.parsed = true;
    reply.hasNotice = json["notice"].toString() == "notice";
    reply.message = json["message"].toString();
    reply.code = SafeJson::toInt (json["code"], -1);
    reply.nickname = json["nickname"].toString();
    reply.vipNumber = SafeJson::toInt (json["vipNumber"], 0);
    reply.pictureAddress = json["avatar"].toString();

    const auto kind = json["vipKind"].toString();
    // vip covers all three kinds: "3" sets vip and vipSecondKind, and "0" sets none.
    reply.vip = kind == "1" || kind == "2" || kind == "3";
    reply.vipVariant = kind == "2";
    reply.vipSecondKind = kind == "3";
    return reply;
}
