#pragma once
// Starting the launcher again after an update run, with the words the updater
// was asked to hand on to it.

#include <string>
#include <vector>

// One word of a Win32 command line, written so that CommandLineToArgvW and the
// C run-time read it back exactly. A word is left bare only when it is not
// empty and holds no space, tab, line feed, vertical tab or double quote.
// Otherwise it is wrapped in double quotes; inside, a double quote becomes \",
// backslashes right before a double quote or before the closing quote are
// doubled, and all other backslashes stay as they are (so a quoted
// C:\My Games\ keeps its trailing backslash and does not swallow the next word).
std::wstring quoteArgument(const std::wstring& word);

// The executable (every '/' turned into '\') followed by the arguments, each
// written with quoteArgument and separated by single spaces.
std::wstring buildLauncherCommandLine(std::wstring executable, const std::vector<std::wstring>& arguments);

// The program word of the restart: the executable with every '/' turned into
// '\'. A path that does not name its drive or share and start from its root
// ("Launcher.exe", "..\Launcher.exe", "\Games\Launcher.exe", "C:Launcher.exe")
// is made full against the current folder, as the file moves resolved it:
// given a relative first word, CreateProcessW would look in the updater's own
// folder first and could start another exe than the one just updated. A full
// path is left as it is; so is a relative one that cannot be made full.
std::wstring launcherProgram(std::wstring executable);

// Starts the executable (its program word as launcherProgram makes it) with
// the arguments and returns at once: the new process is neither waited for
// nor looked at again. A start that fails (missing file, access denied) is
// silent. The caller's executable string has its '/' turned into '\'.
void startLauncher(std::wstring& executable, std::vector<std::wstring> arguments);
