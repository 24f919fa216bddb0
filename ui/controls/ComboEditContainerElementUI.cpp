/*
 * A selectable list row whose content is built from a skin file the first time it is shown. Its
 * hot and selected states become dynamic properties plus a restyle. showEvent finds the nearest
 * WindowImplBase ancestor for the skin folder and calls BuildContent. BuildContent replaces all
 * children with the built content and looks up the "text1", "text2" and "delay_edit" controls by
 * name. Those pointers are null when the build fails or a control is missing or of another type.
 * Mouse and key input become notifications through NotifyFrom.
 */
#include "controls/ComboEditContainerElementUI.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "controls/ControlNotify.h"
#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "dui/WindowImplBase.h"

namespace ivra::controls {
ComboEditContainerElementUI::ComboEditContainerElementUI(QWidget* parent) : QFrame(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

bool ComboEditContainerElementUI::BuildContent(const QString& skinFolder) {
    // built_ is set first, so a failed build is not retried on later shows. Calling BuildContent
    // directly still rebuilds.
    built_ = true;
    // All direct child widgets and the old layout are deleted and the pointers cleared before
    // building, so a rebuild leaves no stale controls or dangling pointers.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    delete layout();
    firstText_ = nullptr;
    secondText_ = nullptr;
    delayEdit_ = nullptr;
    dui::DialogBuilder builder(skinFolder);
    QWidget* content = builder.Create(QString::fromLatin1(kContentFile), nullptr);
    // On failure the row stays empty and the three pointers stay null.
    if (content == nullptr) return false;
    auto* box = new QVBoxLayout(this);
    // The built content fills the row with no margins.
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);
    firstText_ = qobject_cast<QLabel*>(dui::PaintManager::FindSubControlByName(this, QStringLiteral("text1")));
    secondText_ = qobject_cast<QLabel*>(dui::PaintManager::FindSubControlByName(this, QStringLiteral("text2")));
    delayEdit_ = qobject_cast<QLineEdit*>(dui::PaintManager::FindSubControlByName(this, QStringLiteral("delay_edit")));
    return true;
}

void ComboEditContainerElementUI::showEvent(QShowEvent* e) {
    if (!built_) {
        // Without a WindowImplBase ancestor nothing is built and built_ stays false, so the next
        // show tries again.
        for (const QWidget* w = this; w != nullptr; w = w->parentWidget()) {
            if (const auto* window = qobject_cast<const dui::WindowImplBase*>(w)) {
                BuildContent(window->GetSkinFolder());
                break;
            }
        }
    }
    QFrame::showEvent(e);
}

void ComboEditContainerElementUI::SetSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    setProperty("selected", selected);
    dui::PaintManager::Restyle(this);
}

void ComboEditContainerElementUI::SetHot(bool hot) {
    if (hot_ == hot) return;
    hot_ = hot;
    setProperty("hot", hot);
    dui::PaintManager::Restyle(this);
}

void ComboEditContainerElementUI::enterEvent(QEnterEvent* e) {
    if (isEnabled()) SetHot(true);
    QFrame::enterEvent(e);
}

void ComboEditContainerElementUI::leaveEvent(QEvent* e) {
    SetHot(false);
    QFrame::leaveEvent(e);
}

void ComboEditContainerElementUI::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // Ctrl-click toggles this row only and leaves the others as they are, so several rows can
        // be selected at once.
        if (e->modifiers() & Qt::ControlModifier) {
            SetSelected(!selected_);
        } else {
            // Alone: the other rows of the list let go of the selection.
            if (QWidget* list = parentWidget()) {
                for (auto* row : list->findChildren<ComboEditContainerElementUI*>(Qt::FindDirectChildrenOnly)) {
                    if (row != this) row->SetSelected(false);
                }
            }
            SetSelected(true);
        }
    }
    e->accept();
}

void ComboEditContainerElementUI::mouseReleaseEvent(QMouseEvent* e) {
    // itemclick is sent on release, after the press has already updated the selection.
    if (e->button() == Qt::LeftButton) NotifyFrom(this, QStringLiteral("itemclick"));
    e->accept();
}

void ComboEditContainerElementUI::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Activate();
    e->accept();
}

void ComboEditContainerElementUI::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Activate();
        // Return sends itemactivate first and then "return".
        NotifyFrom(this, QStringLiteral("return"));
        e->accept();
        return;
    }
    QFrame::keyPressEvent(e);
}

void ComboEditContainerElementUI::contextMenuEvent(QContextMenuEvent* e) {
    if (!contextMenu_) {
        // Ignoring the event lets it go on to the parent widget while the context menu is off.
        e->ignore();
        return;
    }
    NotifyFrom(this, QStringLiteral("menu"), static_cast<quintptr>(e->globalPos().x()), e->globalPos().y());
    e->accept();
}

void ComboEditContainerElementUI::Activate() {
    // Sends itemactivate without checking whether the row is enabled or visible.
    NotifyFrom(this, QStringLiteral("itemactivate"));
}

}  // namespace ivra::controls
