/*
 * Adapts a device page built from named Qt widgets to a view that device logic can drive from any
 * thread. The constructor indexes the page's first selection panel: each direct child gets a
 * handle, an atomic visibility flag and a place in the key or light map by position, and light
 * buttons on the page named "light_0_<n>" are linked as previews. Calls made on the user interface
 * thread act at once; calls from other threads are queued, either as lambdas or in shared queues
 * that a single pending FlushQueued empties. Event filters on the page, its top-level widget and
 * its native window keep showing_ and the visibility flags current and call the on-shown callback
 * when the page comes on screen.
 */
#include "device/QtDeviceView.h"

#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QWidget>

#include "controls/DeviceKeyButtonUI.h"
#include "controls/SelectPanelUI.h"
#include "device/FunctionTabs.h"
#include "dui/PaintManager.h"

namespace ivra::ui {
namespace {

// The control's own visibility flag: hidden only when hidden on purpose, so a
// page that is not on screen yet still counts its buttons as visible.
bool OwnFlagVisible(const QWidget* control) {
    // Qt sets WA_WState_Hidden on widgets that were never shown too, so the flag counts as hidden
    // only when show or hide was also called explicitly.
    return !(control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->testAttribute(Qt::WA_WState_Hidden));
}

std::string ClassOf(const QWidget* control) {
    if (auto* button = qobject_cast<const controls::DeviceKeyButtonUI*>(control)) {
        return button->GetClass().toStdString();
    }
    if (auto* panel = qobject_cast<const controls::SelectPanelUI*>(control)) return panel->GetClass().toStdString();
    // Controls of other types are described by their Qt class name.
    return control->metaObject()->className();
}

// The first selection panel below the page, nearest first.
controls::SelectPanelUI* FindSelectPanel(QWidget* page) {
    // The search runs level by level, starting with the page itself, so a panel nearer the page
    // wins over a deeper one.
    QList<QWidget*> level = {page};
    while (!level.isEmpty()) {
        QList<QWidget*> next;
        for (QWidget* w : level) {
            if (auto* panel = qobject_cast<controls::SelectPanelUI*>(w)) return panel;
            next += w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        }
        level = next;
    }
    return nullptr;
}

}  // namespace

QtDeviceView::QtDeviceView(QWidget* page, QObject* parent) : QObject(parent), page_(page) {
    if (page == nullptr) return;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (qobject_cast<QStackedWidget*>(w) || qobject_cast<QTabWidget*>(w)) {
            // Names are stored in lower case; HasTabLayout lowers its query the same way.
            if (!w->objectName().isEmpty()) tabLayouts_.insert(w->objectName().toLower().toStdString());
        }
    }
    panel_ = FindSelectPanel(page);
    hasPanel_ = panel_ != nullptr;
    if (panel_ == nullptr) return;
    QList<QWidget*> children = panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    children.removeAll(panel_->PaintSurface());  // how the panel paints, not a control
    // One flag per remaining child; controls_ gets the same count below, so a handle indexes both.
    visible_ = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(children.size()));
    std::set<std::string> names;
    // All names are collected before any alias is made, so an alias never hides a real control,
    // whatever the order of the children.
    for (QWidget* child : children) names.insert(child->objectName().toLower().toStdString());
    for (QWidget* child : children) {
        // A handle is the control's index in controls_, so handles run 0, 1, 2... in child order.
        const auto handle = static_cast<ControlHandle>(controls_.size());
        controls_.emplace_back(child);
        const std::string name = child->objectName().toStdString();
        children_.push_back({handle, ClassOf(child), name});
        // The key button that shows its position's light is its light button.
        auto* key = qobject_cast<controls::DeviceKeyButtonUI*>(child);
        const QString lower = child->objectName().toLower();
        if (key != nullptr && !key->LightImage().isEmpty() && lower.startsWith(QLatin1String("key_"))) {
            const std::string light = "light_" + lower.mid(4).toStdString();
            // For example, "Key_3" with a light image also answers as "light_3", with the same
            // handle, unless a child named "light_3" in any case exists.
            if (names.count(light) == 0) children_.push_back({handle, ClassOf(child), light});
        }
        visible_[static_cast<size_t>(handle)] = OwnFlagVisible(child);
        child->installEventFilter(this);
    }
    for (const PageChild& child : children_) {
        const auto control = PositionControlOf(child);
        if (!control) continue;
        // If two entries claim the same position, the later one in children_ keeps it.
        auto& byPosition = control->role == PositionRole::kKey ? keyControls_ : lightControls_;
        byPosition[control->position] = control->handle;
    }
    for (auto* twin : page->findChildren<controls::DeviceKeyButtonUI*>()) {
        const QString lower = twin->objectName().toLower();
        bool number = false;
        // "light_0_" is eight characters, so "light_0_12" gives 12; names with other prefixes or
        // non-numeric tails are skipped.
        const int n = lower.startsWith(QLatin1String("light_0_")) ? lower.mid(8).toInt(&number) : -1;
        if (!number || n < 0) continue;
        const auto light = lightControls_.find(static_cast<size_t>(n));
        // The twin mirrors the panel's light at that position; twins whose position has no light
        // control are ignored.
        if (light != lightControls_.end()) previewLights_[light->second] = twin;
    }
    page->installEventFilter(this);
    WatchWindow();
    // showing_ is cleared first so that UpdateShowing compares against "not shown" and records the
    // page's present state.
    showing_ = false;
    UpdateShowing();
}

void QtDeviceView::WatchWindow() {
    if (!page_) return;
    QWidget* top = page_->window();
    if (top != watchedTop_) {
        // The page is already filtered in its own right, so its filter is neither removed nor
        // installed twice here.
        if (watchedTop_ && watchedTop_ != page_) watchedTop_->removeEventFilter(this);
        watchedTop_ = top;
        if (top != page_) top->installEventFilter(this);
    }
    // The native window is null until the widget is first shown; Show and ParentChange call this
    // again to catch it.
    QWindow* window = top->windowHandle();
    if (window != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window;
        if (window != nullptr) window->installEventFilter(this);
    }
}

void QtDeviceView::UpdateShowing() {
    bool seen = false;
    if (page_ && page_->isVisible()) {
        const QWidget* top = page_->window();
        const QWindow* window = top->windowHandle();
        // A page counts as seen only when it is visible, its window is not minimized and that
        // window, once it has one, is exposed.
        seen = !top->isMinimized() && (window == nullptr || window->isExposed());
    }
    const bool was = showing_.exchange(seen);
    // The callback runs only when the state goes from unseen to seen, not on every update.
    if (seen && !was && onShown_) onShown_();
}

void QtDeviceView::SetOnPageShown(std::function<void()> shown) {
    onShown_ = std::move(shown);
}

QtDeviceView::~QtDeviceView() {
    // Controls, page or windows already destroyed are skipped through their QPointer guards.
    for (const QPointer<QWidget>& control : controls_) {
        if (control) control->removeEventFilter(this);
    }
    if (page_) page_->removeEventFilter(this);
    if (watchedTop_) watchedTop_->removeEventFilter(this);
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

bool QtDeviceView::OnUiThread() const {
    // The user interface thread here is the thread this object lives on.
    return QThread::currentThread() == thread();
}

bool QtDeviceView::SelectPanelChildren(std::vector<PageChild>& children) {
    // Without a panel the caller's vector is left untouched.
    if (!hasPanel_) return false;
    children = children_;
    return true;
}

ControlHandle QtDeviceView::KeyControl(size_t position) const {
    const auto found = keyControls_.find(position);
    return found == keyControls_.end() ? kNoControl : found->second;
}

ControlHandle QtDeviceView::LightControl(size_t position) const {
    const auto found = lightControls_.find(position);
    return found == lightControls_.end() ? kNoControl : found->second;
}

bool QtDeviceView::IsLightPositionShown(size_t position) {
    const ControlHandle button = LightControl(position);
    return button != kNoControl && IsControlVisible(button);
}

void QtDeviceView::ShowLight(size_t position, bool on, light::Rgb colour, uint8_t level) {
    const ControlHandle button = LightControl(position);
    if (button != kNoControl) SetLightButton(button, on, colour, level);
}

bool QtDeviceView::IsControlVisible(ControlHandle button) {
    // Out-of-range handles, kNoControl included, read as not visible; the flags are atomic so any
    // thread may ask.
    if (button < 0 || static_cast<size_t>(button) >= controls_.size()) return false;
    return visible_[static_cast<size_t>(button)].load();
}

QWidget* QtDeviceView::Control(ControlHandle button) const {
    if (button < 0 || static_cast<size_t>(button) >= controls_.size()) return nullptr;
    return controls_[static_cast<size_t>(button)];
}

controls::DeviceKeyButtonUI* QtDeviceView::KeyButton(ControlHandle button) const {
    return qobject_cast<controls::DeviceKeyButtonUI*>(Control(button));
}

QColor QtDeviceView::UnpackColour(uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 16) & 0xFF),
                  static_cast<int>((colour >> 8) & 0xFF));
}

void QtDeviceView::ApplyLight(ControlHandle button, const LightState& state) {
    if (controls::DeviceKeyButtonUI* key = KeyButton(button)) {
        key->SetLight(state.on, QColor(state.colour.red, state.colour.green, state.colour.blue), state.level);
    }
    const auto preview = previewLights_.find(button);
    // The preview twin is updated only while its widget still exists.
    if (preview != previewLights_.end() && preview->second) {
        preview->second->SetLight(state.on, QColor(state.colour.red, state.colour.green, state.colour.blue),
                                  state.level);
    }
}

void QtDeviceView::ApplyTab(const std::string& layoutName, int tab) {
    // The page's hint ("click a button...") goes once a function is chosen.
    if (layoutName == kFunctionSwitchLayout) {
        if (QWidget* hint = dui::PaintManager::FindSubControlByName(page_, QStringLiteral("device_tishi_info"))) {
            hint->hide();
        }
    }
    QWidget* layout = dui::PaintManager::FindSubControlByName(page_, QString::fromStdString(layoutName));
    if (auto* stack = qobject_cast<QStackedWidget*>(layout)) {
        // An index out of range for the widget is ignored.
        if (tab >= 0 && tab < stack->count()) stack->setCurrentIndex(tab);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(layout)) {
        if (tab >= 0 && tab < tabs->count()) tabs->setCurrentIndex(tab);
    }
}

void QtDeviceView::SetLightButton(ControlHandle button, bool on, light::Rgb colour, uint8_t level) {
    const LightState state{on, colour, level};
    if (OnUiThread()) {
        {
            // A newer state supersedes one still queued for the button.
            std::lock_guard<std::mutex> lock(queueMutex_);
            // Dropping a queued state here stops a later FlushQueued from overwriting this newer
            // state with an older one.
            queuedLights_.erase(button);
        }
        ApplyLight(button, state);
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Only the newest state per button is kept; flushQueued_ makes many updates share a single
    // pending flush.
    queuedLights_[button] = state;
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &QtDeviceView::FlushQueued, Qt::QueuedConnection);
    }
}

void QtDeviceView::ShowKeyInfo(size_t position, const std::string& title, const std::string& text, bool unchanged) {
    const ControlHandle button = KeyControl(position);
    if (button == kNoControl) return;
    // Title and text are copied into the lambda because a queued call runs after this method has
    // returned.
    auto apply = [this, button, position, title, text, unchanged] {
        controls::DeviceKeyButtonUI* key = KeyButton(button);
        if (key == nullptr) return;
        key->SetKeyInfo(QString::fromStdString(title), QString::fromStdString(text), unchanged);
        ShowKeyInfoRow(position, QString::fromStdString(title), QString::fromStdString(text), key->isVisibleTo(page_));
    };
    if (OnUiThread()) {
        apply();
    } else {
        QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
    }
}

void QtDeviceView::ShowKeyInfoRow(size_t position, const QString& title, const QString& text, bool shown) {
    if (!page_) return;
    auto* list = qobject_cast<QListWidget*>(
        dui::PaintManager::FindSubControlByName(page_, QStringLiteral("device_setkeyinfo_list")));
    // Positions above 1024 are ignored, which bounds how many rows can be created.
    if (list == nullptr || position > 1024) return;
    // One row per key: its name and what it does now; rows are added as
    // keys are first told and stay hidden until their key is.
    while (list->count() <= static_cast<int>(position)) {
        auto* item = new QListWidgetItem(list);
        item->setSizeHint(QSize(0, 25));
        auto* row = new QWidget(list);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 0, 6, 0);
        auto* name = new QLabel(row);
        name->setObjectName(QStringLiteral("keyinfo_name"));
        name->setFixedWidth(110);
        name->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
        auto* does = new QLabel(row);
        does->setObjectName(QStringLiteral("keyinfo_does"));
        does->setStyleSheet(QStringLiteral("color: #0099FF;"));
        layout->addWidget(name);
        layout->addWidget(does, 1);
        list->setItemWidget(item, row);
        item->setHidden(true);
    }
    QListWidgetItem* item = list->item(static_cast<int>(position));
    QWidget* row = list->itemWidget(item);
    if (row == nullptr) return;
    if (auto* name = row->findChild<QLabel*>(QStringLiteral("keyinfo_name"))) name->setText(title);
    if (auto* does = row->findChild<QLabel*>(QStringLiteral("keyinfo_does"))) {
        does->setToolTip(text);
        // The text is cut to 150 pixels with an ellipsis; the tooltip keeps it whole.
        does->setText(does->fontMetrics().elidedText(text, Qt::ElideRight, 150));
    }
    item->setHidden(!shown);
}

void QtDeviceView::SetKeyEnabled(size_t position, bool enabled) {
    const ControlHandle control = KeyControl(position);
    if (control == kNoControl) return;
    auto apply = [this, control, enabled] {
        if (QWidget* widget = Control(control)) widget->setEnabled(enabled);
    };
    if (OnUiThread()) {
        apply();
    } else {
        QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
    }
}

void QtDeviceView::ShowSettings() {
    if (OnUiThread()) {
        emit SettingsReplaced();
    } else {
        QMetaObject::invokeMethod(this, &QtDeviceView::SettingsReplaced, Qt::QueuedConnection);
    }
}

std::string QtDeviceView::Translate(const std::string& languageKey) {
    // Without a translator the key itself comes back.
    return translate_ ? translate_(languageKey) : languageKey;
}

void QtDeviceView::SetTranslator(std::function<std::string(const std::string&)> translate) {
    translate_ = std::move(translate);
}

void QtDeviceView::ShowFunction(DeviceFunction function, bool systemOwnPage) {
    // Nothing is switched unless the page has both layouts.
    if (!HasTabLayout(kFunctionSwitchLayout) || !HasTabLayout(kKeyFunctionSwitchLayout)) return;
    const FunctionTabs tabs = FunctionTabsFor(function, systemOwnPage);
    SelectTab(kFunctionSwitchLayout, tabs.function);
    // A negative key-function tab leaves that layout as it is.
    if (tabs.keyFunction >= 0) SelectTab(kKeyFunctionSwitchLayout, tabs.keyFunction);
}

bool QtDeviceView::HasTabLayout(const std::string& name) {
    QString lower = QString::fromStdString(name).toLower();
    return tabLayouts_.count(lower.toStdString()) != 0;
}

void QtDeviceView::SelectTab(const std::string& layoutName, int tab) {
    if (OnUiThread()) {
        ApplyTab(layoutName, tab);
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Unlike lights, every queued tab change is kept and applied in order.
    queuedTabs_.emplace_back(layoutName, tab);
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &QtDeviceView::FlushQueued, Qt::QueuedConnection);
    }
}

void QtDeviceView::ShowPowerStatus(const PowerStatus& record) {
    if (OnUiThread()) {
        if (powerSink_) powerSink_(record);
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    // All statuses are queued, but FlushQueued hands only the last one to the sink.
    queuedPower_.push_back(record);
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &QtDeviceView::FlushQueued, Qt::QueuedConnection);
    }
}

void QtDeviceView::SetPowerStatusSink(std::function<void(const PowerStatus&)> sink) {
    powerSink_ = std::move(sink);
}

void QtDeviceView::FlushQueued() {
    std::map<ControlHandle, LightState> lights;
    std::vector<std::pair<std::string, int>> tabs;
    std::vector<PowerStatus> power;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // The queues are emptied under the lock and applied after it is released, so other threads
        // can queue again meanwhile.
        lights.swap(queuedLights_);
        tabs.swap(queuedTabs_);
        power.swap(queuedPower_);
        // Clearing the flag inside the lock means an update queued after the swap schedules a new
        // flush.
        flushQueued_ = false;
    }
    // Lights are applied in handle order, since the map is sorted by handle.
    for (const auto& [button, state] : lights) ApplyLight(button, state);
    for (const auto& [layoutName, tab] : tabs) ApplyTab(layoutName, tab);
    if (powerSink_ && !power.empty()) powerSink_(power.back());
}

bool QtDeviceView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == page_ || watched == watchedTop_ || watched == watchedWindow_) {
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange ||
            type == QEvent::Expose || type == QEvent::ParentChange) {
            // The window's handle exists once it is shown; a re-parented page
            // has another window.
            if (type == QEvent::Show || type == QEvent::ParentChange) WatchWindow();
            // Qt updates what isExposed says after the window's own handling.
            if (type == QEvent::Expose) {
                QMetaObject::invokeMethod(this, &QtDeviceView::UpdateShowing, Qt::QueuedConnection);
            } else {
                UpdateShowing();
            }
        }
        // The top-level widget and the native window are watched only for the showing state; only
        // the page's own events go on to the control check.
        if (watched != page_) return QObject::eventFilter(watched, event);
    }
    // ShowToParent and HideToParent also arrive while the page is off screen, so the flags follow
    // explicit show and hide calls at any time.
    if (type == QEvent::ShowToParent || type == QEvent::HideToParent || type == QEvent::Show || type == QEvent::Hide) {
        for (size_t i = 0; i < controls_.size(); ++i) {
            if (controls_[i] == watched) {
                visible_[i] = OwnFlagVisible(controls_[i]);
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ivra::ui
