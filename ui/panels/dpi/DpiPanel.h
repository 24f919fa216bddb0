// The DPI stages of a mouse: per stage an enable check, a level slider and a
// DPI edit. A check turns its stage on or off (the last stage on cannot be
// turned off: its check is disabled); the slider shows the DPI while it is
// dragged and stores the level when it is released; the edit stores the
// typed DPI when it loses the focus and then shows what was stored. The
// current stage's slider has a thumb of its own colour.
#pragma once

#include "drivers/parts/DpiPart.h"
#include "panels/PagePanel.h"

namespace ivra::panels {

class DpiPanel final : public PagePanel {
    Q_OBJECT
public:
    DpiPanel(QWidget* root, PageContext& page);

    bool Handle(const PanelNotice& notice) override;
    void ShowSettings() override;

private:
    void ShowStages(const DpiView& view);
    // The slider and edit of `stage` at `level`.
    void ShowLevel(int stage, int level, const DpiView& view);
    // A change the mouse or the profile did not take is told; the page then
    // shows what is stored.
    void Report(const ChangeResult& result);
};

}  // namespace ivra::panels
