/*
 * Answers line-based queries from a test on standard input, one line each on standard output,
 * about where widgets sit on screen and whether they are usable. A socket notifier on stdin calls
 * ReadRequests. ReadRequests buffers partial input in pending_, splits it on newlines and passes
 * each trimmed line to the static Answer. Answer finds widgets through ShownWidget and formats
 * their geometry through RectText.
 */
#include "TestProbe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSocketNotifier>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace ivra::gui {
namespace {

QString RectText(const QString& name, const QWidget* widget, const QRect& local) {
    // A missing widget or an empty rectangle gives "NAME none". Otherwise only the top-left corner
    // is mapped to the screen, and width and height stay local. For example, a 40x20 rect at (5,5)
    // in a widget whose origin is at screen (100,200) gives "NAME 105 205 40 20 enabled".
    if (widget == nullptr || local.isEmpty()) return name + QStringLiteral(" none");
    const QPoint at = widget->mapToGlobal(local.topLeft());
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(name)
        .arg(at.x())
        .arg(at.y())
        .arg(local.width())
        .arg(local.height())
        .arg(widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
}

// The first shown widget of that name in any window, the active window's
// first.
QWidget* ShownWidget(const QString& name) {
    // The active window is moved to the front, so its widgets win over same-named ones in other
    // windows; a window's own name can match too.
    QList<QWidget*> windows = QApplication::topLevelWidgets();
    if (QWidget* active = QApplication::activeWindow()) {
        windows.removeAll(active);
        windows.prepend(active);
    }
    for (QWidget* window : windows) {
        if (!window->isVisible()) continue;
        if (window->objectName().compare(name, Qt::CaseInsensitive) == 0) return window;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->objectName().compare(name, Qt::CaseInsensitive) == 0) return widget;
        }
    }
    return nullptr;
}

}  // namespace

TestProbe::TestProbe(QObject* parent) : QObject(parent) {
    notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TestProbe::ReadRequests);
}

void TestProbe::ReadRequests() {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero means end of input and a negative value a read error; both disable the notifier so
    // ReadRequests is not called again.
    if (got <= 0) {
        // The test closed its end: nothing more will come.
        notifier_->setEnabled(false);
        return;
    }
    // Bytes without a newline stay in pending_ until a later read completes the line, so a request
    // split across two reads is answered once.
    pending_.append(buffer, static_cast<int>(got));
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString request = QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        const QByteArray answer = Answer(request).toUtf8() + '\n';
        std::fwrite(answer.constData(), 1, static_cast<size_t>(answer.size()), stdout);
        // Flushing after each answer lets the test read it at once instead of waiting for a full
        // stdout buffer.
        std::fflush(stdout);
    }
}

QString TestProbe::Answer(const QString& request) {
    const QStringList words = request.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 2 && words[0] == QLatin1String("rect")) {
        QWidget* widget = ShownWidget(words[1]);
        return RectText(words[1], widget, widget ? widget->rect() : QRect());
    }
    if (words.size() >= 3 && (words[0] == QLatin1String("item") || words[0] == QLatin1String("row"))) {
        auto* combo = qobject_cast<QComboBox*>(ShownWidget(words[1]));
        if (combo == nullptr) return words[1] + QStringLiteral(" none");
        // A row by its number or by its text.
        bool number = false;
        // A numeric third word is taken as a row number. Otherwise the remaining words, joined
        // with single spaces, are looked up as the row's text, and findText gives -1 when no row
        // matches.
        int row = words[2].toInt(&number);
        if (!number) row = combo->findText(words.mid(2).join(QLatin1Char(' ')));
        if (row >= combo->count()) row = -1;
        if (words[0] == QLatin1String("row")) return QStringLiteral("%1 %2").arg(words[1]).arg(row);
        QAbstractItemView* view = combo->view();
        if (view == nullptr || !view->isVisible()) return words[1] + QStringLiteral(" none");
        // The index uses the combo's model column and root so it names the row shown in the popup.
        // visualRect is in viewport coordinates, which is why the viewport is passed to RectText.
        const QModelIndex index = combo->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
        return RectText(words[1], view->viewport(), view->visualRect(index));
    }
    if (words.size() == 1 && words[0] == QLatin1String("window")) {
        const QWidget* active = QApplication::activeWindow();
        if (active == nullptr) return QStringLiteral("window none");
        const QRect frame = active->frameGeometry();
        return QStringLiteral("window %1 %2 %3 %4 %5")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(active->objectName());
    }
    if (words.size() == 2 && words[0] == QLatin1String("tip")) {
        // Whether a control is usable, and its tooltip.
        const QWidget* widget = ShownWidget(words[1]);
        if (widget == nullptr) return words[1] + QStringLiteral(" none");
        return QStringLiteral("%1 %2 %3")
            .arg(words[1], widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                 widget->toolTip());
    }
    if (words.size() == 1 && words[0] == QLatin1String("focus")) {
        const QWidget* focus = QApplication::focusWidget();
        return QStringLiteral("focus ") + (focus ? focus->objectName() : QStringLiteral("none"));
    }
    return QStringLiteral("error unknown request: ") + request;
}

}  // namespace ivra::gui
