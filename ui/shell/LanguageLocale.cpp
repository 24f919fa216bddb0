/*
 * Maps a stored numeric language id to a Qt locale through a small fixed table, and maps a locale
 * to the font writing system its text needs; the locale feeds Qt's own translations, and the
 * writing system feeds the font check.
 */
#include "shell/LanguageLocale.h"

namespace ivra::shell {

QLocale LocaleOfLanguageId(int id) {
    struct Row {
        int id;
        QLocale::Language language;
        QLocale::Territory territory;
    };
    // A linear search over ten rows. An id no row has, 0 included, falls back to English (United
    // States).
    static constexpr Row kRows[] = {
        {2052, QLocale::Chinese, QLocale::China},        {1028, QLocale::Chinese, QLocale::Taiwan},
        {1033, QLocale::English, QLocale::UnitedStates}, {1054, QLocale::Thai, QLocale::Thailand},
        {1041, QLocale::Japanese, QLocale::Japan},       {1042, QLocale::Korean, QLocale::SouthKorea},
        {1049, QLocale::Russian, QLocale::Russia},       {1031, QLocale::German, QLocale::Germany},
        {1036, QLocale::French, QLocale::France},        {3082, QLocale::Spanish, QLocale::Spain},
    };
    for (const Row& row : kRows) {
        if (row.id == id) return QLocale(row.language, row.territory);
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QFontDatabase::WritingSystem WritingSystemOf(const QLocale& locale) {
    switch (locale.language()) {
        case QLocale::Chinese:
            // Taiwan and Hong Kong take the traditional script; any other territory, China
            // included, takes the simplified one.
            return locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
                       ? QFontDatabase::TraditionalChinese
                       : QFontDatabase::SimplifiedChinese;
        case QLocale::Japanese: return QFontDatabase::Japanese;
        case QLocale::Korean: return QFontDatabase::Korean;
        case QLocale::Thai: return QFontDatabase::Thai;
        case QLocale::Russian: return QFontDatabase::Cyrillic;
        // Every other language, German, French and Spanish included, counts as Latin.
        default: return QFontDatabase::Latin;
    }
}

}  // namespace ivra::shell
