#include "markdownlinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

struct ProseLine
{
    QString text;      // code spans blanked
    QString original;  // as written
    int number;        // from 1
};

int indentOf(const QString &line)
{
    int width = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            ++width;
        else if (c == QLatin1Char('\t'))
            width += 4 - width % 4;
        else
            break;
    }
    return width;
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// A fence opens with three or more backticks or tildes and is closed by a
// run of the same character at least as long.
QString fenceOf(const QString &line)
{
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
    const QRegularExpressionMatch match = fence.match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool isListItem(const QString &line)
{
    static const QRegularExpression item(QStringLiteral("^ {0,3}([-*+]|\\d{1,9}[.)])( |\\t|$)"));
    return item.match(line).hasMatch();
}

// Code spans hold no links: blanked, so that what is left keeps its columns.
QString withoutCodeSpans(QString line)
{
    static const QRegularExpression span(QStringLiteral("(`+)(.+?)(?<!`)\\1(?!`)"));
    QRegularExpressionMatchIterator spans = span.globalMatch(line);
    QList<QRegularExpressionMatch> found;
    while (spans.hasNext())
        found.append(spans.next());
    for (const QRegularExpressionMatch &match : found)
        line.replace(match.capturedStart(), match.capturedLength(), QString(match.capturedLength(), QLatin1Char(' ')));
    return line;
}

// The lines outside fenced and indented code. Inside a list, an indented
// line after a blank one goes on with the item; elsewhere it is code.
QList<ProseLine> proseLines(const QString &markdown)
{
    QList<ProseLine> prose;
    QString openFence;
    bool inList = false;
    bool afterBlank = true;
    bool inIndentedCode = false;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (!openFence.isEmpty()) {
            const QString fence = fenceOf(line);
            if (fence.startsWith(openFence.at(0)) && fence.size() >= openFence.size()
                && isBlank(line.mid(line.indexOf(fence) + fence.size())))
                openFence.clear();
            continue;
        }
        if (isBlank(line)) {
            afterBlank = true;
            continue;
        }
        if (indentOf(line) >= 4 && !inList && (afterBlank || inIndentedCode)) {
            inIndentedCode = true;
            continue;
        }
        inIndentedCode = false;
        const bool followsBlank = afterBlank;
        afterBlank = false;
        if (const QString fence = fenceOf(line); !fence.isEmpty()) {
            openFence = fence;
            continue;
        }
        if (isListItem(line))
            inList = true;
        else if (followsBlank && indentOf(line) == 0)
            inList = false;  // a paragraph of its own ends the list
        prose.append({withoutCodeSpans(line), line, i + 1});
    }
    return prose;
}

// The destination of an inline link whose "(" is at open: <...>, or up to a
// blank or the ")" that closes it (parentheses inside must pair).
QString inlineDestination(const QString &text, int open)
{
    int at = open + 1;
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    if (at < text.size() && text.at(at) == QLatin1Char('<')) {
        const int close = text.indexOf(QLatin1Char('>'), at + 1);
        return close < 0 ? QString() : text.mid(at + 1, close - at - 1);
    }
    int depth = 0;
    const int start = at;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c.isSpace())
            break;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth-- == 0)
            break;
    }
    return text.mid(start, at - start);
}

bool pointsOutside(const QString &target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(target).hasMatch() || target.startsWith(QLatin1String("//"));
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

struct Resolved
{
    QString path;      // clean and absolute; the page itself for "#anchor"
    QString fragment;  // after '#', percent-decoded
};

Resolved resolve(const QString &markdownFile, const QString &target)
{
    const int hash = target.indexOf(QLatin1Char('#'));
    const QString path = QUrl::fromPercentEncoding(target.left(hash < 0 ? target.size() : hash).toUtf8());
    const QString fragment = hash < 0 ? QString() : QUrl::fromPercentEncoding(target.mid(hash + 1).toUtf8());
    const QFileInfo page(markdownFile);
    if (path.isEmpty())
        return {page.absoluteFilePath(), fragment};
    return {QDir::cleanPath(page.absoluteDir().absoluteFilePath(path)), fragment};
}

} // namespace

QList<MarkdownLink> relativeLinks(const QString &markdown)
{
    static const QRegularExpression definition(QStringLiteral("^ {0,3}\\[[^\\]]+\\]:[ \\t]*<?([^\\s>]*)>?"));
    static const QRegularExpression attribute(QStringLiteral("\\b(?:src|href)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                              QRegularExpression::CaseInsensitiveOption);
    QList<MarkdownLink> links;
    const auto add = [&links](const QString &target, int line) {
        if (!pointsOutside(target))
            links.append({target, line});
    };
    for (const ProseLine &line : proseLines(markdown)) {
        if (const QRegularExpressionMatch match = definition.match(line.text); match.hasMatch()) {
            add(match.captured(1), line.number);
            continue;
        }
        for (int at = line.text.indexOf(QLatin1String("](")); at >= 0;
             at = line.text.indexOf(QLatin1String("]("), at + 2))
            add(inlineDestination(line.text, at + 1), line.number);
        QRegularExpressionMatchIterator attributes = attribute.globalMatch(line.text);
        while (attributes.hasNext()) {
            const QRegularExpressionMatch match = attributes.next();
            add(match.captured(1) + match.captured(2), line.number);
        }
    }
    return links;
}

QString headingAnchor(const QString &heading)
{
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor.append(c);
        else if (c == QLatin1Char(' '))
            anchor.append(QLatin1Char('-'));
    }
    return anchor;
}

QStringList headingAnchors(const QString &markdown)
{
    static const QRegularExpression atxHeading(QStringLiteral("^ {0,3}#{1,6}(?:[ \\t]+(.*?))?(?:[ \\t]+#+)?[ \\t]*$"));
    QStringList anchors;
    for (const ProseLine &line : proseLines(markdown)) {
        const QRegularExpressionMatch match = atxHeading.match(line.original);
        if (!match.hasMatch())
            continue;
        const QString anchor = headingAnchor(match.captured(1));
        QString unique = anchor;
        for (int n = 1; anchors.contains(unique); ++n)
            unique = anchor + QLatin1Char('-') + QString::number(n);
        anchors.append(unique);
    }
    return anchors;
}

QStringList brokenLinks(const QString &markdownFile)
{
    QStringList broken;
    for (const MarkdownLink &link : relativeLinks(readText(markdownFile))) {
        const auto report = [&](const QString &why) {
            broken.append(QStringLiteral("line %1: %2: %3").arg(link.line).arg(link.target, why));
        };
        if (link.target.isEmpty()) {
            report(QStringLiteral("no target"));
            continue;
        }
        const Resolved resolved = resolve(markdownFile, link.target);
        const QFileInfo target(resolved.path);
        if (!target.exists()) {
            report(QStringLiteral("no such file or folder"));
            continue;
        }
        // Anchors of other files (a source file's #L10) are GitHub's, not a heading's.
        if (resolved.fragment.isEmpty() || !target.isFile() || target.suffix() != QLatin1String("md"))
            continue;
        if (!headingAnchors(readText(resolved.path)).contains(resolved.fragment))
            report(QStringLiteral("no heading with that anchor"));
    }
    return broken;
}

QStringList linkedFiles(const QString &markdownFile)
{
    QStringList files;
    for (const MarkdownLink &link : relativeLinks(readText(markdownFile))) {
        const Resolved resolved = resolve(markdownFile, link.target);
        if (QFileInfo(resolved.path).isFile() && !files.contains(resolved.path))
            files.append(resolved.path);
    }
    return files;
}
