#include "App/ProfileText.h"
#include "App/Translation.h"
#include "App/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <string>

namespace
{
    juce::String fromUtf16 (const unsigned char* bytes, size_t numBytes, bool bigEndian)
    {
        auto unit = [&] (size_t i) -> juce::uint32 {
            return bigEndian ? (juce::uint32) (bytes[i] << 8 | bytes[i + 1]) : (juce::uint32) (bytes[i + 1] << 8 | bytes[i]);
        };

        // Collected as code points first: appending to a juce::String one
        // character at a time copies it each time.
        std::u32string text;
        text.reserve (numBytes / 2 + 1);
        for (size_t i = 0; i + 1 < numBytes; i += 2)
        {
            auto c = unit (i);
            if (c >= 0xd800 && c <= 0xdbff && i + 3 < numBytes && unit (i + 2) >= 0xdc00 && unit (i + 2) <= 0xdfff)
            {
                c = 0x10000 + ((c - 0xd800) << 10) + (unit (i + 2) - 0xdc00);
                i += 2;
            }
            else if (c >= 0xd800 && c <= 0xdfff)
            {
                c = 0xfffd;   // a lone surrogate
            }

            if (c != 0)
                text += (char32_t) c;
            else if (! text.empty() && text.back() != U'\n')   // as for bytes below
                text += U'\n';
        }
        // As for bytes below: marks in front of the text go.
        const auto start = std::min (text.find_first_not_of (U'\ufeff'), text.size());
        return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (text.c_str() + start)));
    }

    /** The line's bytes as GB18030 (a superset of GBK), or nothing when they are not. */
    std::optional<std::string> fromGbk (const char* bytes, size_t numBytes)
    {
        const auto converter = ::iconv_open ("UTF-8", "GB18030");
        if (converter == (iconv_t) -1)
            return std::nullopt;

        std::string out (numBytes * 2 + 4, '\0');   // two GBK bytes never take more than four of UTF-8
        auto* in = const_cast<char*> (bytes);
        auto inLeft = numBytes;
        auto* to = out.data();
        auto outLeft = out.size();
        const auto result = ::iconv (converter, &in, &inLeft, &to, &outLeft);
        ::iconv_close (converter);

        if (result == (size_t) -1 || inLeft != 0)
            return std::nullopt;
        out.resize (out.size() - outLeft);
        return out;
    }
}

namespace ProfileText
{
    Decoded decode (const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const unsigned char*> (data);
        Decoded decoded;

        if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        {
            decoded.damage |= utf16;
            decoded.text = fromUtf16 (bytes + 2, numBytes - 2, bytes[0] == 0xfe);
            return decoded;
        }

        // Marks and NULs in front of the text go, in any order: our writer writes
        // neither, so one left in front would be dropped by the next read and
        // the text would mean something else then ("\0\0<mark>[set]" is a
        // section only once the NULs are gone).
        for (;;)
        {
            if (numBytes >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
            {
                bytes += 3;
                numBytes -= 3;
            }
            else if (numBytes >= 1 && bytes[0] == 0)
            {
                decoded.damage |= nulBytes;
                ++bytes;
                --numBytes;
            }
            else
            {
                break;
            }
        }

        // Line by line: a file may hold UTF-8 lines written by us beside GBK
        // lines written by something else.
        std::string utf8;
        utf8.reserve (numBytes + 16);
        for (size_t start = 0; start < numBytes;)
        {
            size_t end = start;
            while (end < numBytes && bytes[end] != '\n' && bytes[end] != 0)
                ++end;

            const auto* line = reinterpret_cast<const char*> (bytes + start);
            const auto length = end - start;
            if (Utf8Text::isValid (line, length))
            {
                utf8.append (line, length);
            }
            else if (const auto converted = fromGbk (line, length))
            {
                decoded.damage |= gbk;
                utf8 += *converted;
            }
            else
            {
                decoded.damage |= invalidBytes;
                utf8 += Utf8Text::fromBytes (line, length).toStdString();
            }

            if (end < numBytes)
            {
                if (bytes[end] == 0)
                {
                    // NULs end a line; a run of them (a block a crash left),
                    // or one after a line end, adds no empty lines.
                    decoded.damage |= nulBytes;
                    while (end + 1 < numBytes && bytes[end + 1] == 0)
                        ++end;
                    if (! utf8.empty() && utf8.back() != '\n')
                        utf8 += '\n';
                }
                else
                {
                    utf8 += '\n';
                }
            }
            start = end + 1;
        }

        decoded.text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
        return decoded;
    }

    juce::String describe (int damage)
    {
        juce::StringArray words;
        if (damage & utf16)        words.add (tr8 ("是UTF-16编码的"));
        if (damage & nulBytes)     words.add (tr8 ("含有空字节(NUL)"));
        if (damage & gbk)          words.add (tr8 ("含有GBK编码的文字"));
        if (damage & invalidBytes) words.add (tr8 ("含有无法识别的字节"));
        return words.joinIntoString (tr8 ("、"));
    }
}
