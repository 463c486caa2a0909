#include "ui/languagemenu.h"

#include <QAction>
#include <QActionGroup>

LanguageMenu::LanguageMenu(LanguageSwitch &languages, QWidget *parent)
    : QMenu(parent), languages(languages)
{
    setObjectName(QStringLiteral("menuLanguage"));
    auto *group = new QActionGroup(this);
    // Not translated: a language is always named in its own words, and its
    // key is its own first letter.
    russian = addAction(QStringLiteral("&Русский"));
    russian->setObjectName(QStringLiteral("actionLanguageRussian"));
    english = addAction(QStringLiteral("&English"));
    english->setObjectName(QStringLiteral("actionLanguageEnglish"));
    for (QAction *entry : {russian, english}) {
        entry->setCheckable(true);
        group->addAction(entry);
    }
    connect(russian, &QAction::triggered, this, [this] { choose(Language::Russian); });
    connect(english, &QAction::triggered, this, [this] { choose(Language::English); });
    showCurrent();
}

void LanguageMenu::choose(Language language)
{
    const bool switched = languages.apply(language);
    showCurrent();
    if (switched && !storeLanguage(language))
        emit storeFailed();
}

void LanguageMenu::showCurrent()
{
    russian->setChecked(languages.current() == Language::Russian);
    english->setChecked(languages.current() == Language::English);
}
