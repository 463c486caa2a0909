/*
 * Turns raw terminal bytes into key events for the five front-panel digits, quitting and the
 * terminal's replies to queries. KeyInputParser::feed runs a state machine one byte at a time, and
 * its state and pending bytes outlive the call, so a sequence cut between two reads resumes where
 * it stopped. Ordinary characters go through plainByte, while a completed CSI sequence goes
 * through finishSequence, which recognises the two replies and hands key reports to kittyKey. Both
 * routes share the same digit tables, so the key numbers agree in either terminal mode.
 */
#include "tools/lumora-port/keyinput.h"

#include <cstdlib>

const char kittyQuery[] = "\x1b[?u\x1b[c";
// 11 is 1 + 2 + 8, the three flags. The push leaves the terminal's earlier flags on its stack, for
// kittyPop to bring back.
const char kittyPush[] = "\x1b[>11u";
const char kittyPop[] = "\x1b[<u";

namespace {

constexpr unsigned char escape = 0x1b;
constexpr int kittyShift = 1;  // modifier bits: the field holds 1 + the bits
constexpr int kittyCtrl = 4;
constexpr int kittyRelease = 3;  // event types: 1 press, 2 repeat, 3 release

// Serves plain bytes and kitty code points alike: '3' gives key 2, '6' gives -1.
int digitKey(long codepoint)
{
    return codepoint >= '1' && codepoint <= '5' ? int(codepoint - '1') : -1;
}

// The characters Shift+1..5 make: US ! @ # $ %, Russian ! " № ; %, and the
// German § for Shift+3.
int shiftedDigitKey(const std::string &character)
{
    // The row is the key number and nullptr ends each row's search. The third row fills all four
    // places, so another character there needs a wider array.
    static const char *const shifted[][4] = {
        {"!", nullptr},
        {"@", "\"", nullptr},
        {"#", "\xe2\x84\x96", "\xc2\xa7", nullptr},
        {"$", ";", nullptr},
        {"%", nullptr},
    };
    for (int key = 0; key < 5; ++key) {
        for (int i = 0; shifted[key][i]; ++i) {
            if (character == shifted[key][i])
                return key;
        }
    }
    return -1;
}

// "a:b:c" -> its fields as numbers (missing ones 0).
std::vector<long> subfields(const std::string &field)
{
    std::vector<long> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = field.find(':', start);
        // Without a further colon the count is clamped to the end of the field. An empty piece
        // converts to 0, so "49::50" gives 49, 0, 50, and even an empty field yields one value,
        // which lets callers read element 0.
        values.push_back(std::strtol(field.substr(start, colon - start).c_str(), nullptr, 10));
        if (colon == std::string::npos)
            return values;
        start = colon + 1;
    }
}

std::vector<std::string> fields(const std::string &parameters)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (true) {
        const std::size_t semicolon = parameters.find(';', start);
        result.push_back(parameters.substr(start, semicolon - start));
        if (semicolon == std::string::npos)
            return result;
        start = semicolon + 1;
    }
}

// CSI code[:shifted[:base]] [; modifiers[:event] [; text]] u
void kittyKey(const std::string &parameters, std::vector<KeyInput> &inputs)
{
    // For example "49;2:1" splits into code 49 ('1'), modifier field 2 (Shift) and event 1, giving
    // LongPress for key 0; "49;1:3" gives Release for key 0.
    const std::vector<std::string> parts = fields(parameters);
    const std::vector<long> code = subfields(parts[0]);
    // A report without this field means no modifiers and a press, hence the defaults of 1 here and
    // for the event.
    const std::vector<long> modifier = parts.size() > 1 ? subfields(parts[1]) : std::vector<long>{1};
    const int bits = int(modifier[0] > 0 ? modifier[0] - 1 : 0);
    const long event = modifier.size() > 1 ? modifier[1] : 1;

    // With all keys sent as escapes, Ctrl+C comes as a report such as "99;5" rather than as a
    // signal, so it has to be recognised here.
    if (event != kittyRelease && (bits & kittyCtrl) && (code[0] == 'c' || code[0] == 'C')) {
        inputs.push_back({KeyInput::Kind::Quit});
        return;
    }
    if (event == 1 && bits == 0 && code[0] == 'q') {
        inputs.push_back({KeyInput::Kind::Quit});
        return;
    }
    int key = digitKey(code[0]);
    bool shifted = (bits & kittyShift) != 0;
    if (key < 0) {  // a terminal that sends the shifted character as the code
        key = shiftedDigitKey(std::string(1, char(code[0])));
        shifted = key >= 0;
    }
    // A modifier field of 129 leaves bits 128 (Num Lock), which the mask ignores; a field of 3
    // leaves 2 (Alt), and the key is dropped.
    if (key < 0 || (bits & ~kittyShift & 0x3f) != 0)  // other modifiers (not the lock keys): not ours
        return;
    // Release carries no Shift state, so letting go of Shift before the digit still ends the hold.
    if (event == kittyRelease)
        inputs.push_back({KeyInput::Kind::Release, key});
    else if (event == 1)  // repeats keep the key held as it is
        inputs.push_back({shifted ? KeyInput::Kind::LongPress : KeyInput::Kind::Press, key});
}

} // namespace

std::vector<KeyInput> KeyInputParser::feed(const char *bytes, std::size_t count)
{
    std::vector<KeyInput> inputs;
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        switch (state) {
        case State::Text:
            plainByte(byte, inputs);
            break;
        case State::Escape:
            if (byte == '[') {
                state = State::Csi;
            } else if (byte == 'O') {
                state = State::Ss3;
            } else if (byte != escape) {  // Alt with a key: nothing of ours
                state = State::Text;
            }  // else the first Escape was a key of its own
            break;
        case State::Csi:
            // A byte from 0x40 to 0x7e ends a CSI sequence. It is stored even when pending is
            // full, so finishSequence can always read it from the back.
            if (byte >= 0x40 && byte <= 0x7e) {
                pending += char(byte);
                finishSequence(inputs);
                pending.clear();
                state = State::Text;
            } else if (pending.size() < 64) {
                pending += char(byte);
            }
            break;
        // The one byte after Escape O is swallowed; otherwise keypad 1, sent as Escape O q, would
        // count as Quit.
        case State::Ss3:  // F1-F4 and the keypad in application mode
            state = State::Text;
            break;
        case State::Utf8:
            pending += char(byte);
            if (--utf8Left == 0) {
                const int key = shiftedDigitKey(pending);
                if (key >= 0)
                    inputs.push_back({KeyInput::Kind::LongPress, key});
                pending.clear();
                state = State::Text;
            }
            break;
        }
    }
    return inputs;
}

void KeyInputParser::plainByte(unsigned char byte, std::vector<KeyInput> &inputs)
{
    if (byte == escape) {
        state = State::Escape;
        return;
    }
    if (byte >= 0xc0 && byte < 0xf8) {  // the first byte of a multi-byte character
        pending.assign(1, char(byte));
        // Counts the bytes still to come: § starts with 0xc2 and needs 1, № starts with 0xe2 and
        // needs 2.
        utf8Left = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : 1;
        state = State::Utf8;
        return;
    }
    if (byte == 'q' || byte == 0x03) {  // 0x03: Ctrl+C where the terminal does not turn it into SIGINT
        inputs.push_back({KeyInput::Kind::Quit});
        return;
    }
    const int key = digitKey(byte);
    if (key >= 0) {
        inputs.push_back({KeyInput::Kind::Tap, key});
        return;
    }
    const int shiftedKey = shiftedDigitKey(std::string(1, char(byte)));
    if (shiftedKey >= 0)
        inputs.push_back({KeyInput::Kind::LongPress, shiftedKey});
}

void KeyInputParser::finishSequence(std::vector<KeyInput> &inputs)
{
    const char final = pending.back();
    const std::string parameters = pending.substr(0, pending.size() - 1);
    // The leading '?' tells the reply "?11u" from a key report such as "49;1u", which starts with
    // a digit. Other sequences, arrow keys among them, produce no event.
    if (final == 'u' && !parameters.empty() && parameters[0] == '?')
        inputs.push_back({KeyInput::Kind::KittyReply});
    else if (final == 'c' && !parameters.empty() && parameters[0] == '?')
        inputs.push_back({KeyInput::Kind::DeviceAttributes});
    else if (final == 'u' && !parameters.empty() && parameters[0] >= '0' && parameters[0] <= '9')
        kittyKey(parameters, inputs);
}
