// The console program's standard streams on Windows. The program writes UTF-8 text; a console
// would read it in the system's code page (CP932 under a Japanese system). While an instance
// lives, std::cout and std::cerr write to a console as UTF-16 through WriteConsoleW, which shows
// every character whatever the code page, and to a pipe or a file as the UTF-8 bytes themselves.
// Escape sequences are turned on for a console that has them, so that the status line is redrawn
// in place. The streams are flushed and given back when it goes. One instance, in main.
#pragma once

#include <memory>

namespace dtg {

class ConsoleStreams {
  public:
    ConsoleStreams();
    ~ConsoleStreams();
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

  private:
    struct Buffers;
    std::unique_ptr<Buffers> buffers;
};

}  // namespace dtg
