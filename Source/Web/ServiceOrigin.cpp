/*
 * Splits http and https addresses into scheme, host, port and path, and decides from those parts
 * whether one address lies under another. isServicePage tries the bases through isUnder, which
 * parses both addresses and answers false when either fails to parse. No state is kept between
 * calls.
 */
#include "Web/ServiceOrigin.h"

#include <algorithm>
#include <cctype>

namespace ServiceOrigin
{
    namespace
    {
        std::string lowered (std::string text)
        {
            // The lambda takes unsigned char because std::tolower is undefined for the negative
            // values a signed char can hold.
            std::transform (text.begin(), text.end(), text.begin(),
                            [] (unsigned char c) { return (char) std::tolower (c); });
            return text;
        }
    }

    // The result is filled in step by step, so after a false return it may hold parts of the
    // refused address.
    bool parse (const std::string& url, Address& result)
    {
        const auto schemeEnd = url.find ("://");
        if (schemeEnd == std::string::npos)
            return false;

        result.scheme = lowered (url.substr (0, schemeEnd));
        int defaultPort = 0;
        if (result.scheme == "http")        defaultPort = 80;
        else if (result.scheme == "https")  defaultPort = 443;
        else                                return false;

        const auto authorityStart = schemeEnd + 3;
        const auto authorityEnd = url.find_first_of ("/?#", authorityStart);
        const auto authority = url.substr (authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                              : authorityEnd - authorityStart);
        if (authority.empty() || authority.find_first_of ("@\\ ") != std::string::npos)
            return false;

        std::string portText;
        if (authority.front() == '[')
        {
            // A bracketed IPv6 host contains colons itself, so the port is looked for only after
            // the bracket: "[::1]:8080" gives host "[::1]" and port 8080.
            const auto close = authority.find (']');
            if (close == std::string::npos)
                return false;
            result.host = lowered (authority.substr (0, close + 1));
            const auto rest = authority.substr (close + 1);
            if (! rest.empty())
            {
                if (rest.front() != ':')
                    return false;
                portText = rest.substr (1);
            }
        }
        else
        {
            const auto colon = authority.find (':');
            result.host = lowered (authority.substr (0, colon));
            if (colon != std::string::npos)
                portText = authority.substr (colon + 1);
        }

        if (result.host.empty() || result.host == "[]")
            return false;

        result.port = defaultPort;
        if (! portText.empty())
        {
            // At most five digits reach std::stoi, so it can neither throw nor overflow; 99999
            // passes here and fails the range check below.
            if (portText.size() > 5 || ! std::all_of (portText.begin(), portText.end(),
                                                      [] (unsigned char c) { return std::isdigit (c) != 0; }))
                return false;
            result.port = std::stoi (portText);
            if (result.port <= 0 || result.port > 65535)
                return false;
        }

        result.path = "/";
        // When '?' or '#' ends the authority, the path stays "/", even if the query contains
        // slashes.
        if (authorityEnd != std::string::npos && url[authorityEnd] == '/')
        {
            const auto pathEnd = url.find_first_of ("?#", authorityEnd);
            result.path = url.substr (authorityEnd, pathEnd == std::string::npos ? std::string::npos
                                                                                 : pathEnd - authorityEnd);
        }
        return true;
    }

    bool isUnder (const std::string& url, const std::string& base)
    {
        Address page, prefix;
        if (! parse (url, page) || ! parse (base, prefix))
            return false;

        if (page.scheme != prefix.scheme || page.host != prefix.host || page.port != prefix.port)
            return false;

        // Dropping a final slash makes the bases "/news/" and "/news" equivalent.
        auto basePath = prefix.path;
        if (basePath.size() > 1 && basePath.back() == '/')
            basePath.pop_back();
        if (basePath == "/")
            return true;

        // With base "/news" (5 characters), "/news/a" has '/' at index 5 and matches, while
        // "/newsletter" has 'l' there. The size test comes first to keep that index in range.
        return page.path == basePath
            || (page.path.size() > basePath.size()
                && page.path.compare (0, basePath.size(), basePath) == 0
                && page.path[basePath.size()] == '/');
    }

    bool isServicePage (const std::string& url, const std::vector<std::string>& bases)
    {
        return std::any_of (bases.begin(), bases.end(),
                            [&url] (const std::string& base) { return ! base.empty() && isUnder (url, base); });
    }
}
