// The message box through which the program asks for confirmation or
// reports a problem.
#pragma once

#include "dui/WindowImplBase.h"

namespace ivra::shell {

class MsgWnd final : public dui::WindowImplBase {
    Q_OBJECT
public:
    explicit MsgWnd(QWidget* owner = nullptr);
    QString GetWindowClassName() const override { return QStringLiteral("MsgWnd"); }
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;

    // Applies one of the DPIs 48, 72, 96, 120, 144, 168 or 192; any other
    // value writes "MSG_WND DPI SET ERROR" and applies 96.
    void SetDPI(int dpi);
    int Dpi() const { return dpi_; }

    // The button that has the focus when the box opens: "cancel_btn" when
    // shown, else "confirm_btn".
    QWidget* DefaultButton();
    // Names the box by its title and describes it by its text.
    void NameForAssistiveTools();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape answers as "cancel_btn" does; Return clicks the focused button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize baseSize_;
    QFont baseFont_;
    int dpi_ = 96;
};

enum class MessageButtons { kConfirmOnly = 0, kConfirmAndCancel = 1 };

// Shows a message box modally; 1 when it was closed with "confirm_btn",
// else 0. An empty title or text keeps the skin's. With textIsResourceId
// the text is a language key. `buttons` 0: only "confirm_btn"; 1: both;
// any other value leaves them as the skin declares.
int ShowMessageBox(QWidget* owner, const QString& skinFolder, const QString& title, const QString& text, int dpi,
                   bool textIsResourceId, int buttons);

}  // namespace ivra::shell
