// What the window tells the user after a profile (or part of one) was
// applied to a device, decoded from the typed result, and the screen size
// the devices that scale to the screen are applied with.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "drivers/ApplyResult.h"
#include "services/DeviceService.h"

namespace ivra::profile::ui {

// One message: a language key, the number its "%d" takes (-1: none) and,
// where known, why the part did not reach the device.
struct ApplyNotice {
    const char* textKey = "";
    int number = -1;
    std::string reason;
};

// The macros' message: "message_text_16" with the number of events too
// many for the device's memory, "message_text_7" when they did not reach
// the device for another reason; none when they were written or there were
// none to write.
std::optional<ApplyNotice> MacroNotice(const ApplyResult& result);

// Whether `part` was applied and did not reach the device (away, refused
// or failed).
bool PartNotWritten(const ApplyResult& result, DevicePart part);

// The primary screen's size; zero without a screen.
ScreenSize PrimaryScreenSize();

// How long the window waits for another program's hold of a kind folder:
// short, so that it never hangs on a busy folder; the operation says it
// could not be done instead.
constexpr std::chrono::milliseconds kWindowLockWait{100};

}  // namespace ivra::profile::ui
