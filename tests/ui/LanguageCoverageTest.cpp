#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <vector>

#include "KeyboardPageHarness.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/RegisterControls.h"
#include "dui/LanguageResources.h"
#include "shell/AboutWnd.h"
#include "shell/LanguageSettings.h"
#include "shell/MsgWnd.h"
#include "shell/SkinFrame.h"

namespace ivra::dui {
namespace {

const QString kSkin = QStringLiteral(IVRA_SOURCE_DIR "/skin");
const QString kSources = QStringLiteral(IVRA_SOURCE_DIR "/ui");

struct SkinWidget {
    QString file;
    QString className;
    QString name;
    QMap<QString, QString> properties;  // the widget's own string properties
};

std::vector<SkinWidget> ReadWidgets(const QString& path) {
    std::vector<SkinWidget> widgets;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return widgets;
    QXmlStreamReader xml(&file);
    std::vector<int> open;  // indexes of the widgets being read
    QStringList elements;
    QString property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString element = xml.name().toString();
            if (element == QLatin1String("widget")) {
                widgets.push_back({QFileInfo(path).fileName(),
                                   xml.attributes().value("class").toString(),
                                   xml.attributes().value("name").toString(),
                                   {}});
                open.push_back(static_cast<int>(widgets.size()) - 1);
            } else if (element == QLatin1String("property") && !elements.isEmpty() &&
                       elements.last() == QLatin1String("widget")) {
                property = xml.attributes().value("name").toString();
            } else if (element == QLatin1String("string") && !property.isEmpty() && !open.empty() &&
                       elements.last() == QLatin1String("property")) {
                widgets[static_cast<size_t>(open.back())].properties[property] = xml.readElementText();
                continue;  // readElementText consumed the end element
            }
            elements << element;
        } else if (xml.isEndElement()) {
            if (!elements.isEmpty()) {
                if (elements.last() == QLatin1String("widget") && !open.empty()) open.pop_back();
                if (elements.last() == QLatin1String("property")) property.clear();
                elements.removeLast();
            }
        }
    }
    return widgets;
}

std::vector<SkinWidget> ShippedWidgets() {
    std::vector<SkinWidget> all;
    QDirIterator files(kSkin, {"*.ui"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        for (SkinWidget& widget : ReadWidgets(path)) all.push_back(std::move(widget));
    }
    return all;
}

// Texts that are the same in every language: signs without a letter (an
// arrow, a pencil), numbers with their units, and the legends printed on the
// keyboard's keys.
bool NeedsNoTranslation(const SkinWidget& widget, const QString& text) {
    static const QRegularExpression kLetter(QStringLiteral("\\p{L}"));
    static const QRegularExpression kNumeric(QStringLiteral("^[\\d\\s.,]*(Hz|ms|k|G|dB|s)?$"));
    return widget.className == QLatin1String("DeviceKeyButton") || !kLetter.match(text).hasMatch() ||
           kNumeric.match(text.trimmed()).hasMatch();
}

// Every visible text of the window, the keyboard pages, their panels and
// the dialogs is given by a language key, so that it follows the language.
TEST(LanguageCoverageTest, EverySkinTextHasALanguageKey) {
    struct Text {
        const char* property;
        const char* keyProperty;
    };
    const Text texts[] = {{"text", "textKey"},
                          {"placeholderText", "textKey"},
                          {"title", "textKey"},
                          {"windowTitle", "textKey"},
                          {"toolTip", "tooltipKey"}};
    int widgets = 0;
    for (const SkinWidget& widget : ShippedWidgets()) {
        ++widgets;
        for (const Text& t : texts) {
            const QString text = widget.properties.value(QString::fromLatin1(t.property)).trimmed();
            if (text.isEmpty() || NeedsNoTranslation(widget, text)) continue;
            // An edit's text is what the user typed, not a caption.
            if (QLatin1String(t.property) == QLatin1String("text") &&
                widget.className.contains(QLatin1String("Edit"))) {
                continue;
            }
            EXPECT_TRUE(widget.properties.contains(QString::fromLatin1(t.keyProperty)))
                << widget.file.toStdString() << ": " << widget.name.toStdString() << " shows \"" << text.toStdString()
                << "\" without a " << t.keyProperty;
        }
    }
    EXPECT_GT(widgets, 300);  // the skin was read
}

QMap<QString, QString> ReadTexts(const QString& file) {
    QMap<QString, QString> texts;
    QFile in(kSkin + QLatin1Char('/') + file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Text")) {
            texts[xml.attributes().value("key").toString()] = xml.attributes().value("value").toString();
        }
    }
    return texts;
}

// The two language files give every key, each with a text.
TEST(LanguageCoverageTest, BothLanguagesHaveATextForEveryKey) {
    const QMap<QString, QString> english = ReadTexts(QStringLiteral("lan_en.xml"));
    const QMap<QString, QString> chinese = ReadTexts(QStringLiteral("lan_cn.xml"));
    ASSERT_FALSE(english.isEmpty());
    for (auto [one, other, name] : {std::tuple{&english, &chinese, "lan_cn.xml"}, {&chinese, &english, "lan_en.xml"}}) {
        for (auto it = one->begin(); it != one->end(); ++it) {
            EXPECT_TRUE(other->contains(it.key())) << name << " lacks " << it.key().toStdString();
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString() << " has an empty text";
        }
    }
}

// Code sets texts through the language files: no caption, tooltip or
// message is a literal in the interface's sources, and every language key
// the sources name is in both files.
TEST(LanguageCoverageTest, TheInterfaceSetsNoTextBehindTheLanguageFiles) {
    const QMap<QString, QString> english = ReadTexts(QStringLiteral("lan_en.xml"));
    const QMap<QString, QString> chinese = ReadTexts(QStringLiteral("lan_cn.xml"));
    // A call that shows a text, given a literal with a letter in it.
    const QRegularExpression literalText(
        QStringLiteral("(?:setText|setToolTip|setPlaceholderText|setTitle|addAction|showMessage|setAccessibleName|"
                       "setAccessibleDescription|setStatusTip)\\(\\s*(?:tr\\(|QStringLiteral\\(|QString::fromUtf8\\(|"
                       "QLatin1String\\()?"
                       "\"([^\"]*\\p{L}[^\"]*)\""));
    const QRegularExpression trCall(QStringLiteral("\\btr\\(\""));
    const QRegularExpression keyLiteral(
        QStringLiteral("\"([a-z][A-Za-z0-9]*(?:_[A-Za-z0-9]+)*_(?:text|tip)(?:_\\d+)?)\""));
    QDirIterator files(kSources, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    int sources = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++sources;
        const QString code = QString::fromUtf8(file.readAll());
        const std::string where = QDir(kSources).relativeFilePath(path).toStdString();
        auto shown = literalText.globalMatch(code);
        while (shown.hasNext()) {
            ADD_FAILURE() << where << " shows the literal \"" << shown.next().captured(1).toStdString() << "\"";
        }
        EXPECT_FALSE(trCall.match(code).hasMatch()) << where << " translates with tr() instead of a language key";
        auto keys = keyLiteral.globalMatch(code);
        while (keys.hasNext()) {
            const QString key = keys.next().captured(1);
            EXPECT_TRUE(english.contains(key) && chinese.contains(key))
                << where << " names the language key " << key.toStdString() << " that a language file lacks";
        }
    }
    EXPECT_GT(sources, 50);
}

// Texts that read the same in both languages on purpose: key legends,
// modifier names, the product's names, a language's own name and units.
bool SameInEveryLanguage(const QString& key) {
    static const QStringList kNames = {"language_name_en",   "app_logo_text",      "about_logo_text",
                                       "about_product_text", "MessageTitle_text",  "keyset_function_dpi",
                                       "light_r_short_text", "light_g_short_text", "light_b_short_text"};
    return key.startsWith(QLatin1String("keyboard_key_")) || key.startsWith(QLatin1String("keyset_modifier_")) ||
           kNames.contains(key);
}

// No English text is left in the Chinese file (the header's title was).
TEST(LanguageCoverageTest, TheChineseFileTranslatesEveryEnglishText) {
    static const QRegularExpression kLetter(QStringLiteral("[A-Za-z]"));
    const QMap<QString, QString> english = ReadTexts(QStringLiteral("lan_en.xml"));
    const QMap<QString, QString> chinese = ReadTexts(QStringLiteral("lan_cn.xml"));
    for (auto it = english.begin(); it != english.end(); ++it) {
        if (SameInEveryLanguage(it.key()) || !kLetter.match(it.value()).hasMatch()) continue;
        EXPECT_NE(chinese.value(it.key()), it.value()) << it.key().toStdString() << " is English in lan_cn.xml";
    }
}

// Buttons that do different things never read the same: the profile's
// "Defaults" (restore the device) and the key panel's "Default" (the key's
// own function).
TEST(LanguageCoverageTest, ButtonsThatDoDifferentThingsReadDifferently) {
    const std::pair<const char*, const char*> pairs[] = {{"default_btn_text", "keyset_default_btn_text"},
                                                         {"device_reset_btn_text", "default_btn_text"}};
    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        const QMap<QString, QString> texts = ReadTexts(QString::fromLatin1(file));
        for (const auto& [one, other] : pairs) {
            EXPECT_NE(texts.value(one), texts.value(other)) << file << ": " << one << " and " << other;
        }
    }
}

// Every control below `root` that carries a text or tooltip key shows that
// key's text in the loaded language, as "name: shown, wanted" otherwise.
QStringList Untranslated(QWidget* root) {
    const LanguageResources& texts = LanguageResources::Instance();
    QStringList wrong;
    QList<QWidget*> controls = root->findChildren<QWidget*>();
    controls.prepend(root);
    for (QWidget* control : controls) {
        const QString key = control->property("textKey").toString();
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
        if (!key.isEmpty() && (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)) &&
            shown != texts.Text(key)) {
            wrong << control->objectName() + QStringLiteral(": ") + shown + QStringLiteral(", ") + texts.Text(key);
        }
        const QString tip = control->property("tooltipKey").toString();
        if (!tip.isEmpty() && control->toolTip() != texts.Text(tip)) {
            wrong << control->objectName() + QStringLiteral(" tooltip: ") + control->toolTip();
        }
    }
    return wrong;
}

// The dialogs are built after the language was applied: each shows it.
TEST(LanguageCoverageTest, TheDialogsShowTheLanguageOfTheWindow) {
    controls::RegisterControlClasses();
    ASSERT_TRUE(LanguageResources::Instance().LoadLanguage(kSkin + "/lan_cn.xml"));

    shell::AboutWnd about;
    ASSERT_TRUE(about.Create(kSkin, "AboutWnd.ui"));
    EXPECT_EQ(Untranslated(&about), QStringList()) << "about window";

    QTemporaryDir dir;
    auto* picker = new shell::SkinFrame(nullptr, dir.filePath("main.ini"));
    ASSERT_TRUE(picker->Create(kSkin, "skin.ui"));
    EXPECT_EQ(Untranslated(picker), QStringList()) << "background picker";
    // A background picture is its own caption: its translated name is its
    // tooltip, never drawn (clipped) over the picture.
    for (QAbstractButton* image : picker->findChildren<QAbstractButton*>(QStringLiteral("skin_image_btn"))) {
        EXPECT_EQ(image->text(), QString()) << "drawn over the picture";
        EXPECT_FALSE(image->toolTip().isEmpty());
    }
    delete picker;

    QStringList inBox;
    QTimer::singleShot(0, [&inBox] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<shell::MsgWnd*>(top);
            if (box == nullptr || !box->isVisible()) continue;
            inBox = Untranslated(box);
            inBox.removeAll(QStringLiteral("MessageText: x, MessageText"));  // a literal text by request
            box->Close(0);
        }
    });
    shell::ShowMessageBox(nullptr, kSkin, QString(), QStringLiteral("x"), 96, false, 1);
    EXPECT_EQ(inBox, QStringList()) << "message box";
    LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml");
}

// Qt's own dialogs (the file dialog) speak the window's language too.
TEST(LanguageCoverageTest, QtsOwnFileDialogSpeaksTheWindowsLanguage) {
    QTemporaryDir dir;
    shell::LanguageSettings language(QStringLiteral(IVRA_SOURCE_DIR "/DefaultData/Language.config"), kSkin,
                                     dir.filePath("settings.ini"));
    PaintManager pm(nullptr);
    QWidget root;
    const auto lookIn = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        return label ? label->text() : QStringLiteral("no label");
    };
    ASSERT_TRUE(language.Apply(0, pm, &root));  // Simplified Chinese
    EXPECT_NE(lookIn(), "Look in:") << "Qt's translations are missing (Debian: qt6-translations-l10n)";
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), "File &name:");
    ASSERT_TRUE(language.Apply(1, pm, &root));  // English again
    EXPECT_EQ(lookIn(), "Look in:");
    LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml");
}

// Nothing in the window shows a language key instead of its text: not the
// key buttons' tooltips ("Key_Set") nor what assistive tools hear.
TEST(LanguageCoverageTest, NoControlShowsARawLanguageKey) {
    QStringList keys = ReadTexts(QStringLiteral("lan_en.xml")).keys();
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const QString& key) { return !key.contains('_'); }),
               keys.end());
    keys << QStringLiteral("Key_Set");  // what the keyboard's key tooltips start with
    testing::KeyboardPageHarness harness;
    ASSERT_TRUE(harness.Start());
    const auto rawKeyIn = [&keys](const QString& text) {
        for (const QString& key : keys) {
            if (text.contains(key)) return key;
        }
        return QString();
    };
    for (const char* tab : {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"}) {
        harness.OpenTab(tab);
        QList<QWidget*> controls = harness.Window().findChildren<QWidget*>();
        for (QWidget* control : controls) {
            if (!control->isVisible()) continue;
            QString shown = control->toolTip() + QLatin1Char('|') + control->accessibleName();
            if (auto* label = qobject_cast<QLabel*>(control)) shown += QLatin1Char('|') + label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(control)) shown += QLatin1Char('|') + button->text();
            if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control)) {
                shown += QLatin1Char('|') + node->text(QAccessible::Name);
            }
            const QString key = rawKeyIn(shown);
            EXPECT_TRUE(key.isEmpty()) << tab << ": " << control->objectName().toStdString() << " shows the key "
                                       << key.toStdString() << " in \"" << shown.toStdString() << "\"";
        }
    }
    // A key does something: its tooltip says what, in the window's language.
    const LanguageResources& texts = LanguageResources::Instance();
    int keysTold = 0;
    for (auto* key : harness.Page()->findChildren<controls::DeviceKeyButtonUI*>()) {
        if (key->KeyLabel().isEmpty()) continue;
        ++keysTold;
        EXPECT_EQ(key->toolTip(), key->KeyLabel() + "\n" + texts.Text("Key_Set") + key->AssignmentName());
        EXPECT_FALSE(key->AssignmentName().startsWith(texts.Text("Key_Set"))) << key->AssignmentName().toStdString();
    }
    EXPECT_GT(keysTold, 60);
}

}  // namespace
}  // namespace ivra::dui
