// The window makes a kind's data folder (with its first profile) only when a
// device of that kind is present, as ivractl does: the keyboard that is
// plugged in gets one; the other keyboard page, whose keyboard never came,
// leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "KeyboardPageHarness.h"
#include "models/profile/ProfileStore.h"

namespace ivra {
namespace {

TEST(KindFoldersTest, OnlyThePresentKindGetsAFolder) {
    testing::KeyboardPageHarness harness;
    ASSERT_TRUE(harness.Start());
    const std::filesystem::path root = harness.DataRoot();
    QTRY_VERIFY(std::filesystem::exists(root / "keyboard" / ProfileStore::kListFileName));
    EXPECT_FALSE(std::filesystem::exists(root / "keyboard_7210")) << "a folder for a keyboard that is not there";
    EXPECT_FALSE(std::filesystem::exists(root / "mouse"));
}

}  // namespace
}  // namespace ivra
