#pragma once

// What the fuzz targets of network packets check of the text they make.

#include <string>

// A byte that a terminal acts on instead of drawing it: what a text made of
// network bytes must never hold once escaped.
inline bool hasControlBytes(const std::string &text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}
