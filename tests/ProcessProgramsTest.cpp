// What a process is known by (read from a made-up /proc), the programs the
// picker offers (running ones, the desktop's entries), and the process
// watches: a linked program of our own started and ended switches the
// keyboard's profile and back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProgram.h"
#include "EnvironmentOverride.h"
#include "Eventually.h"
#include "FollowingKeyboard.h"
#include "TemporaryFolder.h"
#include "base/TextHelpers.h"
#include "programs/DesktopPrograms.h"
#include "programs/ProcConnectorWatch.h"
#include "programs/ProcProgramInfo.h"
#include "programs/ProcScanWatch.h"
#include "programs/ProgramWatches.h"
#include "programs/RunningPrograms.h"

namespace ivra {
namespace {

namespace fs = std::filesystem;
using testing::ChildProgram;
using testing::Eventually;

// The file is written in binary and truncated, so NUL-separated command lines and \r\n endings are
// kept byte for byte, and missing parent folders are created first.
void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// One process of a made-up /proc: comm, exe (a link; none when empty) and
// cmdline (NUL-separated).
void AddProcess(const fs::path& proc, int pid, const std::string& comm, const std::string& exe,
                const std::string& cmdline) {
    // comm gets a trailing newline as the kernel's file has. The exe link may point at a path that
    // does not exist, and create_symlink accepts that.
    const fs::path folder = proc / std::to_string(pid);
    fs::create_directories(folder);
    WriteFile(folder / "comm", comm + "\n");
    if (!exe.empty()) fs::create_symlink(exe, folder / "exe");
    WriteFile(folder / "cmdline", cmdline);
}

// Each row gives the expected names. executable is the last part of the exe link with " (deleted)"
// dropped, and empty when there is no link. windowsExecutable is the last part of a .exe path, in
// any case and with either kind of slash, for the Wine rows and a .exe comm. A .exe argument of a
// native program gives nothing, so does a bare ".exe", and so does a .exe placed after 40000 bytes
// of command line.
TEST(ProcProgramInfoTest, NamesOfAProcessIncludingWinePrograms) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string comm;
        std::string exe;
        std::string cmdline;
        std::string executable;
        std::string windowsExecutable;
    } cases[] = {
        {"a native program", "game", "/opt/games/Game Binary", "game\0--fast\0"s, "Game Binary", ""},
        {"its executable replaced", "game", "/usr/bin/game (deleted)", "game\0"s, "game", ""},
        {"no readable executable", "game", "", "game\0"s, "", ""},
        {"Wine, backslashes", "Game.exe", "/usr/lib/wine/wine64-preloader", "Z:\\games\\Game.exe\0-windowed\0"s,
         "wine64-preloader", "Game.exe"},
        {"Proton, slashes and upper case", "SHOOTER.EXE", "/x/files/bin/wine64-preloader",
         "C:/Program Files/Shooter/SHOOTER.EXE\0"s, "wine64-preloader", "SHOOTER.EXE"},
        {"Wine's loader with the program as argument", "wine", "/usr/bin/wine",
         "/usr/bin/wine\0C:\\setup\\Setup.Exe\0/S\0"s, "wine", "Setup.Exe"},
        {"a Windows name on comm alone", "Launcher.exe", "", "C:\\L\\Launcher.exe\0"s, "", "Launcher.exe"},
        {"an argument ending in .exe of a native program", "vim", "/usr/bin/vim", "vim\0notes.exe\0"s, "vim", ""},
        {"only \".exe\"", "wine", "/usr/bin/wine", "wine\0.exe\0C:\\.exe\0"s, "wine", ""},
        {"a long command line is cut", "wine", "/usr/bin/wine", "wine\0"s + std::string(40000, 'a') + "\0x.exe\0"s,
         "wine", ""},
    };
    sim::TemporaryFolder proc("ivra-proc");
    int pid = 100;
    // pid is increased before use, so the first case is process 101 and no two cases share a
    // folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddProcess(proc.Path(), ++pid, c.comm, c.exe, c.cmdline);
        const std::optional<ProgramIdentity> identity = ReadProgramIdentity(proc.Path(), pid);
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->pid, pid);
        EXPECT_EQ(identity->comm, c.comm);
        EXPECT_EQ(identity->executable, c.executable);
        EXPECT_EQ(identity->windowsExecutable, c.windowsExecutable);
    }
    // An absent folder, pid 0 and a folder without comm all give nullopt rather than a partial
    // identity.
    EXPECT_EQ(ReadProgramIdentity(proc.Path(), 99999), std::nullopt) << "a process that is gone";
    EXPECT_EQ(ReadProgramIdentity(proc.Path(), 0), std::nullopt);
    fs::create_directories(proc.Path() / "7");
    EXPECT_EQ(ReadProgramIdentity(proc.Path(), 7), std::nullopt) << "gone while being read: no comm";

    // The comm holds a byte that is not valid UTF-8 and a control byte. ToValidUtf8 leaving the
    // read name unchanged shows the name was already made valid when read.
    AddProcess(proc.Path(), 8, "bad\xff\x01", "", "x");
    const std::optional<ProgramIdentity> odd = ReadProgramIdentity(proc.Path(), 8);
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(ToValidUtf8(odd->comm), odd->comm) << "names are valid UTF-8";
}

// Only numbered folders count, so "self" is skipped. Process 2, with no exe and an empty command
// line, is left out. Processes 20 and 21 share the name set {"game"}, and only pid 20 is kept, so
// the list comes out as game then zeta. A missing root gives an empty list.
TEST(ProcProgramInfoTest, RunningProgramsOncePerNameSetWithoutKernelThreads) {
    using namespace std::string_literals;
    sim::TemporaryFolder proc("ivra-proc");
    AddProcess(proc.Path(), 30, "zeta", "/usr/bin/zeta", "zeta\0"s);
    AddProcess(proc.Path(), 20, "game", "/usr/bin/game", "game\0"s);
    AddProcess(proc.Path(), 21, "game", "/usr/bin/game", "game\0--child\0"s);
    AddProcess(proc.Path(), 2, "kthreadd", "", "");
    fs::create_directories(proc.Path() / "self");
    WriteFile(proc.Path() / "self" / "comm", "self\n");

    const std::vector<ProgramIdentity> programs = ListRunningPrograms(proc.Path());
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].pid, 20);
    EXPECT_EQ(programs[0].Names(), (std::vector<std::string>{"game"}));
    EXPECT_EQ(programs[1].executable, "zeta");
    EXPECT_TRUE(ListRunningPrograms(proc.Path() / "missing").empty());
}

// User entries come before system ones, and an entry whose id was already seen is dropped. The id
// of a file in a subfolder joins the folder with a dash, so system "tools-editor.desktop" is
// hidden by user "tools/editor.desktop". Entries with NoDisplay, Hidden, a non-Application type,
// no Exec, a name not ending in .desktop, or the 70 KiB file are left out. An entry with no Name
// is named after its executable.
TEST(DesktopProgramsTest, ApplicationsOfTheDesktopEntries) {
    sim::TemporaryFolder home("ivra-apps");
    const fs::path user = home.Path() / "user";
    const fs::path system = home.Path() / "system";
    // Only the [Desktop Entry] group is read, so the action's Exec is ignored. Localised Name[de]
    // is ignored too, and StartupWMClass becomes the window class.
    WriteFile(user / "game.desktop",
              "[Desktop Entry]\nType=Application\nName=Game\nName[de]=Spiel\n"
              "Exec=env WINEPREFIX=/x wine \"C:\\\\Game Launcher.exe\" %U\nStartupWMClass=game.exe\n"
              "[Desktop Action new]\nExec=other --new\nName=New\n");
    WriteFile(user / "tools" / "editor.desktop",
              "# comment\n[Desktop Entry]\r\nType=Application\r\nName = Editor\r\nExec=\"/opt/My Editor/edit\" %F\r\n");
    WriteFile(user / "hidden.desktop", "[Desktop Entry]\nType=Application\nName=Hidden\nExec=h\nNoDisplay=true\n");
    WriteFile(user / "gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=g\nHidden=true\n");
    WriteFile(user / "site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    WriteFile(user / "noexec.desktop", "[Desktop Entry]\nType=Application\nName=Nothing\n");
    WriteFile(user / "notes.txt", "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
    WriteFile(system / "game.desktop", "[Desktop Entry]\nType=Application\nName=Hidden by the user's\nExec=old\n");
    WriteFile(system / "big.desktop",
              "[Desktop Entry]\nType=Application\nName=Big\nExec=big\n#" + std::string(70 * 1024, 'x') + "\n");
    WriteFile(system / "tools-editor.desktop", "[Desktop Entry]\nType=Application\nName=Same id\nExec=x\n");
    WriteFile(system / "term.desktop", "[Desktop Entry]\nType=Application\nExec=/usr/bin/xterm -e top\n");

    const std::vector<DesktopProgram> programs = ListDesktopPrograms({user, system, home.Path() / "missing"});
    std::vector<std::string> seen;
    for (const DesktopProgram& program : programs) {
        seen.push_back(program.name + "|" + program.executable + "|" + program.windowClass);
    }
    // The list comes out ordered Editor, Game, xterm, and desktopFile keeps the full path of the
    // file each entry came from.
    EXPECT_EQ(seen, (std::vector<std::string>{"Editor|edit|", "Game|wine|game.exe", "xterm|xterm|"}));
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_EQ(programs[0].desktopFile, (user / "tools" / "editor.desktop").string());
}

// The executable is the last path part of the first word that is not an env command or a VAR=value
// assignment. Double quotes keep spaces inside one word. A line with no command, empty or blank,
// gives "".
TEST(DesktopProgramsTest, ExecLinesAndTheDefaultFolders) {
    const struct {
        std::string exec;
        std::string executable;
    } cases[] = {
        {"firefox %u", "firefox"},
        {"/usr/bin/firefox --new-window", "firefox"},
        {"\"/opt/My App/app\" --x", "app"},
        {"env A=1 B=\"two words\" /usr/bin/game -x", "game"},
        {"/usr/bin/env A=1 game", "game"},
        {"env A=1", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(ExecutableOfExec(c.exec), c.executable);
    }

    // Relative and empty entries of XDG_DATA_DIRS are dropped, and "applications" is added to each
    // remaining folder, after the data-home folder. With neither variable set, HOME's .local/share
    // comes first, then /usr/local/share and /usr/share.
    sim::EnvironmentOverride environment;
    environment.Set("XDG_DATA_HOME", "/h");
    environment.Set("XDG_DATA_DIRS", "/a:relative::/b");
    EXPECT_EQ(DefaultApplicationFolders(),
              (std::vector<fs::path>{"/h/applications", "/a/applications", "/b/applications"}));
    environment.Unset("XDG_DATA_HOME");
    environment.Unset("XDG_DATA_DIRS");
    environment.Set("HOME", "/home/u");
    EXPECT_EQ(DefaultApplicationFolders(),
              (std::vector<fs::path>{"/home/u/.local/share/applications", "/usr/local/share/applications",
                                     "/usr/share/applications"}));
}

// A stand-in game: a copy of sleep named "ivra-game-PID-WHAT" (this test
// process's pid: tests running at the same time never see each other's).
class StandInGame {
public:
    // folder_ is declared before name_ and path_, and members are initialised in declaration
    // order, so the temporary folder exists when path_ is built from it. Owner-only permissions
    // still let the test run the copy.
    explicit StandInGame(const std::string& what)
        : name_("ivra-game-" + std::to_string(::getpid()) + "-" + what), path_(folder_.Path() / name_) {
        fs::copy_file("/bin/sleep", path_);
        fs::permissions(path_, fs::perms::owner_all);
    }
    const std::string& Name() const { return name_; }
    const fs::path& Path() const { return path_; }

private:
    sim::TemporaryFolder folder_{"ivra-game"};
    std::string name_;
    fs::path path_;
};

// Without a display: the /proc scan (process events forbidden) sees the
// linked program start and end, and the keyboard's profile follows.
TEST(ProcessWatchFollowTest, TheScanSwitchesWhileTheLinkedProgramRuns) {
    StandInGame game("scan");
    std::string linkedName = game.Name();
    // The linked name is upper case while the running process's name is lower case, so the scan's
    // activation shows that names are matched without regard to case.
    for (char& c : linkedName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    testing::FollowingKeyboard keyboard({linkedName});
    ProgramWatchEnvironment environment;
    // Forbidding process events forces the factory into the /proc scan, whatever the process is
    // allowed to do.
    environment.forbidProcessEvents = true;
    std::unique_ptr<IProgramWatch> watch = MakeProgramWatch(environment);
    ASSERT_EQ(watch->Mode(), ProgramWatchMode::kProcessScan);
    EXPECT_EQ(watch->Description(), "a look at the running programs every 2 s while a profile is linked");
    watch->SetLinkedNames(keyboard.Switcher().LinkedNames());
    ASSERT_TRUE(watch->Start(keyboard.Switcher()));

    // The copy of sleep runs for 60 seconds, long enough to be seen, and End stops it early. The
    // profile then goes back to the first one.
    ChildProgram running({game.Path().string(), "60"});
    ASSERT_TRUE(keyboard.AwaitActivations(1)) << "the started program was not seen";
    EXPECT_EQ(keyboard.ActivatedIds(), std::vector<std::string>{keyboard.LinkedId()});
    running.End();
    ASSERT_TRUE(keyboard.AwaitActivations(2)) << "the ended program was not seen";
    EXPECT_EQ(keyboard.ActivatedIds(), (std::vector<std::string>{keyboard.LinkedId(), keyboard.FirstId()}));
    EXPECT_EQ(keyboard.BoundProfileId(), keyboard.FirstId());
}

// The scan looks only while a name is linked.
TEST(ProcessWatchFollowTest, TheScanRestsWhileNothingIsLinked) {
    class NoSink final : public IProgramWatchSink {
        void OnFocusedProgram(std::optional<ProgramIdentity>) override {}
        void OnRunningPrograms(std::vector<ProgramIdentity>) override {}
    } sink;
    // From the comment below, twenty intervals fit in 200 ms, which makes the scan interval 10 ms.
    ProcScanWatch watch("/proc", 10);
    ASSERT_TRUE(watch.Start(sink));
    watch.SetLinkedNames({"ivra-nothing"});
    ASSERT_TRUE(Eventually([&] { return watch.Scans() >= 3; }));
    watch.SetLinkedNames({});
    const uint64_t scans = watch.Scans();
    // Twenty intervals without a name: no look may come.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // One more scan is allowed for the look that may already have started when the names were
    // cleared.
    EXPECT_LE(watch.Scans(), scans + 1) << "one look may have been under way";
    watch.Stop();
}

// Keeps only the latest running-program report, under a mutex, because the watch reports from its
// own thread while the test reads Pids.
class RecordingSink final : public IProgramWatchSink {
public:
    void OnFocusedProgram(std::optional<ProgramIdentity>) override {}
    void OnRunningPrograms(std::vector<ProgramIdentity> programs) override {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = std::move(programs);
    }
    std::vector<int> Pids() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<int> pids;
        for (const ProgramIdentity& program : last_) pids.push_back(program.pid);
        return pids;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ProgramIdentity> last_;
};

// The kernel's process events where this process may listen (as root);
// elsewhere the factory falls back to the scan and says so.
TEST(ProcessWatchFollowTest, ProcessEventsWhereAllowedElseTheScan) {
    ProcConnectorWatch connector;
    std::string refused;
    ProgramWatchEnvironment environment;
    // Opening the kernel's process events fails without the right privileges. The refusal must
    // carry a reason, and the factory must then fall back to the scan.
    if (!connector.Open(refused)) {
        EXPECT_FALSE(refused.empty());
        const std::unique_ptr<IProgramWatch> watch = MakeProgramWatch(environment);
        EXPECT_EQ(watch->Mode(), ProgramWatchMode::kProcessScan) << refused;
        return;
    }
    EXPECT_EQ(MakeProgramWatch(environment)->Mode(), ProgramWatchMode::kProcessEvents);
    EXPECT_EQ(connector.Description(), "programs starting and ending (process events)");
    RecordingSink sink;
    StandInGame game("events");
    ChildProgram before({game.Path().string(), "60"});
    connector.SetLinkedNames({game.Name()});
    ASSERT_TRUE(connector.Start(sink));
    // A program started before the names were set must be found by an initial look, not only by
    // later start events.
    ASSERT_TRUE(Eventually([&] { return sink.Pids() == std::vector<int>{before.Pid()}; }))
        << "a program running before the names came is found";
    ChildProgram started({game.Path().string(), "60"});
    ASSERT_TRUE(Eventually([&] { return sink.Pids().size() == 2; })) << "a started program is seen";
    before.End();
    ASSERT_TRUE(Eventually([&] { return sink.Pids() == std::vector<int>{started.Pid()}; }))
        << "an ended program is dropped";
    connector.SetLinkedNames({});
    // Clearing the names must lead to an empty report rather than just stopping the reports.
    EXPECT_TRUE(Eventually([&] { return sink.Pids().empty(); })) << "nothing linked: nothing reported";
    connector.Stop();
}

TEST(ProcessWatchFollowTest, NothingIsWatchedWithoutProc) {
    ProgramWatchEnvironment environment;
    // With a /proc root that does not exist, the factory gives a watch of mode kNone. Its
    // description names the root, and Start refuses.
    environment.procRoot = "/nonexistent/proc";
    const std::unique_ptr<IProgramWatch> watch = MakeProgramWatch(environment);
    EXPECT_EQ(watch->Mode(), ProgramWatchMode::kNone);
    EXPECT_NE(watch->Description().find("/nonexistent/proc"), std::string::npos);
    class NoSink final : public IProgramWatchSink {
        void OnFocusedProgram(std::optional<ProgramIdentity>) override {}
        void OnRunningPrograms(std::vector<ProgramIdentity>) override {}
    } sink;
    EXPECT_FALSE(watch->Start(sink));
}

}  // namespace
}  // namespace ivra
