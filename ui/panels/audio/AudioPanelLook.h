// What the headset's sound panels share: how a control no backend serves
// is shown (disabled, the reason as its tooltip and accessible description)
// and how the outcome of a change is told in the panel's message line.
#pragma once

#include <QString>

#include "drivers/parts/AudioPart.h"

class QWidget;

namespace ivra::panels {

// Enables `control` when `state` is available; otherwise disables it and
// gives it the reason, so that a user (and a screen reader) learns why.
void ShowAvailability(QWidget* control, const AudioControlState& state);

// The text a panel shows after a change: empty when it was done.
QString OutcomeText(const AudioChange& change);

}  // namespace ivra::panels
