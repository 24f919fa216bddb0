// The skin picker: a small pop-up under the skin button that changes the
// main window's background to a colour or an image. Every choice is recorded
// in "main.ini" (see SkinRecord.h) and shown again at the next start.
#pragma once

#include <QString>
#include <functional>

#include "dui/WindowImplBase.h"
#include "shell/SkinRecord.h"

namespace ivra::shell {

class SkinFrame final : public dui::WindowImplBase {
    Q_OBJECT
public:
    // `mainIniPath`: where the choice is recorded.
    SkinFrame(QWidget* owner, QString mainIniPath);
    QString GetWindowClassName() const override { return QStringLiteral("UISkinFrame"); }
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;

    // Places the pop-up's top right corner at the anchor's bottom right.
    void PlaceUnder(const QWidget* anchor);

    // The image file the "custom image" button offers; empty when the user
    // cancels. Tests replace the file dialog.
    using ImageFileChooser = std::function<QString(QWidget* parent)>;
    void SetImageFileChooser(ImageFileChooser chooser) { chooseImageFile_ = std::move(chooser); }

signals:
    void SkinChanged(const ivra::shell::SkinChange& change);

protected:
    // The picker closes when it loses the focus, and on Escape.
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(const SkinChange& change, bool recorded);

    QString mainIniPath_;
    ImageFileChooser chooseImageFile_;
    bool choosingFile_ = false;
};

// Applies a skin change to the main window: its root control shows the
// colour or the image, and the surfaces above it let it through.
void ApplySkinChange(QWidget* root, const QString& skinFolder, const SkinChange& change);

// Applies the choice recorded in `mainIniPath`; false (nothing changes) when
// none is recorded or its image file is gone.
bool ApplyRecordedSkin(QWidget* root, const QString& skinFolder, const QString& mainIniPath);

}  // namespace ivra::shell
