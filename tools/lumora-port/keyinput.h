#pragma once

// What the bytes of a terminal say about the five front-panel keys, in the
// terminal's plain mode and in the kitty keyboard protocol, which also reports
// key releases (flags 1|2|8: disambiguate, event types, all keys as escapes).
//
// Keys 1 to 5 are the front-panel keys in the panel's order (reverse,
// delay-up, delay-reset, sync, effect); Shift with a digit asks for the long
// press. A plain terminal sends only the character a key makes, so Shift+digit
// is recognised by the characters it makes on US and Russian layouts.

#include <cstddef>
#include <string>
#include <vector>

struct KeyInput
{
    enum class Kind {
        Press,            // a digit key went down (the kitty protocol: until its release)
        Release,          // a digit key came up (the kitty protocol only)
        Tap,              // a digit in a plain terminal: no release will follow
        LongPress,        // Shift and a digit
        Quit,             // Ctrl+C or q in the kitty protocol, q in a plain terminal
        KittyReply,       // the terminal answered the kitty protocol's query
        DeviceAttributes, // the terminal answered the primary device attributes query
    };
    Kind kind;
    int key = -1;  // 0 to 4 for the key events

    bool operator==(const KeyInput &other) const { return kind == other.kind && key == other.key; }
};

// Escape sequences arrive split across reads: the parser keeps the unfinished
// part until the rest comes.
class KeyInputParser
{
public:
    std::vector<KeyInput> feed(const char *bytes, std::size_t count);

private:
    void finishSequence(std::vector<KeyInput> &inputs);
    void plainByte(unsigned char byte, std::vector<KeyInput> &inputs);

    enum class State { Text, Escape, Csi, Ss3, Utf8 };
    State state = State::Text;
    std::string pending;  // the sequence or the multi-byte character so far
    std::size_t utf8Left = 0;
};

// Written to the terminal: the kitty protocol's query followed by the primary
// device attributes query, which every terminal answers, so the answer to the
// second without one to the first means no kitty protocol.
extern const char kittyQuery[];
extern const char kittyPush[];  // flags 1|2|8 on the terminal's stack
extern const char kittyPop[];
