#pragma once

#include <string>
#include <vector>

/** Whether a page address lies under one of the service's base addresses.

    Only pages of the service may use the page bridge (sign-in, downloads), so
    the test compares parsed addresses, never bare text prefixes: scheme, host
    and port must be equal, and the page's path must be the base path or lie
    below it ("/news" covers "/news" and "/news/a", not "/newsletter").
    "http://127.0.0.1:8080.evil/" is therefore not under "http://127.0.0.1:8080".
    Addresses with user information ("http://a@b/") are never trusted.

    Plain C++: the program and the browser helper both use it. Any thread. */
namespace ServiceOrigin
{
    struct Address
    {
        std::string scheme, host;   // lower case
        int port = 0;               // the scheme's default port when none is given
        std::string path;           // at least "/"; without query or fragment
    };

    /** Parses an http or https address; false for anything else. */
    bool parse (const std::string& url, Address& result);

    bool isUnder (const std::string& url, const std::string& base);

    /** True when the address is under any of the bases (empty bases are skipped). */
    bool isServicePage (const std::string& url, const std::vector<std::string>& bases);
}
