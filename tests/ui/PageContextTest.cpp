// A page's panels are made by the include that holds them, and only where
// the page's device has the part the panel works on.
#include <gtest/gtest.h>

#include <QWidget>

#include "SimHidBackend.h"
#include "panels/PageContext.h"
#include "services/KindRegistry.h"

namespace ivra::panels {
namespace {

// An include as the dialog builder makes it: the holder named by the skin
// and the content built from its file.
QWidget* Include(QWidget& page, const char* holderName) {
    auto* holder = new QWidget(&page);
    holder->setObjectName(QString::fromLatin1(holderName));
    return new QWidget(holder);
}

TEST(PageContextTest, APanelIsMadeOnlyWhereTheDeviceHasItsPart) {
    sim::SimHidBackend backend;
    const DevicePtr keyboard = FindKindByName("keyboard")->makeDriver(DriverContext(backend));
    const DevicePtr pad = FindKindByName("MousePad")->makeDriver(DriverContext(backend));
    ASSERT_NE(keyboard->Lighting(), nullptr);
    ASSERT_NE(pad->Lighting(), nullptr);
    ASSERT_EQ(pad->Keys(), nullptr);
    ASSERT_EQ(pad->Macros(), nullptr);
    const PageServices services;

    QWidget keyboardPage;
    PageContext keyboardPanels(&keyboardPage, services);
    keyboardPanels.Bind(keyboard.get(), nullptr);
    keyboardPanels.AdoptPanel(Include(keyboardPage, "LightControlItem"));
    keyboardPanels.AdoptPanel(Include(keyboardPage, "keysetcontrolitem"));  // any case
    keyboardPanels.AdoptPanel(Include(keyboardPage, "SomethingElse"));
    EXPECT_NE(keyboardPanels.Light(), nullptr);
    EXPECT_NE(keyboardPanels.KeySet(), nullptr);
    EXPECT_EQ(keyboardPanels.Macros(), nullptr) << "not built yet";

    QWidget padPage;
    PageContext padPanels(&padPage, services);
    padPanels.Bind(pad.get(), nullptr);
    padPanels.AdoptPanel(Include(padPage, "LightControlItem"));
    padPanels.AdoptPanel(Include(padPage, "KeySetControlItem"));
    padPanels.AdoptPanel(Include(padPage, "MacroControlItem"));
    EXPECT_NE(padPanels.Light(), nullptr);
    EXPECT_EQ(padPanels.KeySet(), nullptr);
    EXPECT_EQ(padPanels.Macros(), nullptr);
    padPanels.OnKeyClicked(3);  // no panel to reach: nothing happens
}

}  // namespace
}  // namespace ivra::panels
