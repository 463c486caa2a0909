/*
 * Cuts one connection's byte stream into HTTP/1.x requests and stops at the first that breaks the
 * grammar or a limit. feed() gathers a head byte by byte; at its blank line endOfHead() has
 * parseHead() check and split the text, then works out from the fields how many body bytes follow.
 * Body bytes are counted down, not stored, and at zero the next head may begin. State, head and
 * bodyLeft carry over between calls, so a request may arrive split anywhere, but the bytes must
 * come in stream order.
 */
#include "remote/requestframing.h"

namespace {

const QByteArray endOfHeadMark = QByteArrayLiteral("\r\n\r\n");
constexpr int longestMethod = 16;

// RFC 9110's token characters: what a method and a field name are made of.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Visible ASCII, blanks and bytes above 127 (obs-text); no control characters.
bool isFieldValue(QByteArrayView text)
{
    for (char c : text) {
        // Where char is signed, a byte above 127 is negative and would fail the 0x80 test without
        // this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\t' || byte >= 0x80 || (byte >= 0x20 && byte != 0x7F))
            continue;
        return false;
    }
    return true;
}

bool isRequestTarget(QByteArrayView text)
{
    // Only a target starting with a slash passes: "*" and absolute URLs are refused.
    if (!text.startsWith('/'))
        return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E)
            return false;
    }
    return true;
}

bool isDecimal(QByteArrayView text)
{
    // 18 digits at most keep the value below the qint64 maximum of about 9.2e18, so toLongLong()
    // cannot overflow. Leading zeros count towards the 18.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool hasToken(const QByteArray &list, QByteArrayView token)
{
    // Whole items are compared: "keep-alive, Upgrade" holds "upgrade", "upgrades" does not.
    for (const QByteArray &item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<QByteArray> RequestHead::field(QByteArrayView name) const
{
    for (const auto &entry : fields) {
        if (entry.first == name)
            return entry.second;
    }
    return std::nullopt;
}

QByteArray RequestHead::path() const
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

bool RequestHead::asksForWebSocket() const
{
    const std::optional<QByteArray> upgrade = field("upgrade");
    const std::optional<QByteArray> connection = field("connection");
    return upgrade && connection && hasToken(*upgrade, "websocket") && hasToken(*connection, "upgrade");
}

bool RequestHead::asksToClose() const
{
    const QByteArray connection = field("connection").value_or(QByteArray());
    if (hasToken(connection, "close"))
        return true;
    return version == "HTTP/1.0" && !hasToken(connection, "keep-alive");
}

std::optional<RequestHead> RequestFraming::parseHead(QByteArrayView text, int maxFields)
{
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    RequestHead head;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Every line but the last ends in CR LF; a CR anywhere else is a bare CR.
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return std::nullopt;
            line.chop(1);
        }
        if (line.contains('\r'))
            return std::nullopt;
        if (i == 0) {
            const QList<QByteArray> parts = line.split(' ');
            // split() keeps empty parts, so two blanks in a row give four parts and fail here.
            if (parts.size() != 3 || parts[0].size() > longestMethod || !isToken(parts[0])
                || !isRequestTarget(parts[1]) || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
                return std::nullopt;
            head.method = parts[0];
            head.target = parts[1];
            head.version = parts[2];
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon)))
            return std::nullopt;  // also a folded line, which starts with a blank
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isFieldValue(value))
            return std::nullopt;
        if (head.fields.size() >= maxFields)
            return std::nullopt;
        head.fields.append({line.left(colon).toLower(), value});
    }
    if (head.method.isEmpty())
        return std::nullopt;
    // HTTP/1.1 asks for exactly one Host.
    if (head.version == "HTTP/1.1") {
        // Counted over the whole list because field() returns the first match and would hide a
        // second Host.
        int hosts = 0;
        for (const auto &entry : head.fields)
            hosts += entry.first == "host" ? 1 : 0;
        if (hosts != 1)
            return std::nullopt;
    }
    return head;
}

RequestFraming::Verdict RequestFraming::feed(QByteArrayView bytes)
{
    qsizetype at = 0;
    while (verdict == Verdict::Fine && at < bytes.size()) {
        if (state == State::Body) {
            // Never takes more than this body: with 5 bytes left of it and 8 at hand, 5 are taken
            // and the other 3 start the next head.
            const qint64 taken = std::min<qint64>(bodyLeft, bytes.size() - at);
            bodyLeft -= taken;
            at += taken;
            if (bodyLeft == 0) {
                state = State::BetweenRequests;
                ++completed;
            }
            continue;
        }
        const char c = bytes[at++];
        state = State::Head;
        // Tested before the append, so head still ends in the byte before this one.
        if (c == '\n' && !head.endsWith('\r')) {
            verdict = Verdict::Malformed;  // a bare LF
            break;
        }
        head.append(c);
        if (head.size() > limits.maxHeadBytes) {
            verdict = Verdict::HeadTooLarge;
            break;
        }
        if (c == '\n' && head.endsWith(endOfHeadMark))
            verdict = endOfHead();
    }
    return verdict;
}

RequestFraming::Verdict RequestFraming::endOfHead()
{
    const QByteArray text = head.chopped(endOfHeadMark.size());
    head.clear();
    // Too many fields reads as a head too large; any other fault as malformed.
    if (text.count('\n') >= limits.maxFields + 1)
        return Verdict::HeadTooLarge;
    std::optional<RequestHead> parsed = parseHead(text, limits.maxFields);
    if (!parsed)
        return Verdict::Malformed;
    lastHead = std::move(*parsed);
    ++heads;
    // This request is not yet counted in completed, so its number is one more: after two whole
    // requests it is 3. The first request to ask for closing stays the one recorded.
    if (closeAfter == 0 && lastHead.asksToClose())
        closeAfter = completed + 1;
    if (lastHead.asksForWebSocket())
        return Verdict::Upgrade;
    if (lastHead.field("transfer-encoding"))
        return Verdict::NotImplemented;

    qint64 length = 0;
    bool lengthSeen = false;
    for (const auto &entry : lastHead.fields) {
        if (entry.first != "content-length")
            continue;
        if (!isDecimal(entry.second))
            return Verdict::Malformed;
        const qint64 value = entry.second.toLongLong();
        // Repeated lengths must agree as numbers: "5" and "05" pass, "5" and "6" do not.
        if (lengthSeen && value != length)
            return Verdict::Malformed;
        length = value;
        lengthSeen = true;
    }
    if (length > limits.maxBodyBytes)
        return Verdict::BodyTooLarge;
    bodyLeft = length;
    // A request without a body completes here, since feed() would count it only once a further
    // byte came.
    if (bodyLeft == 0) {
        state = State::BetweenRequests;
        ++completed;
    } else {
        state = State::Body;
    }
    return Verdict::Fine;
}
