#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the pages of the README and docs/ point at, read the way GitHub reads
// them, so that a page moved, renamed or cut short shows as a broken link
// before a reader finds it.

struct MarkdownLink
{
    QString target;  // as written, #anchor included
    int line = 0;    // from 1
};

// The links of a Markdown text that point into the repository: inline links
// and images, reference definitions, and HTML src and href. Code (fenced,
// indented, in backticks) holds no links; web addresses and mail links are
// not the repository's and are left out.
QList<MarkdownLink> relativeLinks(const QString &markdown);

// The anchor GitHub gives a heading: lower case, punctuation dropped, each
// space a hyphen.
QString headingAnchor(const QString &heading);

// The anchors of a text's headings, a repeated one numbered as GitHub does
// ("a", "a-1", ...).
QStringList headingAnchors(const QString &markdown);

// The links of a Markdown file that lead nowhere: to no file or folder, or
// to an anchor that the Markdown file they name does not have. One line each,
// "line N: target: why".
QStringList brokenLinks(const QString &markdownFile);

// The files that a Markdown file's links lead to (folders, missing files and
// anchors left out), as clean absolute paths.
QStringList linkedFiles(const QString &markdownFile);
