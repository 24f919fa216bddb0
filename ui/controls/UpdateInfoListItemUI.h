// One row of the settings window's update list ("UpdateInfoListItemUI"),
// built from XML/CustomControlXML/device_Update_list_item.ui: the item's
// name on a check ("check_name_select", ticked to choose the item for
// updating), its installed version ("OldRev"), the offered version
// ("updateRev", hidden while empty), the status text (update_status_text),
// a progress ring with its percentage ("update_status_ing",
// "update_progress_value") and a done mark ("update_status_ok").
//
// While the pointer is over a row whose check is not ticked, a one-pixel
// frame is drawn round it in the colour of the skin attribute "hotframecolor"
// (none without it).
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QAbstractButton;
class QLabel;

namespace ivra::controls {

class UpdateInfoListItemUI : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor hotframecolor READ HotFrameColour WRITE SetHotFrameColour)
public:
    static constexpr const char* kClassName = "UpdateInfoListItemUI";
    static constexpr int kHeight = 50;

    explicit UpdateInfoListItemUI(QWidget* parent = nullptr);

    // The status text key, progress, done mark, whether the check can be
    // ticked, and the check's colours of status 0-8; the same status again
    // changes nothing. A new row is at 0 with none of this applied.
    void SetStatus(int status);
    int Status() const { return status_; }

    void SetItemName(const QString& name);
    void SetVersions(const QString& current, const QString& latest);
    void SetProgress(int percent);
    // The page the item's update is offered on.
    void SetDownloadUrl(const QString& url) { downloadUrl_ = url; }
    QString DownloadUrl() const { return downloadUrl_; }

    QAbstractButton* Check() const;
    bool Ticked() const;

    QColor HotFrameColour() const { return hotFrame_; }
    void SetHotFrameColour(const QColor& colour);

    // The status text key and the three check colours (text, ticked text,
    // disabled text) of a status; "" and invalid colours outside 0-8.
    struct StatusLook {
        const char* textKey;
        bool progress;
        bool done;
        bool checkEnabled;
        QRgb text;
        QRgb selectedText;
        QRgb disabledText;
    };
    static const StatusLook* LookOf(int status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QWidget* Child(const char* name) const;

    int status_ = 0;
    QString downloadUrl_;
    QColor hotFrame_;
};

}  // namespace ivra::controls
