#include "port/printabletext.h"

#include <cstdio>

namespace dlportio {

namespace {

// The character whose UTF-8 sequence starts at bytes[at], and the sequence's
// length; length 0 when it is no valid sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
struct Decoded
{
    char32_t character = 0;
    std::size_t length = 0;
};

Decoded decodeUtf8(const std::string &bytes, std::size_t at)
{
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The lead byte gives the length, its own bits of the character, and the
    // lowest character that needs that length (anything less is overlong).
    const unsigned char lead = byte(at);
    struct Form { unsigned char firstLead, lastLead, leadBits; std::size_t length; char32_t lowest; };
    constexpr Form forms[] = {{0xc2, 0xdf, 0x1f, 2, 0x80}, {0xe0, 0xef, 0x0f, 3, 0x800}, {0xf0, 0xf4, 0x07, 4, 0x10000}};
    const Form *form = nullptr;
    for (const Form &candidate : forms) {
        if (lead >= candidate.firstLead && lead <= candidate.lastLead)
            form = &candidate;
    }
    if (!form)
        return {};
    const std::size_t length = form->length;
    char32_t character = lead & form->leadBits;
    if (at + length > bytes.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return {};
        character = character << 6 | (byte(at + i) & 0x3f);
    }
    if (character < form->lowest || character > 0x10ffff || (character >= 0xd800 && character <= 0xdfff))
        return {};
    return {character, length};
}

// Characters that a terminal does not simply draw: the C1 controls (U+009B
// starts an escape sequence as ESC [ does), the line and paragraph
// separators, the marks and overrides of the writing direction that can make
// a line read otherwise than it is, and the invisible ones that can hide
// text; and the noncharacters.
bool unprintable(char32_t c)
{
    constexpr struct { char32_t first, last; } ranges[] = {
        {0x0080, 0x009f}, {0x00ad, 0x00ad}, {0x061c, 0x061c}, {0x180e, 0x180e}, {0x200b, 0x200f},
        {0x2028, 0x202e}, {0x2060, 0x206f}, {0xfdd0, 0xfdef}, {0xfeff, 0xfeff}, {0xfff9, 0xfffb},
        {0xe0000, 0xe007f},
    };
    if ((c & 0xfffe) == 0xfffe)
        return true;
    for (const auto &range : ranges) {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}

std::string hex(unsigned long value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*lx", digits, value);
    return text;
}

} // namespace

std::string printableText(const std::string &bytes)
{
    std::string shown;
    for (std::size_t at = 0; at < bytes.size();) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            switch (byte) {
            case '\\': shown += "\\\\"; break;
            case '"': shown += "\\\""; break;
            case '\n': shown += "\\n"; break;
            case '\r': shown += "\\r"; break;
            case '\t': shown += "\\t"; break;
            default:
                shown += byte >= 0x20 && byte < 0x7f ? std::string(1, char(byte)) : "\\x" + hex(byte, 2);
            }
            ++at;
            continue;
        }
        const Decoded decoded = decodeUtf8(bytes, at);
        if (decoded.length == 0) {
            shown += "\\x" + hex(byte, 2);
            ++at;
            continue;
        }
        if (unprintable(decoded.character))
            shown += "\\u{" + hex(decoded.character, 1) + "}";
        else
            shown.append(bytes, at, decoded.length);
        at += decoded.length;
    }
    return shown;
}

} // namespace dlportio
