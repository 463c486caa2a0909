#include "app/argumentbytes.h"

namespace {

constexpr char16_t escapedByteBase = 0xDC00;
constexpr char16_t lowestEscapedByte = 0xDC80;
constexpr char16_t highestEscapedByte = 0xDCFF;

// How many bytes at bytes[at] make one character of valid UTF-8 (shortest
// form, no surrogate, at most U+10FFFF); 0 when they make none.
int utf8CharacterLength(const QByteArray &bytes, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return 1;
    int length = 0;
    char32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString textOfArgument(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        const int length = utf8CharacterLength(bytes, at);
        if (length == 0) {
            text.append(QChar(char16_t(escapedByteBase + static_cast<unsigned char>(bytes[at]))));
            ++at;
        } else {
            text.append(QString::fromUtf8(bytes.constData() + at, length));
            at += length;
        }
    }
    return text;
}

QByteArray bytesOfArgument(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const char16_t unit = text[at].unicode();
        if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            bytes.append(QStringView(text).mid(at, 2).toUtf8());
            at += 2;
        } else if (unit >= lowestEscapedByte && unit <= highestEscapedByte) {
            bytes.append(char(unit - escapedByteBase));
            ++at;
        } else {
            bytes.append(QStringView(text).mid(at, 1).toUtf8());
            ++at;
        }
    }
    return bytes;
}

QStringList argumentTexts(int argc, char **argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts.append(textOfArgument(QByteArray(argv[i])));
    return texts;
}
