// The window's side of profiles that follow the program in use: it hands
// each kind's profile list to the switcher, runs the program watch while at
// least one profile is linked, carries the switcher's activations out through
// the kinds' profile panels, and tells other programs (D-Bus) when a kind's
// profile changes, whoever changed it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/OwnerThread.h"
#include "base/TimerService.h"
#include "models/programs/ProgramWatch.h"
#include "profile/ProgramPickerDialog.h"
#include "services/ProgramProfileSwitcher.h"

namespace ivra::profile::ui {
class DeviceProfileUI;
}

namespace ivra::shell {

class ProfileFollower final : public QObject, public IProfileActivator {
    Q_OBJECT
public:
    using WatchFactory = std::function<std::unique_ptr<IProgramWatch>()>;

    // `watchFactory` makes the session's program watch (made at once; run
    // only while a profile is linked).
    ProfileFollower(IOwnerThread& owner, ITimerService& timers, WatchFactory watchFactory, QObject* parent = nullptr);
    ~ProfileFollower() override;

    // The profile panel of a kind: its links are followed, its choices are
    // the user's, and its changes are announced.
    void AddPanel(const std::string& kindName, profile::ui::DeviceProfileUI* panel);

    // Makes the kind's profile named `name` (compared without case) the
    // current one and applies it. False, with the reason, for an unknown
    // kind or name or a failed selection.
    bool ActivateProfileByName(const std::string& kindName, const std::string& name, std::string& error);

    // How programs are followed in this session, in the window's language.
    QString WatchText() const;
    bool Watching() const { return watching_; }
    const ProgramProfileSwitcher& Switcher() const { return *switcher_; }

    // The running programs and installed desktop entries, for the picker.
    static std::vector<profile::ui::ProgramChoice> ProgramChoices();

    // IProfileActivator
    bool ActivateProfile(const std::string& kindName, const std::string& profileId, std::string& error) override;
    std::string SelectedProfileId(const std::string& kindName) const override;

signals:
    // The kind's current profile is now `name`.
    void ProfileChanged(const QString& kind, const QString& name);

private:
    void OnListShown(const std::string& kindName);
    // Runs the watch while a name is linked, stops it when none is.
    void UpdateWatch();
    profile::ui::DeviceProfileUI* PanelOf(const std::string& kindName) const;

    std::map<std::string, QPointer<profile::ui::DeviceProfileUI>> panels_;
    std::map<std::string, std::string> announced_;  // the profile id last announced, by kind
    // The switcher outlives the watch that calls it.
    std::unique_ptr<ProgramProfileSwitcher> switcher_;
    std::unique_ptr<IProgramWatch> watch_;
    bool watching_ = false;
};

}  // namespace ivra::shell
