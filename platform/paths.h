#pragma once
// Where the program's files live on this machine. The Windows places the program was built around
// map to one root folder:
//   "C:\Corvanex\" (the install folder) -> root, its sub-folders under it with the same names;
//   the Windows folder (home of corvanex.ini)  -> root;
//   the public documents folder                -> <root>/Public.
// The root is $CORVANEX_ROOT, or ~/Corvanex.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::paths {

std::filesystem::path root();
std::filesystem::path installFolder();
// A sub-folder of the install folder ("Docs", "PDF", "ZIP", "Backup", ...).
std::filesystem::path installSubfolder(std::string_view name);
std::filesystem::path windowsFolder();
std::filesystem::path publicDocuments();

// Maps a Windows path of the program ("C:\Corvanex\Docs\a.xml", "C:\Users\Public\Documents\x")
// to this machine; other absolute Windows paths go under the root by their drive-less path,
// relative paths and POSIX paths are returned unchanged (with '\' read as '/').
std::filesystem::path fromWindows(std::string_view windowsPath);

// The images folder (logo, product photos, "failure.jpg"): the one the settings name (a Windows
// path mapped as fromWindows does), else <root>/Imagens, so a fresh installation has one.
std::filesystem::path imagesFolder(std::string_view configured);

// The file as Windows would find it, letter case aside: `p` itself when it exists, else the
// existing entry whose names match `p`'s without regard to case ("Logo.bmp" finds "logo.bmp");
// where no entry matches, the rest of `p` as given.
//
// A folder's names are read once and kept, with the folder's modification time, so that a look-up
// of a name that is not there (a new document in a folder of a hundred thousand) costs a stat, not
// a read of the whole folder; the folder's time changing (an entry made, renamed or removed) has
// it read again.
std::filesystem::path findAnyCase(const std::filesystem::path& p);

// Tells the kept names of `file`'s folder that this process has just put `file` there (an atomic
// writer's rename), when the folder's time was `folderTimeBefore` before the writer touched it: if
// nothing else changed the folder since it was read, the kept names take the new one and stay
// valid; otherwise the folder is read again at its next look-up.
void noteCreated(const std::filesystem::path& file, std::filesystem::file_time_type folderTimeBefore);

// The running executable: full path, folder and name without extension ("vondrel").
std::filesystem::path executablePath();
std::filesystem::path executableFolder();
std::string executableName();
// A file named after the executable, in its folder: executableSibling("script.sql") gives
// <folder>/vondrelscript.sql, as "X.exe" gives "Xscript.sql" on Windows.
std::filesystem::path executableSibling(std::string_view suffix);

// The program's read-only data (the NF-e schemas, the database scripts): `share/vondrel` beside the
// folder of the running executable or one of its parents, so an installed program
// (<prefix>/bin/vondrel) finds <prefix>/share/vondrel and one run from a build folder finds the copy
// the build makes (<build>/share/vondrel). Empty when there is none.
std::filesystem::path programDataFolder();

// Overrides the executable path (tests, and tools that act for the program).
void setExecutablePathForTesting(const std::filesystem::path& p);

}  // namespace platform::paths
