/*
 * Keeps, for each device kind, a guarded pointer to the kind's profile panel and the profile id
 * last announced, and ties each panel to the program profile switcher. Adding a panel or showing
 * its list hands the kind's list to the switcher, decides again whether the program watch should
 * run, and emits ProfileChanged when the current id differs from the announced one. Activations
 * from the switcher or by name are carried out by the kind's panel, and a user's choice is also
 * reported to the switcher. ProgramChoices builds the picker's list from running programs and
 * installed desktop entries.
 */
#include "shell/ProfileFollower.h"

#include <algorithm>
#include <set>

#include "base/DebugOutput.h"
#include "base/TextHelpers.h"
#include "dui/LanguageResources.h"
#include "profile/DeviceProfileUI.h"
#include "programs/DesktopPrograms.h"
#include "programs/RunningPrograms.h"

namespace ivra::shell {
namespace {

QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

}  // namespace

// The watch is made here but not started; UpdateWatch starts it only once a profile name is
// linked. A null factory leaves no watch, and the follower then never watches programs.
ProfileFollower::ProfileFollower(IOwnerThread& owner, ITimerService& timers, WatchFactory watchFactory, QObject* parent)
    : QObject(parent), switcher_(std::make_unique<ProgramProfileSwitcher>(*this, owner, timers)) {
    if (watchFactory) watch_ = watchFactory();
}

// The watch is stopped before the members go, so it cannot call into the switcher; switcher_ is
// declared before watch_ and so is destroyed after it.
ProfileFollower::~ProfileFollower() {
    if (watch_) watch_->Stop();
}

void ProfileFollower::AddPanel(const std::string& kindName, profile::ui::DeviceProfileUI* panel) {
    panels_[kindName] = panel;
    // Recording the current id first means the OnListShown call below announces nothing for the
    // profile the panel opened with; only a later change is emitted.
    announced_[kindName] = panel->Store().CurrentProfileId();
    panel->SetProgramWatchText(WatchText());
    // The handlers capture the kind, not the panel, and look the panel up again through PanelOf,
    // which gives null once the panel is deleted, so a panel that is gone is skipped.
    connect(panel, &profile::ui::DeviceProfileUI::ListShown, this, [this, kindName] { OnListShown(kindName); });
    connect(panel, &profile::ui::DeviceProfileUI::ProfileChosenByUser, this, [this, kindName] {
        if (profile::ui::DeviceProfileUI* chosen = PanelOf(kindName)) {
            switcher_->OnUserSelected(kindName, chosen->Store().CurrentProfileId());
        }
    });
    // The picker's dialog is parented to the panel's window when the panel has one, and the
    // choices are listed afresh at each ask.
    panel->SetProgramPicker([panel] {
        return profile::ui::ProgramPickerDialog::Ask(panel->Panel() ? panel->Panel()->window() : nullptr,
                                                     ProgramChoices());
    });
    OnListShown(kindName);
}

profile::ui::DeviceProfileUI* ProfileFollower::PanelOf(const std::string& kindName) const {
    const auto it = panels_.find(kindName);
    return it == panels_.end() ? nullptr : it->second.data();
}

void ProfileFollower::OnListShown(const std::string& kindName) {
    profile::ui::DeviceProfileUI* panel = PanelOf(kindName);
    if (panel == nullptr) return;
    const ProfileStore& store = panel->Store();
    // The switcher gets the list at each showing, before the watch is updated, so the names the
    // watch follows come from the list just shown.
    switcher_->SetProfileList(kindName, store.ListRoot());
    UpdateWatch();
    const std::string current = store.CurrentProfileId();
    std::string& announced = announced_[kindName];
    // An empty id is never announced and keeps the last one. For example, announced "a" and
    // current "b": announced becomes "b" and the signal fires, while a second showing with "b"
    // emits nothing.
    if (current.empty() || current == announced) return;
    announced = current;
    const int index = store.CurrentIndex();
    const std::vector<std::string>& names = store.Names();
    // An index outside the names, such as -1, sends the kind with an empty name.
    const std::string name = index >= 0 && static_cast<size_t>(index) < names.size() ? names[index] : std::string();
    emit ProfileChanged(QString::fromStdString(kindName), QString::fromStdString(name));
}

void ProfileFollower::UpdateWatch() {
    if (!watch_) return;
    // The linked names go to the watch on every call, even when its running state stays the same,
    // so a running watch follows new links.
    std::vector<std::string> names = switcher_->LinkedNames();
    const bool wanted = !names.empty();
    watch_->SetLinkedNames(std::move(names));
    // Start may fail; watching_ then stays false, and the next call that still has links tries
    // again.
    if (wanted == watching_) return;
    if (wanted) {
        watching_ = watch_->Start(*switcher_);
        DebugLine("program watch: " + watch_->Description() + (watching_ ? "" : " (not started)"));
    } else {
        watch_->Stop();
        watching_ = false;
        DebugLine("program watch stopped: no profile is linked");
    }
}

QString ProfileFollower::WatchText() const {
    if (!watch_) return QString();
    // Each watching mode has its own text; kNone falls through to a text whose %s is replaced by
    // the watch's description.
    switch (watch_->Mode()) {
        case ProgramWatchMode::kActiveWindow: return Text("program_watch_window_text");
        case ProgramWatchMode::kProcessEvents: return Text("program_watch_process_text");
        case ProgramWatchMode::kProcessScan: return Text("program_watch_scan_text");
        case ProgramWatchMode::kNone: break;
    }
    QString text = Text("program_watch_none_text");
    text.replace(QStringLiteral("%s"), QString::fromStdString(watch_->Description()));
    return text;
}

bool ProfileFollower::ActivateProfile(const std::string& kindName, const std::string& profileId, std::string& error) {
    profile::ui::DeviceProfileUI* panel = PanelOf(kindName);
    if (panel == nullptr) {
        error = "no " + kindName + " profile panel is open";
        return false;
    }
    return panel->ActivateProfile(profileId, error);
}

std::string ProfileFollower::SelectedProfileId(const std::string& kindName) const {
    const profile::ui::DeviceProfileUI* panel = PanelOf(kindName);
    return panel == nullptr ? std::string() : panel->Store().CurrentProfileId();
}

bool ProfileFollower::ActivateProfileByName(const std::string& kindName, const std::string& name, std::string& error) {
    profile::ui::DeviceProfileUI* panel = PanelOf(kindName);
    if (panel == nullptr) {
        error = "no " + kindName + " device has been connected, so its profiles are not open";
        return false;
    }
    const ProfileList& list = panel->Store().ListRoot();
    // Names compare without case and the first match wins, so of two profiles differing only in
    // case the earlier one in the list is taken. The switcher hears of the choice only after the
    // panel has applied it, as if the user had chosen it.
    for (size_t i = 0; i < list.Count(); ++i) {
        if (!EqualsIgnoringCase(list.NameAt(i), name)) continue;
        if (!panel->ActivateProfile(list.IdAt(i), error)) return false;
        switcher_->OnUserSelected(kindName, list.IdAt(i));
        return true;
    }
    error = "the " + kindName + " has no profile named \"" + name + "\"";
    return false;
}

std::vector<profile::ui::ProgramChoice> ProfileFollower::ProgramChoices() {
    std::vector<profile::ui::ProgramChoice> running;
    // seen holds lower-cased names, so two programs whose first names differ only in case appear
    // once, under the first one met.
    std::set<QString> seen;
    for (const ProgramIdentity& program : ListRunningPrograms("/proc")) {
        const std::vector<std::string> names = program.Names();
        if (names.empty()) continue;
        const QString name = QString::fromStdString(names.front());
        // Anonymous memory run as a program is nothing a user could link.
        if (name.startsWith(QStringLiteral("memfd:"))) continue;
        if (!seen.insert(name.toLower()).second) continue;
        QString label = name;
        // The window class is added to the label only when it differs, ignoring case, from the
        // program's name: name "foo" with class "Foo" gives "foo", with class "Bar" gives "foo
        // (Bar)".
        if (!program.windowClass.empty() && !EqualsIgnoringCase(program.windowClass, names.front())) {
            label += QStringLiteral(" (") + QString::fromStdString(program.windowClass) + QLatin1Char(')');
        }
        running.push_back({label, name, true});
    }
    std::vector<profile::ui::ProgramChoice> installed;
    // Duplicates are checked separately for installed entries, so a program that is both running
    // and installed appears in both groups.
    seen.clear();
    for (const DesktopProgram& program : ListDesktopPrograms(DefaultApplicationFolders())) {
        if (program.executable.empty()) continue;
        const QString name = QString::fromStdString(program.executable);
        if (!seen.insert(name.toLower()).second) continue;
        installed.push_back(
            {QString::fromStdString(program.name) + QStringLiteral(" (") + name + QLatin1Char(')'), name, false});
    }
    // Each group is sorted by label without case, and the running programs come first, the
    // installed entries after them.
    const auto byLabel = [](const profile::ui::ProgramChoice& a, const profile::ui::ProgramChoice& b) {
        return a.label.compare(b.label, Qt::CaseInsensitive) < 0;
    };
    std::sort(running.begin(), running.end(), byLabel);
    std::sort(installed.begin(), installed.end(), byLabel);
    running.insert(running.end(), installed.begin(), installed.end());
    return running;
}

}  // namespace ivra::shell
