// The programs the desktop's menus offer (.desktop files), for the picker
// that links a profile to a program that is not running.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ivra {

struct DesktopProgram {
    std::string name;         // Name= (not localised)
    std::string executable;   // the file name of Exec='s program ("env VAR=x" skipped)
    std::string windowClass;  // StartupWMClass= ("" when not given)
    std::string desktopFile;  // the file's path
};

// The applications of the [Desktop Entry] groups in `applicationFolders`
// (and their subfolders), in folder order; a desktop file id found in an
// earlier folder hides the later ones. Entries with NoDisplay=true,
// Hidden=true, another Type than Application or no Exec are left out, and so
// are files over 64 KiB. Sorted by name.
std::vector<DesktopProgram> ListDesktopPrograms(const std::vector<std::filesystem::path>& applicationFolders);

// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS/applications
// (with the XDG defaults where unset).
std::vector<std::filesystem::path> DefaultApplicationFolders();

// The program an Exec= value starts: the first word's file name, after
// "env" and its VAR=value words; "" when there is none.
std::string ExecutableOfExec(const std::string& exec);

}  // namespace ivra
