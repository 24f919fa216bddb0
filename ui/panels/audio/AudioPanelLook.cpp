/*
 * Turns audio control states and change outcomes into texts from the shared language resources,
 * adding the backend's reason after a colon when there is one.
 */
#include "panels/audio/AudioPanelLook.h"

#include <QWidget>

#include "dui/LanguageResources.h"

namespace ivra::panels {
namespace {

QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

// "What went wrong: why", or only the first part when there is no reason.
QString WithReason(const char* key, const std::string& reason) {
    // For example, a key with the reason "busy" gives the key's text followed by ": busy".
    if (reason.empty()) return Text(key);
    return Text(key) + QStringLiteral(": ") + QString::fromStdString(reason);
}

}  // namespace

void ShowAvailability(QWidget* control, const AudioControlState& state) {
    if (control == nullptr) return;
    control->setEnabled(state.available);
    // What serves the control, or why nothing does.
    const QString tip = state.available ? WithReason("audio_served_by_text", state.servedBy)
                                        : WithReason("audio_unavailable_text", state.reason);
    // An available control gets a tooltip only when what serves it is named; an unavailable one
    // always gets the unavailable text, with the reason when there is one.
    control->setToolTip(state.available && state.servedBy.empty() ? QString() : tip);
    // The bare reason, cleared once the control is available again.
    control->setAccessibleDescription(state.available ? QString() : QString::fromStdString(state.reason));
}

QString OutcomeText(const AudioChange& change) {
    switch (change.outcome) {
        // A done change leaves the message line empty.
        case AudioOutcome::kDone: return {};
        case AudioOutcome::kRefused: return WithReason("audio_refused_text", change.reason);
        case AudioOutcome::kUnavailable: return WithReason("audio_unavailable_text", change.reason);
        case AudioOutcome::kSetFailed: return WithReason("audio_set_failed_text", change.reason);
        case AudioOutcome::kNotSaved: return WithReason("audio_not_saved_text", change.reason);
        case AudioOutcome::kNameTaken: return Text("hs_eq_name_taken_text");
        case AudioOutcome::kListFull: return Text("hs_eq_list_full_text");
    }
    // Reached only for an outcome value outside the listed ones.
    return {};
}

}  // namespace ivra::panels
