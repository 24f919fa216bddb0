// The chart control: its skin attributes, the pie's colours, direction and
// legend, and the bars' pictures, drawn offscreen.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "controls/ChartViewUI.h"
#include "controls/RegisterControls.h"
#include "dui/ControlFactory.h"

namespace ivra::testing {
namespace {

using controls::ChartViewUI;

QImage Draw(ChartViewUI& chart) {
    return chart.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QRgb PieColour(int i) {
    return ChartViewUI::kPieColours[static_cast<size_t>(i)];
}

TEST(ChartViewTest, SkinsCreateItAndItsAttributesCompareExactly) {
    controls::RegisterControlClasses();
    for (const char* tag : {"ChartView", "ChartViewUI"}) {
        std::unique_ptr<QWidget> made(dui::ControlFactory::Instance().CreateControl(QString::fromLatin1(tag), nullptr));
        EXPECT_NE(qobject_cast<ChartViewUI*>(made.get()), nullptr) << tag;
    }

    struct Case {
        const char* attribute;
        const char* value;
        const char* expectView;
        bool expectShowText;
        bool expectShowHtml;
    };
    const Case cases[] = {
        {"view", "histpgram", "histpgram", true, false}, {"view", "pie", "pie", true, false},
        {"view", "Histpgram", "pie", true, false},       {"showtext", "true", "pie", true, false},
        {"showtext", "True", "pie", false, false},       {"showtext", "1", "pie", false, false},
        {"showhtml", "true", "pie", true, true},         {"showhtml", "TRUE", "pie", true, false},
    };
    for (const Case& c : cases) {
        ChartViewUI chart;
        EXPECT_TRUE(chart.setProperty(c.attribute, QString::fromLatin1(c.value)));
        EXPECT_EQ(chart.ViewName(), QString::fromLatin1(c.expectView)) << c.attribute << "=" << c.value;
        EXPECT_EQ(chart.ShowText(), c.expectShowText) << c.attribute << "=" << c.value;
        EXPECT_EQ(chart.ShowHtml(), c.expectShowHtml) << c.attribute << "=" << c.value;
    }
    // A text that is no view keeps the bar view once chosen.
    ChartViewUI chart;
    chart.setProperty("view", QStringLiteral("histpgram"));
    chart.setProperty("view", QStringLiteral("donut"));
    EXPECT_EQ(chart.GetView(), ChartViewUI::View::kBars);
}

TEST(ChartViewTest, PieSlicesRunClockwiseFromTheRightInTheirColours) {
    // 200 x 120 without a legend: a circle of 110 at (45, 5), centre (100, 60).
    ChartViewUI chart;
    chart.resize(200, 120);
    chart.SetShowText(false);
    chart.AddItem(QStringLiteral("only"), 0.25);
    EXPECT_EQ(Draw(chart).pixel(100, 60), PieColour(0));
    EXPECT_EQ(Draw(chart).pixel(60, 60), PieColour(0));  // a full disc

    // Two halves: the first runs from the right down to the left (below the
    // centre), the second back over the top.
    chart.AddItem(QStringLiteral("second"), 0.25);
    QImage halves = Draw(chart);
    EXPECT_EQ(halves.pixel(100, 90), PieColour(0));
    EXPECT_EQ(halves.pixel(100, 30), PieColour(1));

    // Colours go round after 18 items: item 18 takes the first colour again.
    std::vector<ChartViewUI::Item> many(19, {QStringLiteral("x"), 0});
    many[18].value = 1;
    chart.SetItems(many);
    EXPECT_EQ(Draw(chart).pixel(100, 60), PieColour(0));

    // Values that sum to nothing draw the outline but no slice.
    chart.SetItems({{QStringLiteral("a"), 0}, {QStringLiteral("b"), 0}});
    const QRgb centre = Draw(chart).pixel(100, 60);
    for (QRgb colour : ChartViewUI::kPieColours) EXPECT_NE(centre, colour);
}

TEST(ChartViewTest, PieLegendShowsOneSquareAndNamePerItem) {
    // 300 x 120 with a legend: f = 190, d = 110, circle at (45, 5); legend
    // squares at x = 165, from y = max(5, (110 - 44) / 2) = 33, 22 apart.
    ChartViewUI chart;
    chart.resize(300, 120);
    chart.SetTextColour(Qt::black);
    chart.SetItems({{QStringLiteral("WWWW"), 1}, {QStringLiteral("WWWW"), 3}});
    const QImage image = Draw(chart);
    EXPECT_EQ(image.pixel(165 + 9, 33 + 9), PieColour(0));
    EXPECT_EQ(image.pixel(165 + 9, 55 + 9), PieColour(1));
    bool nameDrawn = false;
    for (int x = 188; x < 260 && !nameDrawn; ++x) {
        for (int y = 33; y < 51 && !nameDrawn; ++y) nameDrawn = qGray(image.pixel(x, y)) < 100;
    }
    EXPECT_TRUE(nameDrawn);
    EXPECT_EQ(image.pixel(60, 60), PieColour(1));

    // Without the legend the circle takes the middle: f = 290, x = 95.
    chart.SetShowText(false);
    const QImage plain = Draw(chart);
    EXPECT_NE(plain.pixel(60, 60), PieColour(1));
    EXPECT_EQ(plain.pixel(170, 80), PieColour(0));
}

TEST(ChartViewTest, BarsStretchThePillarPictureToEachValueAndForgetMissingPictures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString pillar = dir.filePath(QStringLiteral("pillar.png"));
    ASSERT_TRUE(red.save(pillar));

    // 100 x 100 without names: bars of 10 with a gap of 2 * (100 / 10) = 20,
    // so bar 0 spans x 20..29 and bar 1 x 50..59; the largest fills 100.
    ChartViewUI chart;
    chart.resize(100, 100);
    chart.setProperty("view", QStringLiteral("histpgram"));
    chart.setProperty("showtext", QStringLiteral("false"));
    chart.setProperty("pillarimage", pillar);
    chart.setProperty("pillarimagewidth", 10);
    chart.SetItems({{QStringLiteral("half"), 50}, {QStringLiteral("full"), 100}});
    QImage image = Draw(chart);
    EXPECT_EQ(image.pixel(25, 95), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(25, 51), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(25, 45), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(55, 2), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(40, 95), qRgb(255, 0, 0));  // the gap between them

    // Names below the bars take the bottom 25 pixels.
    chart.SetShowText(true);
    image = Draw(chart);
    EXPECT_EQ(image.pixel(55, 70), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(55, 80), qRgb(255, 0, 0));

    // No width, no largest value or no picture: nothing drawn, nothing fails.
    chart.SetPillarWidth(0);
    EXPECT_NE(Draw(chart).pixel(55, 50), qRgb(255, 0, 0));
    chart.SetPillarWidth(10);
    chart.SetItems({{QStringLiteral("none"), 0}, {QStringLiteral("less"), -5}});
    EXPECT_NE(Draw(chart).pixel(25, 70), qRgb(255, 0, 0));
    chart.SetPillarImage(dir.filePath(QStringLiteral("missing.png")));
    chart.setProperty("shadowimage", dir.filePath(QStringLiteral("missing.png")));
    Draw(chart);
    EXPECT_TRUE(chart.PillarImage().isEmpty());
    EXPECT_TRUE(chart.ShadowImage().isEmpty());
}

}  // namespace
}  // namespace ivra::testing
