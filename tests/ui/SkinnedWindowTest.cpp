// The keyboard page as the skin's style sheet draws it, as the program
// applies it at start: popups are readable, key legends fit their caps, and
// the window keeps its width whatever the panels show.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>

#include "KeyboardPageHarness.h"
#include "controls/DeviceKeyButtonUI.h"
#include "dui/SkinStyle.h"

namespace ivra::shell {
namespace {

constexpr int kEnglish = 1033;

class SkinnedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qApp->setStyleSheet(dui::LoadSkinStyleSheet(QStringLiteral(IVRA_SOURCE_DIR "/skin")));
        harness_.Window().SetStartLanguage(kEnglish);  // the longer texts
        ASSERT_TRUE(harness_.Start());
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    testing::KeyboardPageHarness harness_;
};

double Luminance(const QColor& colour) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast of two colours as the accessibility guidelines count it
// (1 to 21; text wants 4.5 at least).
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of the image have: a popup's background.
QColor Background(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

// The effect list and the tray menu show their text on a background it
// stands out from (the skin's light text on Qt's white did not).
TEST_F(SkinnedWindowTest, PopupsAreReadable) {
    harness_.OpenTab("deng_Op_tab");
    auto* combo = harness_.Control<QComboBox>("light_combo_modeSelect");
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QWidget* list = combo->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
    const QColor listText = combo->view()->palette().color(QPalette::Text);
    const QColor listBackground = Background(list->grab().toImage());
    EXPECT_GE(Contrast(listText, listBackground), 4.5)
        << listText.name().toStdString() << " on " << listBackground.name().toStdString();
    combo->hidePopup();

    QMenu* menu = harness_.Window().TrayMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    const QColor menuText = menu->palette().color(QPalette::WindowText);
    const QColor menuBackground = Background(menu->grab().toImage());
    EXPECT_GE(Contrast(menuText, menuBackground), 4.5)
        << menuText.name().toStdString() << " on " << menuBackground.name().toStdString();
    menu->hide();
}

// Every legend of the picture fits inside its cap ("Enter" on the narrow
// numpad key, "PgUp" and "PgDn" clear of the cap's edge).
TEST_F(SkinnedWindowTest, KeyLegendsFitTheirCaps) {
    QStringList clipped;
    for (auto* key : harness_.Page()->findChildren<controls::DeviceKeyButtonUI*>()) {
        if (key->isHidden() || key->text().isEmpty()) continue;
        const QRect area = key->LegendArea();
        const QRectF needed = QFontMetricsF(key->LegendFont())
                                  .boundingRect(QRectF(area), controls::DeviceKeyButtonUI::kLegendFlags, key->text());
        const QRectF cap = QRectF(key->rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (needed.width() > area.width() || needed.height() > area.height() ||
            !cap.adjusted(2, 1, -2, -1).contains(needed)) {
            clipped << key->text();
        }
    }
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral(", ")).toStdString();
}

// The window is 1000 pixels wide and stays so whatever effect is chosen
// (the custom effect's controls once widened it).
TEST_F(SkinnedWindowTest, TheWindowKeepsItsWidthForEveryEffect) {
    harness_.OpenTab("deng_Op_tab");
    auto* combo = harness_.Control<QComboBox>("light_combo_modeSelect");
    ASSERT_NE(combo, nullptr);
    const int width = harness_.Window().width();
    EXPECT_EQ(width, 1000);
    for (int effect = 0; effect < combo->count(); ++effect) {
        auto* view = qobject_cast<QListView*>(combo->view());
        if (view != nullptr && view->isRowHidden(effect)) continue;
        combo->setCurrentIndex(effect);
        emit combo->activated(effect);
        // A layout that outgrows the window widens it when Qt next lays out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(20);
        EXPECT_EQ(harness_.Window().width(), width) << combo->itemText(effect).toStdString();
    }
}

}  // namespace
}  // namespace ivra::shell
