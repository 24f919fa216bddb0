/*
 * Exercises the shell's dialogs and language handling through real widgets: message boxes, the
 * about window, the background picker, switching and storing the language, text-key coverage of
 * every language file, readability of dialog texts, and the missing-font notice. Modal boxes are
 * driven by zero-delay timers queued before the blocking call, so their callbacks run inside the
 * box's own event loop and can inspect and close it. Several tests change process-wide state (the
 * language resources singleton, the debug sink, the application style sheet); the sink and the
 * sheet are reset at the end of the tests that set them. Files the code writes go to temporary
 * folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>

#include <QFileDialog>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPointer>
#include <cmath>

#include "KeyboardPageHarness.h"
#include "QtPrinters.h"
#include "controls/RegisterControls.h"
#include "base/DebugOutput.h"
#include "shell/AboutWnd.h"
#include "shell/LanguageSettings.h"
#include "shell/MsgWnd.h"
#include "shell/SkinFrame.h"
#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"
#include "dui/SkinStyle.h"
#include "shell/FontCoverage.h"
#include "shell/WindowMessages.h"
#include "models/keys/EnglishKeyNames.h"

namespace ivra::shell {
namespace {

// Both paths are fixed at build time from IVRA_SOURCE_DIR, so the tests read the skin and language
// list of the source tree.
const QString kSkin = QStringLiteral(IVRA_SOURCE_DIR "/skin");
const QString kLanguageConfig = QStringLiteral(IVRA_SOURCE_DIR "/DefaultData/Language.config");

// Clicks a control of the message box that is about to open modally.
void ClickWhenShown(const char* name) {
    // The zero-delay timer fires only once an event loop runs, which is inside the modal box after
    // ShowMessageBox has opened it. The lambda returns after the first visible box, whether or not
    // the named button was found and visible, so at most one box is clicked.
    QTimer::singleShot(0, [name] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MsgWnd*>(top);
            if (box == nullptr || !box->isVisible()) continue;
            auto* button = box->GetPaintManager().Find<QAbstractButton>(QString::fromLatin1(name));
            if (button && button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    });
}

// What a message box showed, filled by the timer in Show while the box is open. The flags say
// whether each button was not hidden, and dpi is the value the box settled on, which can differ
// from the one asked for.
struct BoxState {
    QString title;
    QString text;
    bool confirmShown = false;
    bool cancelShown = false;
    int dpi = 0;
};

// Opens a box, records what it shows, then closes it with `click`.
int Show(const QString& title, const QString& text, int dpi, bool resource, int buttons, const char* click,
         BoxState& seen) {
    // Queued before the click timer from ClickWhenShown, so it records the box before the click
    // closes it. seen is captured by reference; this holds because ShowMessageBox blocks until the
    // box closes.
    QTimer::singleShot(0, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MsgWnd*>(top);
            if (box == nullptr || !box->isVisible()) continue;
            dui::PaintManager& pm = box->GetPaintManager();
            seen.title = pm.Find<QLabel>("MessageTitle")->text();
            seen.text = pm.Find<QLabel>("MessageText")->text();
            seen.confirmShown = !pm.FindControl("confirm_btn")->isHidden();
            seen.cancelShown = !pm.FindControl("cancel_btn")->isHidden();
            seen.dpi = box->Dpi();
        }
    });
    ClickWhenShown(click);
    // Returns what ShowMessageBox reports on closing: the test expects 1 after confirm_btn and 0
    // after cancel_btn or closebtn.
    return ShowMessageBox(nullptr, kSkin, title, text, dpi, resource, buttons);
}

TEST(MessageBoxTest, ReturnsHowItWasClosedAndAppliesDpiAndButtons) {
    // The control classes are registered and the English texts loaded before any box is built, so
    // the key message_text_22 resolves to its text.
    controls::RegisterControlClasses();
    dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml");
    std::vector<std::string> debug;
    // Debug lines are collected so the refused DPI can be checked by the exact line it logs. The
    // sink captures a local vector, so it is cleared before the test returns.
    SetDebugSink([&debug](std::string_view line) { debug.emplace_back(line); });

    BoxState seen;
    // With resource true the text argument is a language key and is looked up, while the title is
    // shown as passed; 144 is kept as given.
    EXPECT_EQ(Show("Profile", "message_text_22", 144, true, 1, "confirm_btn", seen), 1);
    EXPECT_EQ(seen.title, "Profile");
    EXPECT_TRUE(seen.text.startsWith("Reset to the factory settings?")) << seen.text.toStdString();
    EXPECT_TRUE(seen.confirmShown && seen.cancelShown);
    EXPECT_EQ(seen.dpi, 144);

    BoxState skinTitle;
    // An empty title leaves the title from the skin, and with resource false the text is shown as
    // it stands.
    EXPECT_EQ(Show("", "Literal text", 96, false, 1, "cancel_btn", skinTitle), 0);
    EXPECT_FALSE(skinTitle.title.isEmpty());  // the skin's own title stays
    EXPECT_EQ(skinTitle.text, "Literal text");

    BoxState onlyConfirm;
    // For 100 the box falls back to 96 and logs the line checked below. Button mode 0 hides
    // cancel_btn, so the box is closed through closebtn, which returns 0 like a cancel.
    EXPECT_EQ(Show("t", "x", 100, false, 0, "closebtn", onlyConfirm), 0);
    EXPECT_EQ(onlyConfirm.dpi, 96);  // 100 is no supported DPI
    EXPECT_TRUE(onlyConfirm.confirmShown);
    EXPECT_FALSE(onlyConfirm.cancelShown);
    EXPECT_NE(std::find(debug.begin(), debug.end(), "MSG_WND DPI SET ERROR"), debug.end());

    BoxState asDeclared;
    // Mode 2 also shows both buttons, leaving them as the layout file declares them.
    EXPECT_EQ(Show("t", "x", 96, false, 2, "confirm_btn", asDeclared), 1);
    EXPECT_TRUE(asDeclared.confirmShown && asDeclared.cancelShown);  // as MsgWnd.ui declares them
    SetDebugSink({});
}

TEST(AboutWindowTest, ShowsTheTranslatedVersionText) {
    controls::RegisterControlClasses();
    dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml");
    AboutWnd about;
    // Create builds the window from AboutWnd.ui under the skin folder and must succeed before any
    // control can be found in it.
    ASSERT_TRUE(about.Create(kSkin, "AboutWnd.ui"));
    about.SetVersionText("Beta 1.0");
    // The label joins the translated prefix to the version passed to SetVersionText.
    EXPECT_EQ(about.GetPaintManager().Find<QLabel>("software_ver_label")->text(), "Software version: Beta 1.0");
}

TEST(LanguageTest, FontFacesChangeOnlyAcrossTheScriptLanguages) {
    struct Case {
        int from, to;
        const char* face;
    };
    const Case cases[] = {
        {-1, 1, "Verdana Unicode MS"},
        {5, 6, ""},
        {5, 2, "Noto Sans CJK TC Regular"},
        {2, 5, "Verdana Unicode MS"},
        {0, 1, "Verdana Unicode MS"},
        {3, 15, "Noto Sans Thai"},
        {1, 0, "汉仪菱心体简"},
    };
    for (const Case& c : cases) {
        // Arguments are passed as (to, from), the reverse of the table's column order. Both
        // indices go into the failure message so a failing row can be told apart.
        EXPECT_EQ(FontFaceForLanguageChange(c.to, c.from), QString::fromUtf8(c.face)) << c.from << "->" << c.to;
    }
}

TEST(LanguageTest, AppliesStoresAndRefusesUnknownIndices) {
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath("settings.ini");
    // The settings file does not exist yet, so StoredIndex falls back to 0.
    LanguageSettings language(kLanguageConfig, kSkin, settingsFile);
    ASSERT_EQ(language.Languages().size(), 2u);
    EXPECT_EQ(language.Languages()[0].file, "lan_cn.xml");  // Simplified Chinese first
    EXPECT_EQ(language.StoredIndex(), 0);

    dui::PaintManager pm(nullptr);
    QLabel label;
    label.setProperty("textKey", "confirm_text");
    // Apply loads the language's texts and fonts into the paint manager, retranslates the label
    // through its textKey property, and stores the choice. The INI holds the language's id (1033
    // for index 1), not the index.
    ASSERT_TRUE(language.Apply(1, pm, &label));
    EXPECT_EQ(label.text(), "OK");
    EXPECT_EQ(pm.GetFont(3).pixelSize(), 30);
    EXPECT_TRUE(pm.GetFont(1).underline());
    EXPECT_TRUE(pm.GetFont(50).bold());
    EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat).value("LANGUAGE").toInt(), 1033);

    // The same language again, or one the list does not have: nothing.
    QFile::remove(settingsFile);
    // With the settings file removed, a repeat of the current index or an index outside the list
    // returns false and writes nothing; the file is still absent afterwards and the current index
    // stays 1.
    EXPECT_FALSE(language.Apply(1, pm, &label));
    EXPECT_FALSE(language.Apply(-1, pm, &label));
    EXPECT_FALSE(language.Apply(7, pm, &label));
    EXPECT_FALSE(QFile::exists(settingsFile));
    EXPECT_EQ(language.CurrentIndex(), 1);

    // Switching back to index 0 translates the same key into the Chinese text.
    ASSERT_TRUE(language.Apply(0, pm, &label));
    EXPECT_EQ(label.text(), QString::fromUtf8("确定"));
    // StoredIndex reads the file at each call, as the values written after construction show. It
    // maps a stored id back to its index and an unknown id such as 9999 to 0.
    LanguageSettings later(kLanguageConfig, kSkin, settingsFile);
    EXPECT_EQ(later.StoredIndex(), 0);
    QSettings(settingsFile, QSettings::IniFormat).setValue("LANGUAGE", 1033);
    EXPECT_EQ(later.StoredIndex(), 1);
    QSettings(settingsFile, QSettings::IniFormat).setValue("LANGUAGE", 9999);
    EXPECT_EQ(later.StoredIndex(), 0);

    // A missing config gives an empty list, and Apply then refuses every index.
    LanguageSettings broken(dir.filePath("missing.config"), kSkin, settingsFile);
    EXPECT_TRUE(broken.Languages().empty());
    EXPECT_FALSE(broken.Apply(0, pm, &label));
}

TEST(LanguageTest, AStartLanguageIsFoundByIdAndShownWithoutBeingStored) {
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath("settings.ini");
    LanguageSettings language(kLanguageConfig, kSkin, settingsFile);
    // IndexOfId maps a language id to its position in the list and gives -1 for an id the list
    // lacks.
    EXPECT_EQ(language.IndexOfId(1033), 1);
    EXPECT_EQ(language.IndexOfId(2052), 0);
    EXPECT_EQ(language.IndexOfId(7), -1);

    dui::PaintManager pm(nullptr);
    QLabel label;
    label.setProperty("textKey", "confirm_text");
    // kShowOnly retranslates as the default mode does but leaves the settings file unwritten.
    ASSERT_TRUE(language.Apply(1, pm, &label, LanguageSettings::Storing::kShowOnly));
    EXPECT_EQ(label.text(), "OK");
    EXPECT_FALSE(QFile::exists(settingsFile)) << "the user's stored choice stays";
}

TEST(LanguageTest, ASettingsFileThatIsNoSensibleRegularFileIsNeitherReadNorReplaced) {
    // A FIFO would block the start for ever; a huge file would be read whole.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A valid LANGUAGE line followed by a megabyte of filler, so only a size limit, not the
    // content, can make the code refuse it.
    const QString huge = dir.filePath("huge.ini");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nLANGUAGE=1033\n");
        file.write(QByteArray(1024 * 1024, ';'));
    }
    // Kept so the file can be compared after the loop, proving it is not rewritten even though
    // Apply succeeds.
    const QByteArray hugeBefore = [&] {
        QFile file(huge);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (const QString& path : {fifo, huge}) {
        SCOPED_TRACE(path.toStdString());
        LanguageSettings language(kLanguageConfig, kSkin, path);
        // Neither file is read, so the stored index is the default 0 even though the huge file
        // names 1033.
        EXPECT_EQ(language.StoredIndex(), 0);
        dui::PaintManager pm(nullptr);
        QLabel label;
        EXPECT_TRUE(language.Apply(1, pm, &label));  // applied, not stored
    }
    // The path is still a FIFO afterwards, so storing did not replace it with a regular file.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    QFile after(huge);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), hugeBefore);
}

// Gathers every textKey and tooltipKey named in the skin's .ui files, plus keys seeded here, and
// checks that each language file defines them all.
TEST(LanguageTest, EveryTextKeyOfTheSkinsIsInEveryLanguage) {
    QSet<QString> keys = {"software_rev_text", "message_text_2",  "message_text_4",  "message_text_5", "message_text_6",
                          "message_text_7",    "message_text_16", "message_text_22", "message_text_25"};
    // Matches a property element named textKey or tooltipKey and captures the text of the string
    // element that follows. It runs on the raw XML, so a string element with attributes is not
    // collected.
    const QRegularExpression textKey(
        QStringLiteral("name=\"(?:textKey|tooltipKey)\"[^>]*>\\s*<string>([^<]+)</string>"));
    QDirIterator files(kSkin, {"*.ui"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        auto matches = textKey.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) keys.insert(matches.next().captured(1));
    }
    // Each language's own name key joins the shared set before its file is checked, so later files
    // are also checked for the name keys of earlier languages.
    for (const LanguageEntry& entry : LoadLanguageConfig(kLanguageConfig)) {
        keys.insert(entry.textKey);
        dui::LanguageResources resources;
        ASSERT_TRUE(resources.LoadLanguage(kSkin + "/" + entry.file)) << entry.file.toStdString();
        for (const QString& key : keys) {
            EXPECT_TRUE(resources.Has(key)) << entry.file.toStdString() << " lacks " << key.toStdString();
        }
    }
}

}  // namespace
}  // namespace ivra::shell

namespace ivra::shell {
namespace {

// Every name from EnglishKeyTextKeys must exist in every language file. For the entry with id 1033
// the text must also equal EnglishKeyText, so the English file and the built-in names cannot drift
// apart.
TEST(LanguageTest, EveryKeyLabelAndAssignmentNameHasATextInEveryLanguage) {
    for (const LanguageEntry& entry : LoadLanguageConfig(kLanguageConfig)) {
        dui::LanguageResources resources;
        ASSERT_TRUE(resources.LoadLanguage(kSkin + "/" + entry.file)) << entry.file.toStdString();
        const bool english = entry.id == 1033;
        for (std::string_view key : EnglishKeyTextKeys()) {
            // A string_view need not be null-terminated, so its length is passed explicitly.
            const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
            ASSERT_TRUE(resources.Has(name)) << entry.file.toStdString() << " lacks " << std::string(key);
            // The English file says what ivractl prints.
            if (english) {
                EXPECT_EQ(resources.Text(name).toStdString(), std::string(EnglishKeyText(key))) << key;
            }
        }
    }
}

// Drives the picker through its buttons and checks each choice both in the emitted SkinChanged
// values and in the INI file that ReadSkinRecord reads back.
TEST(SkinPickerTest, EveryChoiceChangesTheBackgroundAndIsRecorded) {
    controls::RegisterControlClasses();
    QTemporaryDir dir;
    // The subfolder in this path does not exist yet; the values read back below show that
    // recording still lands there.
    const QString ini = dir.filePath("Ivra Wireless Manager 1.0/main.ini");
    // Heap-allocated with no parent, because after the custom-image step the test waits for this
    // object to be deleted.
    auto* picker = new SkinFrame(nullptr, ini);
    ASSERT_TRUE(picker->Create(kSkin, "skin.ui"));
    std::vector<SkinChange> changes;
    QObject::connect(picker, &SkinFrame::SkinChanged, [&changes](const SkinChange& c) { changes.push_back(c); });
    dui::PaintManager& pm = picker->GetPaintManager();
    picker->show();

    // skin_color and skin_image switch the stacked widget's page: 1 for colours, 0 for images.
    pm.Find<QAbstractButton>("skin_color")->click();
    EXPECT_EQ(pm.Find<QStackedWidget>("skin_tab")->currentIndex(), 1);
    pm.Find<QAbstractButton>("skin_color_btn")->click();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].isColour);
    // The colour is the choice the next start shows.
    std::optional<SkinChange> recorded = ReadSkinRecord(ini);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_TRUE(recorded->isColour);
    EXPECT_EQ(recorded->colour, changes[0].colour);

    pm.Find<QAbstractButton>("skin_image")->click();
    EXPECT_EQ(pm.Find<QStackedWidget>("skin_tab")->currentIndex(), 0);
    QAbstractButton* image = nullptr;
    // Several image buttons share one object name, and their userdata property, the image path
    // relative to the skin, tells them apart.
    for (QAbstractButton* b : picker->findChildren<QAbstractButton*>("skin_image_btn")) {
        if (b->property("userdata").toString() == "common/bg_aurora.png") image = b;
    }
    ASSERT_NE(image, nullptr);
    image->click();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].imagePath, "common/bg_aurora.png");
    {
        QSettings written(ini, QSettings::IniFormat);
        // FLAGS records where the image comes from: 1 for a skin image here, 0 after reset and 2
        // for a user's file below.
        EXPECT_EQ(written.value("SKINIMAGE/FLAGS").toString(), "1");
        EXPECT_EQ(written.value("SKINIMAGE/IMAGE").toString(), "common/bg_aurora.png");
    }
    recorded = ReadSkinRecord(ini);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_FALSE(recorded->isColour) << "an image choice replaces the colour";

    // Reset records the skin's default background with flag 0.
    pm.Find<QAbstractButton>("skin_reset")->click();
    {
        QSettings reset(ini, QSettings::IniFormat);
        EXPECT_EQ(reset.value("SKINIMAGE/FLAGS").toString(), "0");
        EXPECT_EQ(reset.value("SKINIMAGE/IMAGE").toString(), "common/background.png");
    }

    // A custom image: a cancelled choice changes nothing; a chosen file is
    // shown and recorded, and the picker closes.
    QPointer<SkinFrame> open(picker);
    // The chooser is injected so no real file dialog opens. The count stays 3 (the third change
    // came from reset), so the empty path emitted nothing. The test then waits until the picker is
    // deleted.
    picker->SetImageFileChooser([](QWidget*) { return QString(); });
    pm.Find<QAbstractButton>("skin_Custom")->click();
    EXPECT_EQ(changes.size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&open] { return open.isNull(); }));
    // A fresh picker on the same INI, with the same signal hookup, takes the chosen-file path.
    picker = new SkinFrame(nullptr, ini);
    ASSERT_TRUE(picker->Create(kSkin, "skin.ui"));
    QObject::connect(picker, &SkinFrame::SkinChanged, [&changes](const SkinChange& c) { changes.push_back(c); });
    const QString custom = kSkin + "/common/bg_ember.png";
    picker->SetImageFileChooser([custom](QWidget*) { return custom; });
    picker->GetPaintManager().Find<QAbstractButton>("skin_Custom")->click();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[3].imagePath, custom);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("SKINIMAGE/FLAGS").toString(), "2");

    QWidget root;
    root.setObjectName("root");
    // ApplySkinChange puts the choice into the widget's style sheet: a colour in #AARRGGBB form,
    // or an image path under the skin folder.
    ApplySkinChange(&root, kSkin, changes[0]);
    EXPECT_TRUE(root.styleSheet().contains("background-color: " + changes[0].colour.name(QColor::HexArgb)));
    ApplySkinChange(&root, kSkin, changes[1]);
    EXPECT_TRUE(root.styleSheet().contains(kSkin + "/common/bg_aurora.png"));
    // A recorded image that is gone leaves the background as it is.
    RecordImage(ini, ImageOrigin::kUserFile, dir.filePath("gone.png"));
    root.setStyleSheet(QString());
    EXPECT_FALSE(ApplyRecordedSkin(&root, kSkin, ini));
    EXPECT_TRUE(root.styleSheet().isEmpty());
}

// How many pixels of a grab have this colour.
int PixelsOf(const QImage& image, QRgb colour) {
    // Only the low 24 bits are compared, so alpha is ignored and an RGB32 grab matches a colour
    // given with any alpha.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Reads scan lines as 32-bit pixels; every caller converts its grab to Format_RGB32 first.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) count += (line[x] & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

// The window shows the chosen background (the page painted over it before),
// and shows it again at the next start.
TEST(SkinPickerTest, TheWindowShowsTheChosenBackgroundNowAndAfterARestart) {
    // Must equal one of the picker's swatches exactly, because the swatch is chosen below by
    // comparing its bkcolor property.
    const QColor maroon(0x2A, 0x18, 0x18);
    const QString sheet = dui::LoadSkinStyleSheet(kSkin);
    // The skin's sheet is applied application-wide for the whole test and cleared at its end, so
    // later tests are unaffected.
    qApp->setStyleSheet(sheet);
    {
        testing::KeyboardPageHarness harness;
        ASSERT_TRUE(harness.Start());
        const QImage before = harness.Window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Fewer than 100 maroon pixels before the choice makes the later threshold meaningful:
        // more than a tenth of the grab, for example 24,000 pixels of a 600 by 400 window.
        EXPECT_LT(PixelsOf(before, maroon.rgb()), 100);
        auto* skinButton = harness.Window().GetPaintManager().Find<QAbstractButton>("skinbtn");
        ASSERT_NE(skinButton, nullptr);
        QTest::mouseClick(skinButton, Qt::LeftButton);
        QPointer<SkinFrame> picker;
        // The picker opens as a separate top-level window. The loop polls until a visible one
        // appears and keeps the last one found.
        ASSERT_TRUE(QTest::qWaitFor([&picker] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* frame = qobject_cast<SkinFrame*>(top); frame && frame->isVisible()) picker = frame;
            }
            return !picker.isNull();
        }));
        picker->GetPaintManager().Find<QAbstractButton>("skin_color")->click();
        for (auto* swatch : picker->findChildren<QAbstractButton*>("skin_color_btn")) {
            if (QColor(swatch->property("bkcolor").toString()).rgb() == maroon.rgb()) swatch->click();
        }
        const QImage after = harness.Window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(PixelsOf(after, maroon.rgb()), after.width() * after.height() / 10)
            << "the chosen colour does not show";
        // The QPointer guards against the picker having closed itself after the choice.
        if (picker) picker->close();
    }
    {
        // A new start on a data folder that recorded the colour.
        testing::KeyboardPageHarness harness;
        // The colour is written into main.ini in the harness's data folder before Start, so only
        // the recorded value can paint the window maroon.
        ASSERT_TRUE(RecordColour(QString::fromStdString((harness.DataRoot() / "main.ini").string()), maroon));
        ASSERT_TRUE(harness.Start());
        const QImage shown = harness.Window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(PixelsOf(shown, maroon.rgb()), shown.width() * shown.height() / 10)
            << "the recorded colour is not shown at start";
    }
    qApp->setStyleSheet(QString());
}

// WCAG's contrast ratio of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel from 0 to 1 is linearised and then weighted. White gives 1
    // and black 0, so their ratio is 1.05 / 0.05 = 21.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The brighter colour is the numerator, so the ratio is at least 1 whatever the argument
    // order.
    return la > lb ? la / lb : lb / la;
}

// The colour most of a rectangle of the grab shows: the background behind
// a control's text.
QColor Dominant(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    // The area is clipped to the grab so no pixel is read out of range. An area entirely outside
    // leaves the counts empty and yields black, since best stays 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // Strict greater keeps the first colour reached among equal counts, and QHash order is
        // unspecified, so ties go either way.
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// Every text of a shown window against what is behind it, as
// "name: ratio" where it is hard to read.
QStringList HardToRead(QWidget* window) {
    // One grab serves every control; each control's area is mapped into window coordinates to
    // index it.
    const QImage grab = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList faint;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // A disabled control may be faint: it offers nothing to read.
        if (!control->isVisible() || !control->isEnabled() || control->width() < 4 || control->height() < 4) continue;
        // Text comes from labels, buttons or line edits, and a line edit counts its placeholder
        // too. Other widgets have no text and are skipped below unless they are item views.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text() + edit->placeholderText();
        // The default foreground is the palette colour of the widget's foreground role. Item views
        // and line edits use the Text role instead, the one they draw their contents in.
        QColor foreground = control->palette().color(control->foregroundRole());
        QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
        // For an item view only the viewport counts as background, so its frame and scroll bars do
        // not.
        if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
            text = QStringLiteral("items");
            foreground = view->palette().color(QPalette::Text);
            area = QRect(view->viewport()->mapTo(window, QPoint(0, 0)), view->viewport()->size());
        }
        if (qobject_cast<QLineEdit*>(control)) foreground = control->palette().color(QPalette::Text);
        if (text.trimmed().isEmpty()) continue;
        const double ratio = Contrast(foreground, Dominant(grab, area));
        // A ratio under 3.0 is reported with one decimal, for example "name: 2.3".
        if (ratio < 3.0) faint << control->objectName() + QStringLiteral(": ") + QString::number(ratio, 'f', 1);
    }
    return faint;
}

// With the skin's style, every dialog the program opens is readable: its
// own and Qt's file dialog (light text on white before).
TEST(DialogReadabilityTest, EveryDialogShowsItsTextsReadably) {
    controls::RegisterControlClasses();
    dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml");
    qApp->setStyleSheet(dui::LoadSkinStyleSheet(kSkin));

    // Each dialog is shown so its children report isVisible and the grab paints them.
    AboutWnd about;
    ASSERT_TRUE(about.Create(kSkin, "AboutWnd.ui"));
    about.show();
    EXPECT_EQ(HardToRead(&about), QStringList()) << "about window";
    about.hide();

    QTemporaryDir dir;
    // The picker has no parent, so it is deleted explicitly after the check.
    QPointer<SkinFrame> picker = new SkinFrame(nullptr, dir.filePath("main.ini"));
    ASSERT_TRUE(picker->Create(kSkin, "skin.ui"));
    picker->show();
    EXPECT_EQ(HardToRead(picker), QStringList()) << "background picker";
    delete picker.data();

    QStringList inBox;
    // The box is modal, so it is inspected and closed from a zero timer running inside its event
    // loop; Close(0) makes ShowMessageBox return.
    QTimer::singleShot(0, [&inBox] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MsgWnd*>(top);
            if (box == nullptr || !box->isVisible()) continue;
            inBox = HardToRead(box);
            box->Close(0);
        }
    });
    ShowMessageBox(nullptr, kSkin, QString(), QStringLiteral("message_text_22"), 96, true, 1);
    EXPECT_EQ(inBox, QStringList()) << "message box";

    QFileDialog files(nullptr, QString(), kSkin, QStringLiteral("(*.png)"));
    // Qt's own dialog is forced so that it is a widget tree the style sheet applies to and
    // HardToRead can walk.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&files));
    EXPECT_EQ(HardToRead(&files), QStringList()) << "file dialog";
    files.hide();
    qApp->setStyleSheet(QString());
}

// Where no installed font covers the window's language, the window says so
// (in a notice, once, not in a box per start), and the notice goes with a
// language the fonts cover.
TEST(FontNoticeTest, AWindowWithoutAFontForItsLanguageSaysSo) {
    testing::KeyboardPageHarness harness;  // starts in Simplified Chinese
    std::vector<QFontDatabase::WritingSystem> asked;
    // The injected check reports every writing system as covered except Simplified Chinese, so
    // only the starting language lacks a font. It records each system it is asked about.
    harness.Window().SetFontCheck([&asked](QFontDatabase::WritingSystem system) {
        asked.push_back(system);
        return system != QFontDatabase::SimplifiedChinese;
    });
    std::vector<std::string> debug;
    SetDebugSink([&debug](std::string_view line) { debug.emplace_back(line); });
    ASSERT_TRUE(harness.Start());
    auto* notice = harness.Window().GetPaintManager().Find<QLabel>("font_missing_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), dui::LanguageResources::Instance().Text("font_missing_text"));
    EXPECT_TRUE(notice->text().contains("fonts-wqy-microhei")) << "names the package in every language";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), QFontDatabase::SimplifiedChinese);

    // Switching to English hides the notice and switching back shows it again.
    harness.Window().SendMessage(message::kLanguageChanged, 1);  // English
    EXPECT_FALSE(notice->isVisible());
    harness.Window().SendMessage(message::kLanguageChanged, 0);
    EXPECT_TRUE(notice->isVisible());
    SetDebugSink({});
    // One log line per time the gap is found: at start and on switching back, two in all.
    EXPECT_EQ(std::count_if(debug.begin(), debug.end(),
                            [](const std::string& line) { return line.rfind("no installed font covers", 0) == 0; }),
              2);

    // This machine's own check: Latin is always covered.
    EXPECT_TRUE(InstalledFontsCover(QFontDatabase::Latin));
}

}  // namespace
}  // namespace ivra::shell
