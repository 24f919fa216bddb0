/*
 * Draws the named values as a pie or a row of bars and keeps the skin-set attributes that shape
 * them. Every setter stores its value and schedules a repaint. paintEvent picks PaintPie or
 * PaintBars by the view, and both hand each name to DrawLegendText, which lays it out as rich text
 * or as one elided plain line. Skin pictures are loaded at paint time through SkinImage, and a
 * name that yields no picture is cleared then, so it is not tried again.
 */
#include "controls/ChartViewUI.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "controls/ControlNotify.h"
#include "controls/SkinImage.h"
#include "dui/PaintManager.h"

namespace ivra::controls {

ChartViewUI::ChartViewUI(QWidget* parent) : QFrame(parent) {}

void ChartViewUI::AddItem(const QString& name, double value) {
    items_.push_back({name, value});
    update();
}

void ChartViewUI::SetItems(std::vector<Item> items) {
    items_ = std::move(items);
    update();
}

void ChartViewUI::SetView(View view) {
    view_ = view;
    update();
}

QString ChartViewUI::ViewName() const {
    // The bar view reads back as "histpgram", so a view name written and read again keeps the
    // skin's spelling.
    return view_ == View::kPie ? QStringLiteral("pie") : QStringLiteral("histpgram");
}

// Unknown names match neither test and leave the view as it was.
void ChartViewUI::SetViewName(const QString& name) {
    if (name == QLatin1String("pie")) SetView(View::kPie);
    if (name == QLatin1String("histpgram") || name == QLatin1String("histogram")) SetView(View::kBars);
}

void ChartViewUI::SetShadowImage(const QString& file) {
    shadowImage_ = file;
    update();
}

void ChartViewUI::SetShadowImageHeight(int height) {
    shadowHeight_ = height;
    update();
}

void ChartViewUI::SetPillarImage(const QString& file) {
    pillarImage_ = file;
    update();
}

void ChartViewUI::SetPillarWidth(int width) {
    pillarWidth_ = width;
    update();
}

void ChartViewUI::SetShowText(bool show) {
    showText_ = show;
    update();
}

void ChartViewUI::SetShowHtml(bool html) {
    showHtml_ = html;
    update();
}

void ChartViewUI::SetFontIndex(int index) {
    fontIndex_ = index;
    update();
}

void ChartViewUI::SetTextColour(const QColor& colour) {
    textColour_ = colour;
    update();
}

void ChartViewUI::paintEvent(QPaintEvent* e) {
    // A repaint that touches nothing inside the widget skips all drawing, the frame included.
    if (!e->rect().intersects(rect())) return;
    QFrame::paintEvent(e);
    QPainter painter(this);
    if (view_ == View::kPie) {
        PaintPie(painter);
    } else {
        PaintBars(painter);
    }
}

void ChartViewUI::PaintPie(QPainter& painter) {
    const int n = static_cast<int>(items_.size());
    if (n == 0) return;
    double sum = 0;
    for (const Item& item : items_) sum += item.value;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The legend column, when shown, takes kPieLegendWidth off the right. f and g are the area
    // left after 5-pixel margins, and the pie is the largest centred square in it. Example: a
    // 300x200 widget with text gives f = 190, g = 190, d = 190, x = 5, y = 5. The 22-pixel legend
    // rows are centred vertically but never start above 5.
    const int legend = showText_ ? kPieLegendWidth : 0;
    const int f = width() - (legend + 10);
    const int g = height() - 10;
    const int d = std::min(f, g);
    const int x = (f - d) / 2 + 5;
    const int y = (g - d) / 2 + 5;
    int legendTop = std::max(5, (g - 22 * n) / 2);

    // A soft shadow, then an outline, under the slices.
    painter.setBrush(QColor::fromRgba(0x1E1E1E1E));
    // The shadow reaches 4 pixels past the pie and the outline 1 pixel, so each shows only as a
    // rim around the slices.
    painter.drawEllipse(QRectF(x - 4, y - 4, d + 8, d + 8));
    painter.setBrush(QColor::fromRgba(0x64646464));
    painter.drawEllipse(QRectF(x - 1, y - 1, d + 2, d + 2));

    // Slices run clockwise from the right; Qt's angles run the other way, in
    // sixteenths of a degree. Values summing to nothing have no shares.
    float start = 0;
    for (int i = 0; i < n; ++i) {
        // Colours cycle, so items 0 and 18 share one. The legend swatch uses the colour even when
        // no slice is drawn.
        const QColor colour = QColor::fromRgba(kPieColours[static_cast<size_t>(i) % kPieColours.size()]);
        if (sum > 0) {
            // Each sweep is the item's share of 360 degrees: values 1 and 3 give 90 and 270. start
            // accumulates so slices abut.
            const auto sweep = static_cast<float>(items_[static_cast<size_t>(i)].value / sum * 360.0);
            painter.setBrush(colour);
            painter.drawPie(QRectF(x, y, d, d), static_cast<int>(std::lround(-start * 16)),
                            static_cast<int>(std::lround(-sweep * 16)));
            start += sweep;
        }
        if (!showText_) continue;
        // A legend row is 18 pixels high, with an 18-pixel swatch at its left and the name
        // starting 23 pixels past the swatch's left edge. Rows outside the widget are skipped but
        // still advance legendTop.
        const QRect cell(x + d + 10, legendTop, legend + 18, 18);
        if (cell.intersects(rect())) {
            painter.fillRect(QRect(x + d + 10, legendTop, 18, 18), colour);
            const QRect text(QPoint(x + d + 33, legendTop), cell.bottomRight());
            DrawLegendText(painter, text, items_[static_cast<size_t>(i)].name, Qt::AlignLeft | Qt::AlignVCenter);
        }
        legendTop += 22;
    }
}

void ChartViewUI::PaintBars(QPainter& painter) {
    const int legend = showText_ ? kBarLegendHeight : 0;
    const int baseline = height() - legend;
    // The shadow is drawn before the empty check, so it shows even with no items or no pillar
    // width. It is stretched across the full width with its bottom on the baseline.
    if (!shadowImage_.isEmpty()) {
        const QPixmap shadow = SkinImage(this, shadowImage_);
        if (shadow.isNull()) {
            shadowImage_.clear();
        } else {
            painter.drawPixmap(QRect(0, baseline - shadowHeight_, width(), shadowHeight_), shadow);
        }
    }
    if (items_.empty() || pillarWidth_ <= 0) return;

    double largest = 0;
    for (const Item& item : items_) largest = std::max(largest, item.value);
    const int available = height() - legend;
    // The gap is twice the number of whole pillar widths that fit across the widget. A 200-pixel
    // widget with 20-pixel pillars gives gap 20, so bar k starts at 20 + 40k.
    const int gap = 2 * (width() / pillarWidth_);
    QPixmap pillar = pillarImage_.isEmpty() ? QPixmap() : SkinImage(this, pillarImage_);
    if (!pillarImage_.isEmpty() && pillar.isNull()) pillarImage_.clear();

    for (size_t k = 0; k < items_.size(); ++k) {
        const int left = gap + static_cast<int>(k) * (pillarWidth_ + gap);
        // Bars scale so the largest value fills the height above the legend: with available 100
        // and largest 8, a value of 2 is 25 pixels. Negative shares clamp to flat.
        const double share = largest > 0 ? available * items_[k].value / largest : 0;
        const int barHeight = std::max(0, static_cast<int>(share));
        // Without a readable pillar picture no bar is drawn, though the names still are.
        if (!pillar.isNull() && barHeight > 0) {
            painter.drawPixmap(QRect(left, baseline - barHeight, pillarWidth_, barHeight), pillar);
        }
        if (showText_) {
            // Each name box is centred under its bar and reaches one gap past it on either side,
            // so neighbouring boxes overlap.
            const QRect text(left - gap, baseline, pillarWidth_ + 2 * gap, legend);
            DrawLegendText(painter, text, items_[k].name, Qt::AlignCenter);
        }
    }
}

void ChartViewUI::DrawLegendText(QPainter& painter, const QRect& box, const QString& text, Qt::Alignment alignment) {
    // HTML names are laid out in a margin-free QTextDocument wrapped to the box width and centred
    // vertically by its laid-out height. They ignore the font index and the text colour.
    if (showHtml_) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setHtml(text);
        document.setTextWidth(box.width());
        document.setDefaultTextOption(QTextOption(alignment & Qt::AlignHorizontal_Mask));
        const qreal top = box.top() + (box.height() - document.size().height()) / 2;
        painter.save();
        painter.translate(box.left(), top);
        document.drawContents(&painter, QRectF(0, 0, box.width(), document.size().height()));
        painter.restore();
        return;
    }
    const dui::PaintManager* manager = PaintManagerOf(this);
    // Plain text uses the window's font at fontIndex_ when a paint manager is found and the index
    // is non-negative, else the widget's font. rgb() makes the colour opaque.
    painter.setFont(manager != nullptr && fontIndex_ >= 0 ? manager->GetFont(fontIndex_) : font());
    painter.setPen(QColor(textColour_.rgb()));
    // Names wider than the box are cut with a trailing ellipsis and kept to one line.
    const QString line = painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, static_cast<int>(alignment) | Qt::TextSingleLine, line);
}

}  // namespace ivra::controls
