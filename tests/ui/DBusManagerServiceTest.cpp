/*
 * Starts the manager's D-Bus service on a private bus and calls it from a second connection, as an
 * outside program would. FakeCommands stands in for the program behind the service and records
 * what each call passes on, and small QObject recorders catch the signals the service emits. Each
 * fixture test depends on the order in SetUp: bus started, both connections made, then the service
 * registered on its own connection. Free tests cover the pieces the service uses: the fixed-size
 * device list answer, the suspend policy table, and a service whose bus cannot be reached.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <string>
#include <vector>

#include "DBusPrivateBus.h"
#include "QtPrinters.h"
#include "base/DebugOutput.h"
#include "dbus/DeviceListAnswer.h"
#include "dbus/ManagerService.h"
#include "dbus/SuspendPolicy.h"

namespace ivra::dbus {
namespace {

using ivra::testing::PrivateBus;

// Limit for every blocking call and every qWaitFor in this file, in milliseconds.
constexpr int kCallTimeoutMs = 5000;

// Each override only records its arguments or counts the call, so a test reads afterwards exactly
// what got through the service; light and processing are the values the service reads back.
class FakeCommands : public IManagerCommands {
public:
    void SetLightControl(bool on) override {
        light = on;
        lightSets.push_back(on);
    }
    void ReapplyLightControl() override { ++reapplies; }
    bool LightControl() const override { return light; }
    bool ProcessingEnabled() const override { return processing; }
    void GameLightEvent(int32_t action, int32_t effect) override { games.emplace_back(action, effect); }
    void FeedSoundFrame(const light::SoundFrame& frame) override { sounds.push_back(frame); }
    void FeedScreenColour(const light::ScreenColour& colour) override { screens.push_back(colour); }
    void ShowProgress() override { ++progress; }
    void OpenSettingsCentred() override { ++settings; }
    void RaiseWindow() override { ++raises; }
    // Succeeds only for the profile name "Shooter"; any other name fills error with a message
    // containing "no profile named", which the service is expected to pass on in its D-Bus error.
    bool ActivateProfile(const std::string& kindName, const std::string& name, std::string& error) override {
        activations.emplace_back(kindName, name);
        if (name == "Shooter") return true;
        error = "the " + kindName + " has no profile named \"" + name + "\"";
        return false;
    }

    bool light = true;
    bool processing = true;
    std::vector<bool> lightSets;
    int reapplies = 0;
    std::vector<std::pair<int32_t, int32_t>> games;
    std::vector<light::SoundFrame> sounds;
    std::vector<light::ScreenColour> screens;
    int progress = 0;
    int settings = 0;
    int raises = 0;
    std::vector<std::pair<std::string, std::string>> activations;
};

class ProfileSignalRecorder : public QObject {
    Q_OBJECT
public slots:
    void Record(const QString& kind, const QString& name) { values.emplace_back(kind, name); }

public:
    std::vector<std::pair<QString, QString>> values;
};

class BoolSignalRecorder : public QObject {
    Q_OBJECT
public slots:
    void Record(bool value) { values.push_back(value); }

public:
    std::vector<bool> values;
};

// Captures the debug lines written while it lives.
class DebugCapture {
public:
    // Replaces the global debug sink for this object's lifetime; the destructor sets an empty sink
    // so no later line is written through the captured this after the object is gone.
    DebugCapture() {
        SetDebugSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~DebugCapture() { SetDebugSink({}); }
    std::vector<std::string> lines;
};

// Reads the bytes as consecutive little-endian 32-bit values: bytes 01 02 03 04 give 0x04030201,
// and 1024 bytes give 256 values. The i + 4 <= size bound drops a trailing 1 to 3 bytes.
std::vector<int32_t> Int32s(const QByteArray& bytes) {
    std::vector<int32_t> values;
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t v = 0;
        // The cast through uint8_t comes first, so a byte such as 0xFE adds 0xFE at its place
        // instead of a sign-extended 0xFFFFFFFE that would overwrite the higher bytes.
        for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + b])) << (8 * b);
        values.push_back(static_cast<int32_t>(v));
    }
    return values;
}

// Copies the vector into a QByteArray so both kinds of answer go through the same decoder.
std::vector<int32_t> Int32s(const std::vector<uint8_t>& bytes) {
    return Int32s(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

// The service and the client use separate connections, so every call really crosses the private
// bus instead of staying inside one connection.
class ManagerServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.Started()) << bus.Error().toStdString();
        serviceBus = bus.Connect();
        client = bus.Connect();
        ASSERT_TRUE(serviceBus.isConnected());
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(service.Start(serviceBus));
    }

    // BlockWithGui keeps running the event loop while it waits; the service lives on this same
    // thread and can only answer while that loop runs.
    QDBusMessage Call(const QString& method, const QVariantList& args = {}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QLatin1String(kManagerServiceName), QLatin1String(kManagerObjectPath),
                                           QLatin1String(kManagerInterface), method);
        call.setArguments(args);
        return client.call(call, QDBus::BlockWithGui, kCallTimeoutMs);
    }

    // An error reply records a test failure and returns false; true needs exactly one reply
    // argument that converts to true.
    bool CallReturnsTrue(const QString& method, const QVariantList& args) {
        const QDBusMessage reply = Call(method, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().size() == 1 && reply.arguments().first().toBool();
    }

    PrivateBus bus;
    // QDBusConnection can only be built with a connection name, so both start as named,
    // unconnected objects until SetUp assigns the real connections.
    QDBusConnection serviceBus{QStringLiteral("unset")};
    QDBusConnection client{QStringLiteral("unset")};
    FakeCommands commands;
    // Declared after commands because members are built in declaration order and the service is
    // handed commands when it is constructed.
    ManagerService service{commands};
};

TEST_F(ManagerServiceTest, LightControlIsSetReappliedAndRead) {
    commands.light = false;
    // Reads the property through the standard Properties interface; the answer arrives wrapped in
    // a QDBusVariant, which is unwrapped before the check.
    QDBusMessage get =
        QDBusMessage::createMethodCall(QLatin1String(kManagerServiceName), QLatin1String(kManagerObjectPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QLatin1String(kManagerInterface) << QStringLiteral("LightControl");
    QDBusMessage reply = client.call(get, QDBus::BlockWithGui, kCallTimeoutMs);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_FALSE(reply.arguments().first().value<QDBusVariant>().variant().toBool());

    // Each Call blocks until its reply, so lightSets holds the values in the order they were sent.
    Call(QStringLiteral("SetLightControl"), {true});
    Call(QStringLiteral("SetLightControl"), {false});
    Call(QStringLiteral("ReapplyLightControl"));
    EXPECT_EQ(commands.lightSets, (std::vector<bool>{true, false}));
    EXPECT_EQ(commands.reapplies, 1);
}

// GetAll answers the property for the manager's own interface (or none
// named) and the standard error for any other name, however long.
TEST_F(ManagerServiceTest, GetAllAnswersOnlyTheManagersInterface) {
    const auto getAll = [this](const QString& interface) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QLatin1String(kManagerServiceName), QLatin1String(kManagerObjectPath),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        message << interface;
        return client.call(message, QDBus::BlockWithGui, kCallTimeoutMs);
    };
    // An empty interface name is answered like the manager's own name.
    for (const QString& interface : {QString::fromLatin1(kManagerInterface), QString()}) {
        const QDBusMessage reply = getAll(interface);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().first());
        // QVariantMap keeps its keys sorted, so the expected list is in alphabetical order, not
        // the order the service declares.
        EXPECT_EQ(properties.keys(), (QStringList{QStringLiteral("BatteryLevels"), QStringLiteral("LightControl"),
                                                  QStringLiteral("LowBatteryThreshold")}));
    }
    // The third name is the real name plus one letter, so a service that only matched a prefix
    // would fail here.
    const QString unknown[] = {QStringLiteral("org.example.Other"), QString(1024 * 1024, QLatin1Char('x')),
                               QLatin1String(kManagerInterface) + QStringLiteral("x")};
    for (const QString& interface : unknown) {
        const QDBusMessage reply = getAll(interface);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << interface.size();
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface")) << interface.size();
    }
}

TEST_F(ManagerServiceTest, LightControlStateReachesListeners) {
    BoolSignalRecorder recorder;
    ASSERT_TRUE(client.connect(QLatin1String(kManagerServiceName), QLatin1String(kManagerObjectPath),
                               QLatin1String(kManagerInterface), QStringLiteral("LightControlChanged"), &recorder,
                               SLOT(Record(bool))));
    // The match rule is in place once a round trip through the bus is done.
    Call(QStringLiteral("ReapplyLightControl"));

    // Both signals are sent after the match rule is in place; qWaitFor runs the event loop until
    // they arrive.
    service.NotifyLightControl(true);
    service.NotifyLightControl(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.values.size() == 2; }, kCallTimeoutMs));
    EXPECT_EQ(recorder.values, (std::vector<bool>{true, false}));
}

// A kind goes by any of its names; what cannot be done is an error that
// says why, and nothing reaches the window for an unknown kind.
TEST_F(ManagerServiceTest, ActivateProfileTakesKindAliasesAndSaysWhatFailed) {
    // "PAD" is an alias: the expected activations below show it reaching the program as
    // "MousePad".
    EXPECT_EQ(Call(QStringLiteral("ActivateProfile"), {QStringLiteral("PAD"), QStringLiteral("Shooter")}).type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage missing =
        Call(QStringLiteral("ActivateProfile"), {QStringLiteral("keyboard"), QStringLiteral("x")});
    EXPECT_EQ(missing.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_TRUE(missing.errorMessage().contains(QStringLiteral("no profile named")))
        << missing.errorMessage().toStdString();
    const QDBusMessage unknown =
        Call(QStringLiteral("ActivateProfile"), {QStringLiteral("toaster"), QStringLiteral("a")});
    EXPECT_EQ(unknown.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_TRUE(unknown.errorMessage().contains(QStringLiteral("unknown kind")))
        << unknown.errorMessage().toStdString();
    // "toaster" is absent: an unknown kind is rejected before any call reaches the program.
    EXPECT_EQ(commands.activations,
              (std::vector<std::pair<std::string, std::string>>{{"MousePad", "Shooter"}, {"keyboard", "x"}}));

    ProfileSignalRecorder recorder;
    ASSERT_TRUE(client.connect(QLatin1String(kManagerServiceName), QLatin1String(kManagerObjectPath),
                               QLatin1String(kManagerInterface), QStringLiteral("ProfileChanged"), &recorder,
                               SLOT(Record(QString, QString))));
    // A round trip makes sure the ProfileChanged match rule is registered before the signal is
    // sent.
    Call(QStringLiteral("ReapplyLightControl"));
    service.NotifyProfileChanged(QStringLiteral("mouse"), QStringLiteral("Shooter"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.values.size() == 1; }, kCallTimeoutMs));
    EXPECT_EQ(recorder.values, (std::vector<std::pair<QString, QString>>{{"mouse", "Shooter"}}));
}

TEST_F(ManagerServiceTest, DeviceListAnswerCarriesTheFiveCatalogueRows) {
    const QDBusMessage reply = Call(QStringLiteral("RequestDeviceList"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The answer is 1024 bytes, which Int32s turns into 256 values.
    const QByteArray answer = reply.arguments().first().toByteArray();
    ASSERT_EQ(answer.size(), 1024);
    const std::vector<int32_t> values = Int32s(answer);
    // The answer starts with these five fixed values, followed by three values (vendor, product,
    // kind) for each catalogue row.
    std::vector<int32_t> expected = {2, 3, 0, 2, 5};
    for (const DeviceOptionRow& row : DeviceCatalogue::Shipped().Options()) {
        expected.insert(expected.end(), {row.vendorId, row.productId, row.kind});
    }
    // Five header values plus five rows of three values each give 20; every value after those must
    // be zero.
    ASSERT_EQ(expected.size(), 20u);  // five rows, also for kinds without pages
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), values.begin()));
    EXPECT_TRUE(std::all_of(values.begin() + 20, values.end(), [](int32_t v) { return v == 0; }));
}

TEST_F(ManagerServiceTest, GameEventsPassOnActionAndEffect) {
    int32_t action = 0;
    for (const char* name : {"Game_Start", "Game_End", "Game_Kill", "Game_Death"}) {
        // action % 3 gives 0, 1, 2, 0 and the effect runs 252 to 255, so the highest accepted
        // action and effect are both sent.
        EXPECT_TRUE(CallReturnsTrue(QStringLiteral("GameEvent"), {QString::fromLatin1(name), action % 3, 252 + action}))
            << name;
        ++action;
    }
    EXPECT_EQ(commands.games, (std::vector<std::pair<int32_t, int32_t>>{{0, 252}, {1, 253}, {2, 254}, {0, 255}}));
}

TEST_F(ManagerServiceTest, AGameEventNoGameSendsIsAnErrorNamingWhatIsWrong) {
    // Each case breaks one rule: the name is matched with its case ("game_start"), the action must
    // stay within 0 to 2, and the effect within 0 to 255. The error text must name the part that
    // is wrong.
    const struct {
        const char* name;
        int32_t action;
        int32_t effect;
        const char* says;
    } cases[] = {
        {"game_start", 0, 1, "game_start"}, {"Game_Kill", 3, 1, "action"},  {"Game_Kill", -1, 1, "action"},
        {"Game_Kill", 0, 256, "effect"},    {"Game_Kill", 0, -1, "effect"},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = Call(QStringLiteral("GameEvent"), {QString::fromLatin1(c.name), c.action, c.effect});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.name << " " << c.action << " " << c.effect;
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        EXPECT_TRUE(reply.errorMessage().contains(QString::fromLatin1(c.says))) << reply.errorMessage().toStdString();
    }
    EXPECT_TRUE(commands.games.empty());
}

TEST_F(ManagerServiceTest, WhileSuspendedGameEventsAreDroppedButCompanionDataAndWindowsGoOn) {
    // With processing off, GameEvent answers false instead of an error and passes nothing on,
    // while screen data and ShowProgress still reach the program.
    commands.processing = false;
    EXPECT_FALSE(CallReturnsTrue(QStringLiteral("GameEvent"), {QStringLiteral("Game_Kill"), 0, 5}));
    EXPECT_TRUE(commands.games.empty());

    EXPECT_TRUE(CallReturnsTrue(QStringLiteral("CompanionData"), {2u, QByteArray(24, '\x7f')}));
    Call(QStringLiteral("ShowProgress"));
    EXPECT_EQ(commands.screens.size(), 1u);
    EXPECT_EQ(commands.progress, 1);
}

struct CompanionCase {
    uint kind;
    int size;
    bool accepted;
};

TEST_F(ManagerServiceTest, CompanionDataOfAnotherKindOrSizeIsAnErrorAndIgnored) {
    // Kind 1 is accepted only at exactly 2000 bytes and kind 2 only at exactly 24; any other kind
    // is unknown whatever its size.
    const CompanionCase cases[] = {
        {1, 2000, true}, {1, 2004, false}, {1, 1999, false}, {1, 24, false},   {1, 0, false},  {2, 24, true},
        {2, 30, false},  {2, 23, false},   {2, 0, false},    {3, 2000, false}, {0, 24, false},
    };
    size_t sounds = 0;
    size_t screens = 0;
    for (const CompanionCase& c : cases) {
        const QDBusMessage reply = Call(QStringLiteral("CompanionData"), {c.kind, QByteArray(c.size, '\x01')});
        if (c.accepted) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << "kind " << c.kind << ", " << c.size << " bytes";
        } else {
            EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
                << "kind " << c.kind << ", " << c.size << " bytes";
            // The error says what is wrong: the kind, or the size it should have.
            EXPECT_TRUE(reply.errorMessage().contains(c.kind == 1 || c.kind == 2 ? QString::number(c.size)
                                                                                 : QStringLiteral("unknown")))
                << reply.errorMessage().toStdString();
        }
        // The counters rise only for accepted cases, so each pass also shows that a rejected call
        // forwarded nothing.
        if (c.accepted && c.kind == 1) ++sounds;
        if (c.accepted && c.kind == 2) ++screens;
        EXPECT_EQ(commands.sounds.size(), sounds) << "kind " << c.kind << ", " << c.size << " bytes";
        EXPECT_EQ(commands.screens.size(), screens) << "kind " << c.kind << ", " << c.size << " bytes";
    }
}

TEST_F(ManagerServiceTest, CompanionDataIsReadLittleEndian) {
    // 2000 bytes make 500 values; the last value's bytes FE FF FF FF read little-endian as
    // 0xFFFFFFFE, which is -2 as a signed value.
    QByteArray sound(2000, '\0');
    // value 0: 0x04030201; value 499: -2
    sound[0] = 1, sound[1] = 2, sound[2] = 3, sound[3] = 4;
    for (int i = 1996; i < 2000; ++i) sound[i] = static_cast<char>(0xFF);
    sound[1996] = static_cast<char>(0xFE);
    QByteArray screen(24, '\0');
    // Byte 23 holds 230, above the signed char range; reading it back as 230 shows the screen
    // colour keeps the bytes unsigned, one entry per byte.
    for (int i = 0; i < 24; ++i) screen[i] = static_cast<char>(i * 10);

    ASSERT_TRUE(CallReturnsTrue(QStringLiteral("CompanionData"), {1u, sound}));
    ASSERT_TRUE(CallReturnsTrue(QStringLiteral("CompanionData"), {2u, screen}));
    ASSERT_EQ(commands.sounds.size(), 1u);
    EXPECT_EQ(commands.sounds[0][0], 0x04030201);
    EXPECT_EQ(commands.sounds[0][1], 0);
    EXPECT_EQ(commands.sounds[0][499], -2);
    ASSERT_EQ(commands.screens.size(), 1u);
    EXPECT_EQ(commands.screens[0][0], 0);
    EXPECT_EQ(commands.screens[0][23], 230);
}

TEST_F(ManagerServiceTest, WindowRequestsReachTheMainWindow) {
    // Each request reaches the program once per call, so two OpenSettings calls count two.
    Call(QStringLiteral("ShowProgress"));
    Call(QStringLiteral("OpenSettings"));
    Call(QStringLiteral("OpenSettings"));
    Call(QStringLiteral("Raise"));
    EXPECT_EQ(commands.progress, 1);
    EXPECT_EQ(commands.settings, 2);
    EXPECT_EQ(commands.raises, 1);
}

// Every member of one interface of an introspection document, as
// comparable text: "method GameEvent(s name,i action,i effect -> b)". The
// order of in and out arguments among each other does not matter.
QStringList InterfaceMembers(const QString& xml, const QString& interfaceName) {
    // The inside flag, set on each interface start element, makes the reader skip members of every
    // other interface. A method or signal collects its arguments until its end element and is then
    // added as one line; a property is added at once with its type and access.
    QStringList members;
    QXmlStreamReader reader(xml);
    bool inside = false;
    QString member;
    QStringList ins;
    QStringList outs;
    while (!reader.atEnd()) {
        reader.readNext();
        const QString name = reader.name().toString();
        if (reader.isStartElement()) {
            const auto attributes = reader.attributes();
            const QString attributeName = attributes.value(QLatin1String("name")).toString();
            const QString type = attributes.value(QLatin1String("type")).toString();
            if (name == QLatin1String("interface")) {
                inside = attributeName == interfaceName;
            } else if (!inside) {
                continue;
            } else if (name == QLatin1String("method") || name == QLatin1String("signal")) {
                member = name + QLatin1Char(' ') + attributeName;
                ins.clear();
                outs.clear();
            } else if (name == QLatin1String("property")) {
                members << QStringLiteral("property %1 %2 %3")
                               .arg(attributeName, type, attributes.value(QLatin1String("access")).toString());
            } else if (name == QLatin1String("arg")) {
                // Signal arguments carry names; method results need none.
                if (member.startsWith(QLatin1String("method")) &&
                    attributes.value(QLatin1String("direction")) == QLatin1String("out")) {
                    outs << type;
                } else {
                    ins << type + QLatin1Char(' ') + attributeName;
                }
            }
        } else if (reader.isEndElement() && inside) {
            if (name == QLatin1String("method") || name == QLatin1String("signal")) {
                members << member + QLatin1Char('(') + ins.join(QLatin1Char(',')) +
                               (outs.isEmpty() ? QString() : QStringLiteral(" -> ") + outs.join(QLatin1Char(','))) +
                               QLatin1Char(')');
            }
            if (name == QLatin1String("interface")) inside = false;
        }
    }
    // A parse error is recorded as a failure of the test that called the helper.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // Sorting lets members appear in any order in the two documents.
    members.sort();
    return members;
}

TEST_F(ManagerServiceTest, PublishedInterfaceMatchesItsDescriptionFile) {
    // IVRA_SOURCE_DIR is joined with the literal at compile time, so the description file is read
    // from the source tree.
    QFile file(QStringLiteral(IVRA_SOURCE_DIR "/ui/dbus/org.ivra.WirelessManager1.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList described = InterfaceMembers(QString::fromUtf8(file.readAll()), QLatin1String(kManagerInterface));

    QDBusMessage introspect = QDBusMessage::createMethodCall(
        QLatin1String(kManagerServiceName), QLatin1String(kManagerObjectPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = client.call(introspect, QDBus::BlockWithGui, kCallTimeoutMs);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QStringList published =
        InterfaceMembers(reply.arguments().first().toString(), QLatin1String(kManagerInterface));

    // Checking the count as well stops two documents that both lost the interface, and so both
    // give an empty list, from passing as equal.
    EXPECT_EQ(described.size(), 14);
    EXPECT_EQ(published, described);
}

// Battery levels.
class PropertiesChangedRecorder : public QObject {
    Q_OBJECT
public slots:
    // The slot's parameters match PropertiesChanged: the interface name, the changed values, and
    // the names invalidated without a value.
    void Record(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        interfaces << interface;
        changes.push_back(changed);
        invalidatedCount += invalidated.size();
    }

public:
    QStringList interfaces;
    std::vector<QVariantMap> changes;
    qsizetype invalidatedCount = 0;
};

TEST_F(ManagerServiceTest, BatteryLevelsAreReadAndTheirChangesAnnounced) {
    PropertiesChangedRecorder recorder;
    ASSERT_TRUE(client.connect(QLatin1String(kManagerServiceName), QLatin1String(kManagerObjectPath),
                               QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                               &recorder, SLOT(Record(QString, QVariantMap, QStringList))));
    Call(QStringLiteral("ReapplyLightControl"));  // the match rule is in place
    const auto get = [this](const char* property) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QLatin1String(kManagerServiceName), QLatin1String(kManagerObjectPath),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message << QLatin1String(kManagerInterface) << QString::fromLatin1(property);
        const QDBusMessage reply = client.call(message, QDBus::BlockWithGui, kCallTimeoutMs);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    };
    // Before SetBatteryLevels is called the list is empty and the threshold is 15.
    EXPECT_TRUE(qdbus_cast<BatteryLevelList>(get("BatteryLevels")).isEmpty());
    EXPECT_EQ(get("LowBatteryThreshold").toInt(), 15);

    const BatteryLevelList levels{{QStringLiteral("mouse"), QStringLiteral("Mouse"), 14, 0, true},
                                  {QStringLiteral("HD"), QStringLiteral("Headset"), 80, 1, false}};
    // The first call changes only the list, since the threshold is already 15; the second changes
    // nothing and emits nothing; the third changes only the threshold. That gives exactly two
    // signals, each naming one property.
    service.SetBatteryLevels(levels, 15);
    service.SetBatteryLevels(levels, 15);  // unchanged: nothing announced
    service.SetBatteryLevels(levels, 20);
    EXPECT_EQ(qdbus_cast<BatteryLevelList>(get("BatteryLevels")), levels);
    EXPECT_EQ(get("LowBatteryThreshold").toInt(), 20);

    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.changes.size() == 2; }, kCallTimeoutMs));
    EXPECT_EQ(recorder.interfaces, QStringList(2, QLatin1String(kManagerInterface)));
    EXPECT_EQ(recorder.changes[0].keys(), QStringList{QStringLiteral("BatteryLevels")});
    EXPECT_EQ(qdbus_cast<BatteryLevelList>(recorder.changes[0].value(QStringLiteral("BatteryLevels"))), levels);
    EXPECT_EQ(recorder.changes[1].keys(), QStringList{QStringLiteral("LowBatteryThreshold")});
    EXPECT_EQ(recorder.changes[1].value(QStringLiteral("LowBatteryThreshold")).toInt(), 20);
    EXPECT_EQ(recorder.invalidatedCount, 0);
}

TEST_F(ManagerServiceTest, SecondServiceFindsTheNameTakenAndRunsOn) {
    DebugCapture capture;
    FakeCommands otherCommands;
    ManagerService other(otherCommands);
    // A second connection cannot own the service name, so Start fails, one debug line is written,
    // and the first service keeps serving.
    EXPECT_FALSE(other.Start(bus.Connect()));
    EXPECT_FALSE(other.IsRegistered());
    EXPECT_EQ(capture.lines.size(), 1u);
    // The first one still answers.
    Call(QStringLiteral("Raise"));
    EXPECT_EQ(commands.raises, 1);
    EXPECT_EQ(otherCommands.raises, 0);
}

TEST(DeviceListAnswer, TakesTheFirstFiveOptionRowsAndZeroFillsTheRest) {
    std::vector<DeviceOptionRow> options;
    // Row i has vendor 0x100 * i, product 0x10 * i and kind i, so any value shows which row it
    // came from.
    for (int32_t i = 1; i <= 6; ++i) options.push_back({"", "", "", "", 0, 0x100 * i, 0x10 * i, i, 0});
    const DeviceCatalogue six({}, options, {}, {});
    options.resize(2);
    const DeviceCatalogue two({}, options, {}, {});

    const auto sixValues = Int32s(BuildDeviceListAnswer(six));
    const auto twoValues = Int32s(BuildDeviceListAnswer(two));
    ASSERT_EQ(sixValues.size(), 256u);
    ASSERT_EQ(twoValues.size(), 256u);
    // Row r starts at value 5 + 3 * (r - 1): row 5 gives vendor at 17 and kind at 19, and row 6
    // would start at 20, which must be zero.
    EXPECT_EQ(sixValues[17], 0x500);  // row 5
    EXPECT_EQ(sixValues[19], 5);
    EXPECT_EQ(sixValues[20], 0);  // row 6 left out
    EXPECT_EQ(twoValues[4], 5);   // the header always counts five rows
    // With two rows the last written value is row 2's kind at index 10, and everything from 11 on
    // is zero.
    EXPECT_EQ(twoValues[10], 2);
    EXPECT_TRUE(std::all_of(twoValues.begin() + 11, twoValues.end(), [](int32_t v) { return v == 0; }));
}

TEST(SuspendPolicy, OnlyHookAndGameMessagesWaitForResume) {
    // Covers each listed input; only input hook and game messages are held while suspended, and
    // everything else is handled at once.
    const std::pair<ManagerInput, bool> table[] = {
        {ManagerInput::kInputHook, false},    {ManagerInput::kGameEvent, false},
        {ManagerInput::kDeviceArrival, true}, {ManagerInput::kDeviceRemoval, true},
        {ManagerInput::kLinkState, true},     {ManagerInput::kLightControl, true},
        {ManagerInput::kCompanionData, true}, {ManagerInput::kProgressIndicator, true},
        {ManagerInput::kOpenSettings, true},  {ManagerInput::kRaise, true},
    };
    for (const auto& [input, handled] : table) {
        EXPECT_EQ(HandledWhileSuspended(input), handled) << static_cast<int>(input);
    }
}

TEST(ManagerServiceWithoutBus, LogsOnceAndRunsOn) {
    DebugCapture capture;
    FakeCommands commands;
    ManagerService service(commands);
    // A socket path that does not exist gives a connection that is not connected, without needing
    // a real bus to fail.
    const QDBusConnection noBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/ivra-bus"),
                                                                QStringLiteral("ivra-no-bus-test"));
    ASSERT_FALSE(noBus.isConnected());

    // Two failed starts and a notification still produce only one log line.
    EXPECT_FALSE(service.Start(noBus));
    EXPECT_FALSE(service.Start(noBus));
    service.NotifyLightControl(true);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("no session bus"), std::string::npos) << capture.lines[0];
    // The commands still work from inside the program.
    EXPECT_TRUE(service.CompanionData(2, QByteArray(24, '\0')));
    EXPECT_EQ(commands.screens.size(), 1u);
    // Removes the named connection from Qt's registry so the name is free again.
    QDBusConnection::disconnectFromBus(QStringLiteral("ivra-no-bus-test"));
}

}  // namespace
}  // namespace ivra::dbus

#include "DBusManagerServiceTest.moc"
