// Qt's own texts (the file dialog's "Look in", "File name", its buttons and
// filters) in the window's language, from the translations Qt installs in
// its translations folder (Debian: qt6-translations-l10n).
#pragma once

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

namespace ivra::shell {

class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Replaces the installed texts by the locale's. English needs none. False
    // (Qt's English texts show) when Qt has no translation for the locale;
    // *error then names what is missing.
    bool Load(const QLocale& locale, QString* error = nullptr);

private:
    std::unique_ptr<QTranslator> translator_;
    bool installed_ = false;
};

}  // namespace ivra::shell
