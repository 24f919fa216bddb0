// What the window tells the user about the macros of a profile applied to a
// device, from the typed result of each part.
#include <gtest/gtest.h>

#include <string>

#include "profile/ApplyNotices.h"

namespace ivra::profile::ui {
namespace {

// Builds one part's result; reason and excess default to empty and zero.
PartResult Part(DevicePart part, PartOutcome outcome, std::string reason = {}, int excess = 0) {
    PartResult result(part);
    result.outcome = outcome;
    result.reason = std::move(reason);
    result.excess = excess;
    return result;
}

TEST(ApplyNoticesTest, MacrosThatDidNotReachTheDeviceAreTold) {
    struct Case {
        const char* what;
        PartResult macros;
        const char* textKey;  // empty: nothing is told
        int number;
        std::string reason;
    };
    // A number of -1 means no count is expected; only the unreadable-list case passes its reason
    // on, while the refused case passes on its excess of 12 instead.
    const Case cases[] = {
        {"written", Part(DevicePart::kMacros, PartOutcome::kWritten), "", -1, ""},
        {"none to write", Part(DevicePart::kMacros, PartOutcome::kNothingToWrite), "", -1, ""},
        {"too many events", Part(DevicePart::kMacros, PartOutcome::kRefused, "12 macro events too many", 12),
         "message_text_16", 12, ""},
        {"list unreadable", Part(DevicePart::kMacros, PartOutcome::kFailed, "no list"), "message_text_7", -1,
         "no list"},
        {"device away", Part(DevicePart::kMacros, PartOutcome::kAway), "message_text_7", -1, ""},
        {"only the keys failed", Part(DevicePart::kKeys, PartOutcome::kFailed, "keys"), "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ApplyResult result;
        // Settings are always written, so the macros entry alone decides the notice; in the last
        // case no macros part exists at all.
        result.Add(Part(DevicePart::kSettings, PartOutcome::kWritten));
        result.Add(c.macros);
        const std::optional<ApplyNotice> notice = MacroNotice(result);
        // An empty textKey marks the cases where no notice may be produced.
        if (std::string(c.textKey).empty()) {
            EXPECT_FALSE(notice.has_value());
            continue;
        }
        ASSERT_TRUE(notice.has_value());
        EXPECT_STREQ(notice->textKey, c.textKey);
        EXPECT_EQ(notice->number, c.number);
        EXPECT_EQ(notice->reason, c.reason);
    }
}

TEST(ApplyNoticesTest, APartIsNotWrittenOnlyWhenItWasAppliedAndFailed) {
    ApplyResult result;
    result.Add(Part(DevicePart::kKeys, PartOutcome::kAway));
    result.Add(Part(DevicePart::kMacros, PartOutcome::kNothingToWrite));
    // An away part counts as not written, but nothing-to-write does not, and a part never added is
    // never reported.
    EXPECT_TRUE(PartNotWritten(result, DevicePart::kKeys));
    EXPECT_FALSE(PartNotWritten(result, DevicePart::kMacros));
    EXPECT_FALSE(PartNotWritten(result, DevicePart::kProfile)) << "not applied";
}

}  // namespace
}  // namespace ivra::profile::ui
