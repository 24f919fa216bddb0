/*
 * Builds the program picker from a fixed list of choices: a hint, a filter edit, a list and OK and
 * Cancel buttons. Each edit of the filter rebuilds the list through Fill, which puts the running
 * programs under one heading and the others under a second one, then makes the best match the
 * current row. Each change of the current row re-checks the OK button through ChosenName.
 * ChosenName prefers the selected entry's stored name and falls back to the typed text, so Ask
 * returns a listed name, free text, or an empty string when the dialog is rejected.
 */
#include "profile/ProgramPickerDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dui/LanguageResources.h"

namespace ivra::profile::ui {
namespace {

// Looks `key` up among the texts of the current language.
QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

// The item data slot that holds the name a link stores; headings leave it unset, which is how
// every later check tells them from entries.
constexpr int kNameRole = Qt::UserRole;

}  // namespace

ProgramPickerDialog::ProgramPickerDialog(std::vector<ProgramChoice> choices, QWidget* parent)
    : QDialog(parent), choices_(std::move(choices)) {
    setObjectName(QStringLiteral("program_picker"));
    setWindowTitle(Text("program_picker_title_text"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(Text("program_picker_hint_text"), this);
    hint->setWordWrap(true);
    hint->setProperty("role", QStringLiteral("muted"));
    layout->addWidget(hint);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("program_picker_filter"));
    filter_->setPlaceholderText(Text("program_picker_filter_text"));
    filter_->setAccessibleName(Text("program_picker_filter_text"));
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("program_picker_list"));
    list_->setAccessibleName(Text("program_picker_title_text"));
    layout->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(Text("program_picker_ok_text"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("program_picker_ok"));
    QPushButton* cancel = buttons->addButton(Text("program_picker_cancel_text"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("program_picker_cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Typing refills the whole list instead of hiding rows, so a heading appears only for a group
    // that still has a match.
    connect(filter_, &QLineEdit::textChanged, this, [this] { Fill(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateButton(); });
    // A double click accepts only on a real entry; a heading has no name and is ignored.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item != nullptr && !item->data(kNameRole).toString().isEmpty()) accept();
    });
    resize(420, 460);
    // The first fill has an empty filter, so every choice is listed and Fill makes no row current.
    Fill();
}

void ProgramPickerDialog::Fill() {
    // Trimmed, so spaces typed before or after a name never stop a match.
    const QString typed = filter_->text().trimmed();
    list_->clear();
    QListWidgetItem* best = nullptr;
    // Running programs are listed first, then the others, each group under its own heading, and
    // only if at least one of its choices passes the filter.
    for (const bool running : {true, false}) {
        bool headed = false;
        for (const ProgramChoice& choice : choices_) {
            if (choice.running != running) continue;
            // A choice passes when nothing is typed, or when the typed text appears, ignoring
            // case, in its label or its name.
            if (!typed.isEmpty() && !choice.label.contains(typed, Qt::CaseInsensitive) &&
                !choice.name.contains(typed, Qt::CaseInsensitive)) {
                continue;
            }
            if (!headed) {
                // A heading that cannot be chosen.
                auto* heading = new QListWidgetItem(
                    Text(running ? "program_picker_running_text" : "program_picker_installed_text"));
                // No flags, so the heading cannot be selected or enabled.
                heading->setFlags(Qt::NoItemFlags);
                QFont font = heading->font();
                font.setBold(true);
                heading->setFont(font);
                list_->addItem(heading);
                headed = true;
            }
            auto* item = new QListWidgetItem(choice.label);
            item->setData(kNameRole, choice.name);
            item->setToolTip(choice.name);
            list_->addItem(item);
            // What was typed picks the entry of that very name, else the
            // first that matches: a part of a name never becomes the link.
            if (!typed.isEmpty() &&
                (best == nullptr || (choice.name.compare(typed, Qt::CaseInsensitive) == 0 &&
                                     best->data(kNameRole).toString().compare(typed, Qt::CaseInsensitive) != 0))) {
                // For example, typing "steam" makes the first matching entry best; a later entry
                // whose name is exactly "Steam" replaces it, and after that no other entry can, so
                // a running match wins only while no exact name is found.
                best = item;
            }
        }
    }
    // Making the row current also selects it, which ChosenName needs; when nothing matches, no row
    // is current and OK depends on the typed text alone.
    if (best != nullptr) list_->setCurrentItem(best);
    UpdateButton();
}

QString ProgramPickerDialog::ChosenName() const {
    const QListWidgetItem* item = list_->currentItem();
    // The row must be selected as well as current, so a row the user deselected, like a heading,
    // falls back to the typed text.
    if (item != nullptr && item->isSelected() && !item->data(kNameRole).toString().isEmpty()) {
        return item->data(kNameRole).toString();
    }
    // A name that no entry lists is taken just as typed.
    return filter_->text().trimmed();
}

void ProgramPickerDialog::UpdateButton() {
    // OK is enabled only while accepting would give a non-empty name.
    ok_->setEnabled(!ChosenName().isEmpty());
}

QString ProgramPickerDialog::Ask(QWidget* parent, std::vector<ProgramChoice> choices) {
    ProgramPickerDialog dialog(std::move(choices), parent);
    // Runs modally on the stack; a cancelled or closed dialog gives an empty string, whatever was
    // typed.
    return dialog.exec() == QDialog::Accepted ? dialog.ChosenName() : QString();
}

}  // namespace ivra::profile::ui
