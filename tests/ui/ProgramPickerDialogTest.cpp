#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "profile/ProgramPickerDialog.h"

namespace ivra::profile::ui {
namespace {

QStringList Shown(const ProgramPickerDialog& dialog) {
    QStringList texts;
    for (int i = 0; i < dialog.List()->count(); ++i) texts << dialog.List()->item(i)->text();
    return texts;
}

// The list is grouped under headings that cannot be chosen, the filter
// narrows it and chooses an entry, and a typed name that no entry matches is
// taken as it is.
TEST(ProgramPickerDialogTest, FiltersChoosesAndTakesATypedName) {
    ProgramPickerDialog dialog({{"firefox-esr (Firefox)", "firefox-esr", true},
                                {"Game.exe", "Game.exe", true},
                                {"Steam (steam)", "steam", false}});
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("program_picker_ok"));
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(dialog.List()->count(), 5);  // two headings, three programs
    EXPECT_EQ(dialog.List()->item(0)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(dialog.List()->item(3)->flags(), Qt::NoItemFlags);
    EXPECT_FALSE(ok->isEnabled());

    // A part of a name chooses the first entry it matches, never itself;
    // the entry of that very name wins over the first.
    dialog.Filter()->setText(QStringLiteral("STEA"));
    ASSERT_EQ(dialog.List()->count(), 2);
    EXPECT_EQ(Shown(dialog).last(), QStringLiteral("Steam (steam)"));
    EXPECT_EQ(dialog.ChosenName(), QStringLiteral("steam"));
    EXPECT_TRUE(ok->isEnabled());
    dialog.Filter()->setText(QStringLiteral("e"));
    EXPECT_EQ(dialog.ChosenName(), QStringLiteral("firefox-esr"));
    dialog.Filter()->setText(QStringLiteral("game.EXE"));
    EXPECT_EQ(dialog.ChosenName(), QStringLiteral("Game.exe"));

    dialog.Filter()->setText(QStringLiteral("  witcher3.exe "));
    EXPECT_EQ(dialog.List()->count(), 0);
    EXPECT_EQ(dialog.ChosenName(), QStringLiteral("witcher3.exe"));
    EXPECT_TRUE(ok->isEnabled());
}

}  // namespace
}  // namespace ivra::profile::ui
