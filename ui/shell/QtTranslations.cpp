/*
 * Holds one translator for Qt's own texts and swaps it into the application on each Load; the
 * destructor takes it out again.
 */
#include "shell/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ivra::shell {

QtTranslations::QtTranslations() : translator_(std::make_unique<QTranslator>()) {}

QtTranslations::~QtTranslations() {
    // Skipped when the application object is already gone.
    if (installed_ && QCoreApplication::instance() != nullptr) QCoreApplication::removeTranslator(translator_.get());
}

bool QtTranslations::Load(const QLocale& locale, QString* error) {
    // The old texts are removed first, so a failed load or an English locale leaves Qt's built-in
    // English rather than the previous language.
    if (installed_) {
        QCoreApplication::removeTranslator(translator_.get());
        installed_ = false;
    }
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks for qtbase files named with "_" before the locale, such as qtbase_de for German, in
    // Qt's translations folder.
    if (!translator_->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        if (error) {
            *error = QStringLiteral("no qtbase translation for %1 in %2 (Debian: qt6-translations-l10n)")
                         .arg(locale.name(), folder);
        }
        return false;
    }
    installed_ = QCoreApplication::installTranslator(translator_.get());
    return installed_;
}

}  // namespace ivra::shell
