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
// narrows it, a chosen entry gives its stored name, and a typed name that no
// entry has is taken as it is.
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

    dialog.Filter()->setText(QStringLiteral("STEAM"));
    ASSERT_EQ(dialog.List()->count(), 2);
    EXPECT_EQ(Shown(dialog).last(), QStringLiteral("Steam (steam)"));
    dialog.List()->setCurrentRow(1);
    EXPECT_EQ(dialog.ChosenName(), QStringLiteral("steam"));
    EXPECT_TRUE(ok->isEnabled());

    dialog.Filter()->setText(QStringLiteral("  witcher3.exe "));
    EXPECT_EQ(dialog.List()->count(), 0);
    EXPECT_EQ(dialog.ChosenName(), QStringLiteral("witcher3.exe"));
    EXPECT_TRUE(ok->isEnabled());
}

}  // namespace
}  // namespace ivra::profile::ui
