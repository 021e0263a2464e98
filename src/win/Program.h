// The window program: the settings file beside the executable, the one window and its message
// loop. `--screenshot RECTFILE` shows the window with a sample folder, progress and status line
// for the documentation's picture, and writes the place of its client area on the screen into
// RECTFILE ("WxH+X+Y") once it is drawn; it then stays until it is closed.
// `--screenshot-restore RECTFILE` does the same for the list of backups of the window's menu,
// with sample rows, at the top left corner of the screen (its frame included).
#pragma once

#include <string>
#include <vector>

namespace dtg::win {

// Runs the program with `arguments` (without the program's own name) and the show command of
// WinMain; answers the exit status. Shows an error box and answers 1 when the window cannot be
// made. Never throws.
int runWindowProgram(const std::vector<std::wstring>& arguments, int showCommand) noexcept;

}  // namespace dtg::win
