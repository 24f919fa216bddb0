// A chart ("ChartView") of named values: a pie with a legend beside it, or a
// row of bars, each a stretched picture, with their names below.
//
// Skin attributes (properties): "view" ("pie" or "histpgram", the skin's
// spelling of the bar view; "histogram" is taken as well, any other text
// keeps the view), "shadowimage" and "shadowimageheight" (a picture under
// the bars), "pillarimage" and "pillarimagewidth" (the picture of one bar
// and its width), "showtext" and "showhtml" (exactly "true" turns each on,
// any other text off; the legend is shown and plain at first) and
// "fontindex" (the window's font of that index for plain legend texts).
//
// The pie: slice i takes colour i of kPieColours (round and round), clockwise
// from the right. A picture that cannot be read is forgotten. Values that sum
// to nothing draw no slices, bars without a positive width draw nothing, and
// a largest value of nothing or less leaves every bar flat.
#pragma once

#include <QColor>
#include <QFrame>
#include <QRgb>
#include <QString>
#include <array>
#include <vector>

class QPainter;

namespace ivra::controls {

class ChartViewUI : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString view READ ViewName WRITE SetViewName)
    Q_PROPERTY(QString shadowimage READ ShadowImage WRITE SetShadowImage)
    Q_PROPERTY(int shadowimageheight READ ShadowImageHeight WRITE SetShadowImageHeight)
    Q_PROPERTY(QString pillarimage READ PillarImage WRITE SetPillarImage)
    Q_PROPERTY(int pillarimagewidth READ PillarWidth WRITE SetPillarWidth)
    Q_PROPERTY(QString showtext READ ShowTextText WRITE SetShowTextText)
    Q_PROPERTY(QString showhtml READ ShowHtmlText WRITE SetShowHtmlText)
    Q_PROPERTY(int fontindex READ FontIndex WRITE SetFontIndex)
public:
    static constexpr const char* kClassName = "ChartView";

    enum class View { kPie = 0, kBars = 1 };

    struct Item {
        QString name;
        double value = 0;
    };

    // ARGB; item i is drawn in entry i mod 18.
    static constexpr std::array<QRgb, 18> kPieColours = {
        0xFF3F96F5, 0xFFFF5A01, 0xFF6AF4C0, 0xFFF5EA6A, 0xFFFC7B97, 0xFFA2F53F, 0xFF9D90FC, 0xFFD290FC, 0xFF7FB0CB,
        0xFFF4C471, 0xFFA2C285, 0xFFBD1717, 0xFFBD17B3, 0xFF6117BD, 0xFF172BBD, 0xFF12884C, 0xFF887912, 0xFF882612};
    static constexpr int kPieLegendWidth = 100;
    static constexpr int kBarLegendHeight = 25;

    explicit ChartViewUI(QWidget* parent = nullptr);

    void AddItem(const QString& name, double value);
    void SetItems(std::vector<Item> items);
    const std::vector<Item>& Items() const { return items_; }

    View GetView() const { return view_; }
    void SetView(View view);
    QString ViewName() const;
    void SetViewName(const QString& name);

    QString ShadowImage() const { return shadowImage_; }
    void SetShadowImage(const QString& file);
    int ShadowImageHeight() const { return shadowHeight_; }
    void SetShadowImageHeight(int height);
    QString PillarImage() const { return pillarImage_; }
    void SetPillarImage(const QString& file);
    int PillarWidth() const { return pillarWidth_; }
    void SetPillarWidth(int width);

    bool ShowText() const { return showText_; }
    void SetShowText(bool show);
    bool ShowHtml() const { return showHtml_; }
    void SetShowHtml(bool html);
    QString ShowTextText() const { return BoolText(showText_); }
    void SetShowTextText(const QString& text) { SetShowText(text == QLatin1String("true")); }
    QString ShowHtmlText() const { return BoolText(showHtml_); }
    void SetShowHtmlText(const QString& text) { SetShowHtml(text == QLatin1String("true")); }

    int FontIndex() const { return fontIndex_; }
    void SetFontIndex(int index);
    // The colour of plain legend texts (its alpha is not used: black at first).
    QColor TextColour() const { return textColour_; }
    void SetTextColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    static QString BoolText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
    void PaintPie(QPainter& painter);
    void PaintBars(QPainter& painter);
    void DrawLegendText(QPainter& painter, const QRect& box, const QString& text, Qt::Alignment alignment);

    std::vector<Item> items_;
    View view_ = View::kPie;
    QString shadowImage_;
    int shadowHeight_ = 0;
    QString pillarImage_;
    int pillarWidth_ = 0;
    QColor textColour_ = Qt::black;
    bool showHtml_ = false;
    bool showText_ = true;
    int fontIndex_ = -1;
};

}  // namespace ivra::controls
