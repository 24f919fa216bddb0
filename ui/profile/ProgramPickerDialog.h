// The dialog that asks which program a profile follows: the programs running
// now and those installed (desktop entries), filtered as the user types. The
// entry named as typed, else the first that matches, is chosen; a typed name
// that no entry matches is taken as it is (a game's .exe that has never run
// here).
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace ivra::profile::ui {

struct ProgramChoice {
    QString label;  // what the list shows
    QString name;   // what the link stores
    bool running = false;
};

class ProgramPickerDialog : public QDialog {
    Q_OBJECT
public:
    ProgramPickerDialog(std::vector<ProgramChoice> choices, QWidget* parent = nullptr);

    // The chosen or typed name; empty when there is none.
    QString ChosenName() const;
    QLineEdit* Filter() const { return filter_; }
    QListWidget* List() const { return list_; }

    // Shows the dialog and gives the name chosen, or empty when cancelled.
    static QString Ask(QWidget* parent, std::vector<ProgramChoice> choices);

private:
    void Fill();
    void UpdateButton();

    std::vector<ProgramChoice> choices_;
    QLineEdit* filter_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace ivra::profile::ui
