// The update item rows as the settings window gets them: the version number
// of each selector entry's open command channel (cable or receiver), 0 for
// an absent device, and the program's row with the installed version.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimKeyboardCatalogue.h"
#include "SimReceiver.h"
#include "TemporaryFolder.h"
#include "base/UiLoop.h"
#include "services/DeviceService.h"

namespace ivra {
namespace {

// Keeps the test keyboard catalogue's slots, options and pages but takes the update rows from the
// shipped catalogue.
DeviceCatalogue KeyboardWithUpdateRows() {
    const DeviceCatalogue keyboard = testing::KeyboardCatalogue();
    return DeviceCatalogue(keyboard.Slots(), keyboard.Options(), keyboard.Pages(),
                           DeviceCatalogue::Shipped().UpdateItems());
}

class UpdateItemsTest : public ::testing::Test {
protected:
    // service_ receives catalogue_ and backend_, which are declared before it and so are built
    // first; the declaration order must keep that.
    UpdateItemsTest() : catalogue_(KeyboardWithUpdateRows()), service_(catalogue_, &backend_) {
        backend_.SetInstantTimeouts(true);
        service_.SetDataRoots(dataRoot_.Path(), IVRA_SOURCE_DIR);
        // Distinct versions for keyboard and receiver show which node a row's value came from.
        keyboard_->SetVersionNumber(0x0123);
        receiver_->SetVersionNumber(0x0456);
    }

    void Pass() {
        // One scan pass; pumping the UI loop then runs any work queued on it during the pass
        // before the rows are read.
        ASSERT_EQ(service_.ScanOnce(), ScanPassResult::kDone);
        loop_.Pump();
    }
    // The current versions in table order.
    std::vector<int32_t> CurrentVersions() {
        std::vector<int32_t> versions;
        // 105 is passed as the program's installed version and comes back in the program's row.
        for (const UpdateItemRow& row : service_.UpdateItems(105)) versions.push_back(row.currentVersion);
        return versions;
    }

    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_;
    sim::TemporaryFolder dataRoot_{"ivra-update-items"};
    DeviceService service_;
    std::shared_ptr<sim::SimKeyboard> keyboard_ = std::make_shared<sim::SimKeyboard>();
    std::shared_ptr<sim::SimReceiver> receiver_ = std::make_shared<sim::SimReceiver>(keyboard_);
};

TEST_F(UpdateItemsTest, RowsCarryTheOpenCommandChannelsVersionAndTheProgramsOwn) {
    using Versions = std::vector<int32_t>;
    // Four device rows read 0 with nothing open, and the program row reads 105.
    EXPECT_EQ(CurrentVersions(), (Versions{0, 0, 0, 0, 105})) << "before the devices are built";
    ASSERT_TRUE(service_.BuildDevices(loop_, loop_, nullptr, {}, clock_));
    EXPECT_EQ(CurrentVersions(), (Versions{0, 0, 0, 0, 105})) << "no device present";

    backend_.Plug(receiver_);
    Pass();
    EXPECT_EQ(CurrentVersions(), (Versions{0x0456, 0, 0, 0, 105})) << "through the receiver: the receiver's node";
    // With both plugged, the first row switches to the keyboard's 0x0123, so the cable connection
    // is expected to win over the receiver.
    backend_.Plug(keyboard_);
    Pass();
    EXPECT_EQ(CurrentVersions(), (Versions{0x0123, 0, 0, 0, 105})) << "by cable: the keyboard's node";

    // Unplugging both brings the device rows back to 0.
    backend_.Unplug(backend_.IdOf(*keyboard_));
    backend_.Unplug(backend_.IdOf(*receiver_));
    Pass();
    EXPECT_EQ(CurrentVersions(), (Versions{0, 0, 0, 0, 105}));
    const std::vector<UpdateItemRow> rows = service_.UpdateItems(105);
    EXPECT_EQ(rows[4].modelCode, "ALL");
    EXPECT_EQ(rows[2].modelCode, catalogue_.UpdateItems()[2].modelCode) << "the other columns are the table's";
}

}  // namespace
}  // namespace ivra
