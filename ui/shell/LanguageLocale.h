// What a language id of "Language.config" (a Windows language id, as the
// settings store it) means to Qt: its locale, for Qt's own texts, and the
// writing system a font must cover to show it.
#pragma once

#include <QFontDatabase>
#include <QLocale>

namespace ivra::shell {

// The locale of a language id; English (United States) for an id the table
// does not know.
QLocale LocaleOfLanguageId(int id);

// The writing system the language's texts are written in.
QFontDatabase::WritingSystem WritingSystemOf(const QLocale& locale);

}  // namespace ivra::shell
