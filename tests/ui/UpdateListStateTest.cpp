#include <gtest/gtest.h>

#include "shell/UpdateListState.h"

namespace ivra::shell {
namespace {

UpdateItemRow ProgramRow() {
    return {0, 1, 100, "NORVO", "all", "M40", "Ivra Wireless Manager", "Beta 1.0"};
}

UpdateItemRow DeviceRow() {
    return {2, 2, 0x0105, "NORVO", "K70", "K70_KB", "K70 keyboard", "1.05"};
}

update::UpdateReply Unreachable() {
    update::UpdateReply reply;
    reply.name = "no_link_server";  // compared without case
    return reply;
}

update::UpdateReply Named(int32_t status, const char* latest, const char* url = "") {
    update::UpdateReply reply;
    reply.name = "SERVICE NAME";
    reply.status = status;
    reply.latestVersionText = latest;
    reply.downloadUrl = url;
    return reply;
}

TEST(UpdateListStateTest, ProvisionalRowsNameTheProgramAndShowTheInstalledVersion) {
    const UpdateListState list({ProgramRow(), DeviceRow()});
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(list.Entries()[0].name, "AP");
    EXPECT_EQ(list.Entries()[0].currentVersionText, "Beta 1.0");  // decimal: the version label
    EXPECT_EQ(list.Entries()[1].name, "K70 keyboard");
    EXPECT_EQ(list.Entries()[1].currentVersionText, "V0105");  // any nonzero format is hexadecimal
    for (const UpdateListEntry& entry : list.Entries()) EXPECT_EQ(entry.status, UpdateRowStatus::kUpToDate);
}

TEST(UpdateListStateTest, RepliesDecideTheRowsAndTheResult) {
    struct Case {
        const char* what;
        std::vector<update::UpdateReply> replies;  // one per row of {program, device}, or none for an empty list
        CheckState result;
        int failures;
        UpdateRowStatus deviceStatus;
        const char* deviceLatest;
    };
    const Case cases[] = {
        {"every row unreachable",
         {Unreachable(), Unreachable()},
         CheckState::kNoInformation,
         2,
         UpdateRowStatus::kUpToDate,
         ""},
        // A reply without a name is no failure, so the result is up to date.
        {"one unreachable, one unnamed",
         {Unreachable(), update::UpdateReply{}},
         CheckState::kUpToDate,
         1,
         UpdateRowStatus::kUpToDate,
         ""},
        {"an update offered",
         {Unreachable(), Named(1, "V0106", "https://example.com/k70")},
         CheckState::kUpdatesFound,
         1,
         UpdateRowStatus::kUpdateAvailable,
         "V0106"},
        // Up to date shows no second version even when the reply names one.
        {"up to date",
         {Named(7, "Beta 1.0"), Named(7, "V0105")},
         CheckState::kUpToDate,
         0,
         UpdateRowStatus::kUpToDate,
         ""},
        {"a status outside the table",
         {Named(7, ""), Named(42, "V0200")},
         CheckState::kUpToDate,
         0,
         UpdateRowStatus::kUpToDate,
         ""},
    };
    for (const Case& c : cases) {
        UpdateListState list({ProgramRow(), DeviceRow()});
        for (size_t i = 0; i < c.replies.size(); ++i) list.ApplyReply(i, c.replies[i]);
        list.ApplyReply(5, Unreachable());  // no such row: ignored, not counted
        EXPECT_EQ(list.Result(), c.result) << c.what;
        EXPECT_EQ(list.Failures(), c.failures) << c.what;
        const UpdateListEntry& device = list.Entries()[1];
        EXPECT_EQ(device.status, c.deviceStatus) << c.what;
        EXPECT_EQ(device.latestVersionText, c.deviceLatest) << c.what;
        // The row keeps the item's own name and installed version.
        EXPECT_EQ(device.name, "K70 keyboard") << c.what;
        EXPECT_EQ(device.currentVersionText, "V0105") << c.what;
        EXPECT_EQ(list.Entries()[0].name, "Ivra Wireless Manager") << c.what;
    }
    EXPECT_EQ(UpdateListState({}).Result(), CheckState::kNoInformation);
}

TEST(UpdateListStateTest, OnlyTickedUpdatableRowsWaitForDownloadAndThenHoldTheWindow) {
    UpdateListState list({ProgramRow(), DeviceRow(), DeviceRow()});
    list.ApplyReply(0, Named(7, ""));
    list.ApplyReply(1, Named(1, "V0106", "https://example.com/a"));
    list.ApplyReply(2, Named(1, "V0107", "https://example.com/b"));
    EXPECT_TRUE(list.CloseAllowed());
    // The up-to-date row is ticked too, which must not matter; the last
    // row is not ticked.
    EXPECT_EQ(list.MarkForDownload({true, true, false}), std::vector<size_t>{1});
    EXPECT_EQ(list.Entries()[1].status, UpdateRowStatus::kDownloadWait);
    EXPECT_EQ(list.Entries()[2].status, UpdateRowStatus::kUpdateAvailable);
    EXPECT_FALSE(list.CloseAllowed());

    for (int s = 0; s <= 8; ++s) {
        const bool holds = s == 0 || (s >= 3 && s <= 6);
        EXPECT_EQ(AllowsClose(static_cast<UpdateRowStatus>(s)), !holds) << s;
        EXPECT_EQ(Updatable(static_cast<UpdateRowStatus>(s)), s == 1 || s == 2) << s;
    }
}

}  // namespace
}  // namespace ivra::shell
