#include "cli/windows/ConsoleStreams.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "model/Text.h"

namespace dtg {

namespace {

// How many bytes at the end of `text` begin a UTF-8 sequence that is not complete yet.
std::size_t unfinishedTail(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: look further back for the lead byte
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// A stream buffer that writes to a HANDLE: UTF-16 to a console, the bytes as they are to
// anything else. Text is held until a flush, and a character cut by a flush waits for its rest.
class HandleBuffer : public std::streambuf {
  public:
    explicit HandleBuffer(HANDLE handle_) : handle(handle_) {
        DWORD mode = 0;
        console = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                  ::GetConsoleMode(handle, &mode) != 0;
        if (console) {
            ::SetConsoleMode(handle,
                             mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
    }

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending.append(text, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override { return writeOut() ? 0 : -1; }

  private:
    bool writeOut() {
        if (pending.empty()) {
            return true;
        }
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            pending.clear();
            return false;
        }
        bool written = true;
        if (console) {
            const std::size_t ready = pending.size() - unfinishedTail(pending);
            const std::u16string text = fromUtf8(std::string_view(pending).substr(0, ready));
            for (std::size_t done = 0; done < text.size();) {
                DWORD count = 0;
                const auto chunk =
                    static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 8192));
                if (::WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.data() + done),
                                    chunk, &count, nullptr) == 0 ||
                    count == 0) {
                    written = false;
                    break;
                }
                done += count;
            }
            pending.erase(0, ready);
        } else {
            for (std::size_t done = 0; done < pending.size();) {
                DWORD count = 0;
                if (::WriteFile(handle, pending.data() + done,
                                static_cast<DWORD>(pending.size() - done), &count, nullptr) == 0 ||
                    count == 0) {
                    written = false;
                    break;
                }
                done += count;
            }
            pending.clear();
        }
        return written;
    }

    HANDLE handle;
    bool console = false;
    std::string pending;
};

}  // namespace

struct ConsoleStreams::Buffers {
    HandleBuffer out{::GetStdHandle(STD_OUTPUT_HANDLE)};
    HandleBuffer err{::GetStdHandle(STD_ERROR_HANDLE)};
    std::streambuf* previousOut = nullptr;
    std::streambuf* previousErr = nullptr;
};

ConsoleStreams::ConsoleStreams() : buffers(std::make_unique<Buffers>()) {
    buffers->previousOut = std::cout.rdbuf(&buffers->out);
    buffers->previousErr = std::cerr.rdbuf(&buffers->err);
}

ConsoleStreams::~ConsoleStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::cerr.rdbuf(buffers->previousErr);
    std::cout.rdbuf(buffers->previousOut);
}

}  // namespace dtg
