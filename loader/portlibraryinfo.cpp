#include "loader/portlibraryinfo.h"

#include "loader/portlibraryloader.h"
#include "port/dlportioinfo.h"

#include <QHash>

#include <vector>

namespace {

// The whole text of an snprintf-style export, asked twice when the first
// buffer was too small (the state may grow between the calls; a third try
// would only chase it).
std::optional<QString> wholeText(PortLibraryInfo::TextFunction function)
{
    if (!function)
        return std::nullopt;
    std::vector<char> buffer(4096);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int length = function(buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        if (size_t(length) < buffer.size())
            return QString::fromUtf8(buffer.data(), length);
        buffer.resize(size_t(length) + 1024);
    }
    return QString::fromUtf8(buffer.data());
}

using Fields = QHash<QString, QString>;

Fields parseFields(const QStringList &lines)
{
    Fields fields;
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            fields.insert(line.left(equals), line.mid(equals + 1));
    }
    return fields;
}

std::optional<QString> optionalField(const Fields &fields, const QString &key)
{
    const auto found = fields.constFind(key);
    if (found == fields.constEnd())
        return std::nullopt;
    return *found;
}

bool flag(const Fields &fields, const QString &key)
{
    return fields.value(key) == QLatin1String("1");
}

std::optional<PortProblem> problemFields(const Fields &fields, const QString &prefix)
{
    if (!fields.contains(prefix + QLatin1String("reason")))
        return std::nullopt;
    PortProblem problem{fields.value(prefix + QLatin1String("reason")), fields.value(prefix + QLatin1String("detail"))};
    for (const char *name : {DLPORTIO_ARGUMENT_DEVICE, DLPORTIO_ARGUMENT_FILE, DLPORTIO_ARGUMENT_HOLDER,
                             DLPORTIO_ARGUMENT_GROUP, DLPORTIO_ARGUMENT_ADDRESS, DLPORTIO_ARGUMENT_FORM,
                             DLPORTIO_ARGUMENT_SYSTEM_ERROR}) {
        if (const std::optional<QString> value = optionalField(fields, prefix + QLatin1String(name)))
            problem.arguments.insert(QLatin1String(name), *value);
    }
    return problem;
}

// The problem that the fields give, or "unusable" with this detail when they
// name no reason.
PortProblem problemOrUnusable(const Fields &fields, const QString &detail = {})
{
    return problemFields(fields, QString()).value_or(PortProblem{QStringLiteral(DLPORTIO_REASON_UNUSABLE), detail, {}});
}

} // namespace

PortLibraryInfo::PortLibraryInfo(QLibrary &library)
    : PortLibraryInfo(reinterpret_cast<TextFunction>(resolvePortExport(library, "DlPortDescribeState")),
                      reinterpret_cast<TextFunction>(resolvePortExport(library, "DlPortListOutputs")),
                      reinterpret_cast<StoreFunction>(resolvePortExport(library, "DlPortStoreChoice")))
{
    setDiscoverArtNet(reinterpret_cast<DiscoverFunction>(resolvePortExport(library, "DlPortDiscoverArtNet")));
    setTestOutput(reinterpret_cast<TestFunction>(resolvePortExport(library, "DlPortTestOutput")));
}

PortLibraryInfo::PortLibraryInfo(TextFunction describeState, TextFunction listOutputs, StoreFunction storeChoice)
    : describeState(describeState), listOutputs(listOutputs), storeChoice(storeChoice)
{
}

std::optional<PortLibraryState> PortLibraryInfo::state() const
{
    const std::optional<QString> text = wholeText(describeState);
    if (!text)
        return std::nullopt;
    return parseState(*text);
}

std::optional<QList<PortOutput>> PortLibraryInfo::outputs() const
{
    const std::optional<QString> text = wholeText(listOutputs);
    if (!text)
        return std::nullopt;
    return parseOutputs(*text);
}

std::optional<PortChoiceStored> PortLibraryInfo::store(const QString &setting) const
{
    if (!storeChoice)
        return std::nullopt;
    char message[1024] = {};
    const int result = storeChoice(setting.toUtf8().constData(), message, sizeof message);
    return PortChoiceStored{result == 0, QString::fromUtf8(message)};
}

std::optional<ArtNetNodes> PortLibraryInfo::discoverArtNet(const QString &address, int milliseconds) const
{
    if (!discoverArtNetNodes)
        return std::nullopt;
    const QByteArray target = address.toUtf8();
    // Room for the longest answer there can be: the poll is not repeated for the rest.
    std::vector<char> buffer(DLPORTIO_DISCOVER_ARTNET_BUFFER_SIZE);
    const int length = discoverArtNetNodes(target.constData(), milliseconds, buffer.data(), buffer.size());
    ArtNetNodes found = parseArtNetNodes(QString::fromUtf8(buffer.data()), length >= 0);
    // A library that knows no such bound, and had more to say.
    if (length >= 0 && size_t(length) >= buffer.size())
        found.cut = true;
    return found;
}

ArtNetNodes PortLibraryInfo::parseArtNetNodes(const QString &text, bool polled)
{
    ArtNetNodes found;
    if (!polled) {
        const Fields fields = parseFields(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        found.problem = problemOrUnusable(fields);
        return found;
    }
    for (const QString &block : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const Fields fields = parseFields(block.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        ArtNetNode node;
        node.address = fields.value(QStringLiteral("address"));
        node.shortName = fields.value(QStringLiteral("short-name"));
        node.longName = fields.value(QStringLiteral("long-name"));
        for (const QString &universe : fields.value(QStringLiteral("universes")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int number = universe.toInt(&ok);
            if (ok)
                node.universes << number;
        }
        node.moreUniverses = qMax(0, fields.value(QStringLiteral("more-universes")).toInt());
        if (!node.address.isEmpty())
            found.nodes << node;
        else
            found.moreNodes += qMax(0, fields.value(QStringLiteral("more-nodes")).toInt());
    }
    found.cut = found.moreNodes > 0;
    return found;
}

std::optional<PortOutputTest> PortLibraryInfo::testOutput(const QString &setting, int milliseconds) const
{
    if (!testOutputFunction)
        return std::nullopt;
    char text[2048] = {};
    const int result = testOutputFunction(setting.toUtf8().constData(), milliseconds, text, sizeof text);
    return parseOutputTest(QString::fromUtf8(text), result >= 0);
}

PortOutputTest PortLibraryInfo::parseOutputTest(const QString &text, bool lit)
{
    const Fields fields = parseFields(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    PortOutputTest test;
    if (!lit) {
        test.problem = problemOrUnusable(fields);
        return test;
    }
    test.polled = optionalField(fields, QStringLiteral("polled"));
    test.answered = fields.value(QStringLiteral("answered")).toInt();
    return test;
}

PortLibraryState PortLibraryInfo::parseState(const QString &text)
{
    const Fields fields = parseFields(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    PortLibraryState state;
    state.setting = fields.value(QStringLiteral("setting"));
    state.driver = fields.value(QStringLiteral("driver"));
    state.source = fields.value(QStringLiteral("source"));
    state.configFile = fields.value(QStringLiteral("config-file"));
    state.stored = optionalField(fields, QStringLiteral("stored"));
    state.environment = optionalField(fields, QStringLiteral("environment"));
    state.environmentOverrides = flag(fields, QStringLiteral("environment-overrides"));
    if (!flag(fields, QStringLiteral("usable")))
        state.problem = problemOrUnusable(fields);
    if (flag(fields, QStringLiteral("fallback"))) {
        state.fallbackFrom = fields.value(QStringLiteral("fallback-from"));
        state.fallbackProblem = problemFields(fields, QStringLiteral("fallback-"));
    }
    state.environmentProblem = problemFields(fields, QStringLiteral("environment-"));
    state.storedProblem = problemFields(fields, QStringLiteral("stored-"));
    return state;
}

QList<PortOutput> PortLibraryInfo::parseOutputs(const QString &text)
{
    QList<PortOutput> outputs;
    // One block of lines per output, an empty line between two.
    for (const QString &block : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const Fields fields = parseFields(block.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        if (!fields.contains(QStringLiteral("setting")))
            continue;
        PortOutput output;
        output.setting = fields.value(QStringLiteral("setting"));
        output.driver = fields.value(QStringLiteral("driver"));
        output.usable = flag(fields, QStringLiteral("usable"));
        output.playing = flag(fields, QStringLiteral("playing"));
        output.detail = fields.value(QStringLiteral("detail"));
        output.vendor = fields.value(QStringLiteral(DLPORTIO_KEY_VENDOR));
        output.product = fields.value(QStringLiteral(DLPORTIO_KEY_PRODUCT));
        output.serial = fields.value(QStringLiteral(DLPORTIO_KEY_SERIAL));
        if (!output.usable)
            output.problem = problemOrUnusable(fields, output.detail);
        outputs.append(output);
    }
    return outputs;
}
