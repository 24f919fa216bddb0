/*
 * Decodes an apply result into the macro message and a per-part failure check, and reads the
 * primary screen size.
 */
#include "profile/ApplyNotices.h"

#include <QGuiApplication>
#include <QScreen>

namespace ivra::profile::ui {

std::optional<ApplyNotice> MacroNotice(const ApplyResult& result) {
    const PartResult* macros = result.Find(DevicePart::kMacros);
    if (macros == nullptr || macros->Ok()) return std::nullopt;
    // Events that do not fit take precedence: their count becomes the message's number and any
    // reason is dropped.
    if (macros->excess > 0) return ApplyNotice{"message_text_16", macros->excess, {}};
    return ApplyNotice{"message_text_7", -1, macros->reason};
}

bool PartNotWritten(const ApplyResult& result, DevicePart part) {
    const PartResult* found = result.Find(part);
    return found != nullptr && !found->Ok();
}

ScreenSize PrimaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    return {screen->geometry().width(), screen->geometry().height()};
}

}  // namespace ivra::profile::ui
