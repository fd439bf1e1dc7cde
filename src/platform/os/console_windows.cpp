// The console of Windows: the Windows console or Windows Terminal, drawn with the same ANSI
// sequences as a terminal (virtual-terminal processing), the keyboard read as key events; or
// plain standard output and input through a pipe or a file.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/os/console.h"
#include "platform/os/descriptor.h"
#include "platform/os/posix_on_windows/posix_on_windows.h"
#include "platform/os/terminal_text.h"

namespace os {

namespace {

// Longer runs of bytes that never complete a sequence are taken whole as one key.
constexpr std::size_t longest_key = 32;
// More than a typist gets ahead by, and little enough to throw away at once.
constexpr std::size_t most_keys_discarded = 4096;

// The modes as they were before the program changed them. A console control handler runs on
// a thread of its own and reaches nothing but globals; only one console owns them at a time.
HANDLE input_handle = INVALID_HANDLE_VALUE;
HANDLE output_handle = INVALID_HANDLE_VALUE;
DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;
UINT saved_output_code_page = 0;
volatile LONG modes_saved = 0;
std::terminate_handler previous_terminate = nullptr;

void give_console_back() {
    if (::InterlockedExchange(&modes_saved, 0) == 0) return;
    static const char reset_colours[] = "\x1b[0m";
    DWORD written = 0;
    ::WriteFile(output_handle, reset_colours, sizeof reset_colours - 1, &written, nullptr);
    ::FlushConsoleInputBuffer(input_handle);
    ::SetConsoleMode(input_handle, saved_input_mode);
    ::SetConsoleMode(output_handle, saved_output_mode);
    if (saved_output_code_page != 0) ::SetConsoleOutputCP(saved_output_code_page);
}

// Ctrl-C, Ctrl-Break, a closed window: the console gets its modes back, and the default
// handler that comes next ends the process.
BOOL WINAPI on_console_event(DWORD) {
    give_console_back();
    return FALSE;
}

[[noreturn]] void restore_and_terminate() {
    give_console_back();
    if (previous_terminate) previous_terminate();
    std::abort();
}

// The key's bytes as a terminal sends them: UTF-8 for a character, the VT sequences for the
// keys that have none; nothing for a key that is only a modifier.
std::string bytes_of_key(const KEY_EVENT_RECORD& key) {
    const wchar_t c = key.uChar.UnicodeChar;
    if (c != 0) return windows::narrow(std::wstring(1, c));
    switch (key.wVirtualKeyCode) {
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_INSERT: return "\x1b[2~";
    case VK_DELETE: return "\x1b[3~";
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    default: break;
    }
    if (key.wVirtualKeyCode >= VK_F1 && key.wVirtualKeyCode <= VK_F4)
        return std::string("\x1bO") + static_cast<char>('P' + (key.wVirtualKeyCode - VK_F1));
    return {};
}

}  // namespace

struct Console::Impl {
    bool output_terminal = false;
    bool utf8 = true;
    bool input_console = false;
    bool raw = false;
    bool ended = false;
    // Standard output is a pipe whose reader has gone: nothing more is written to it.
    bool output_gone = false;
    std::string pending;  // bytes read and not yet taken as keys
    std::optional<TerminalSize> last_size;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::optional<TerminalSize> window_size() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!::GetConsoleScreenBufferInfo(output_handle, &info)) return std::nullopt;
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (rows <= 0 || columns <= 0) return std::nullopt;
        return TerminalSize{rows, columns};
    }

    // Reads what standard input holds, waiting up to timeout_ms (-1: until something comes).
    // False when nothing came; at the end of input `ended` is set.
    bool fill(int timeout_ms) {
        if (ended) return false;
        if (!input_console) {
            // A pipe or a file: a wait of 0 takes only what is there already.
            if (timeout_ms == 0) {
                DWORD available = 0;
                if (::GetFileType(input_handle) == FILE_TYPE_PIPE &&
                    (!::PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr) || available == 0))
                    return false;
            }
            char buffer[256];
            DWORD n = 0;
            const DWORD ask = timeout_ms == 0 ? 1 : sizeof buffer;
            if (!::ReadFile(input_handle, buffer, ask, &n, nullptr) || n == 0) {
                ended = true;
                return false;
            }
            pending.append(buffer, n);
            return true;
        }
        for (;;) {
            const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
            if (::WaitForSingleObject(input_handle, wait) != WAIT_OBJECT_0) return false;
            INPUT_RECORD records[32];
            DWORD n = 0;
            if (!::ReadConsoleInputW(input_handle, records, 32, &n)) {
                ended = true;
                return false;
            }
            const std::size_t before = pending.size();
            for (DWORD i = 0; i < n; ++i) {
                if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
                const std::string bytes = bytes_of_key(records[i].Event.KeyEvent);
                for (WORD r = 0; r < std::max<WORD>(1, records[i].Event.KeyEvent.wRepeatCount); ++r) pending += bytes;
            }
            if (pending.size() > before) return true;
            if (timeout_ms >= 0) return false;
        }
    }

    std::size_t next_key_length() {
        if (!input_console) return 1;
        const std::size_t n = terminal_key_length(pending);
        return n > 0 ? n : std::min(pending.size(), longest_key);
    }

    void restore() {
        if (!raw) return;
        give_console_back();
        ::SetConsoleCtrlHandler(on_console_event, FALSE);
        std::set_terminate(previous_terminate);
        raw = false;
    }
};

Console::Console(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Console::Console(Console&&) noexcept = default;
Console& Console::operator=(Console&& other) noexcept {
    if (this != &other) {
        if (impl_) impl_->restore();
        impl_ = std::move(other.impl_);
    }
    return *this;
}
Console::~Console() {
    if (impl_) impl_->restore();
}

Console Console::open_standard() {
    auto impl = std::make_unique<Impl>();
    input_handle = ::GetStdHandle(STD_INPUT_HANDLE);
    output_handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    impl->input_console = ::GetConsoleMode(input_handle, &input_mode) != 0;
    const bool output_console = ::GetConsoleMode(output_handle, &output_mode) != 0;
    if (output_console || impl->input_console) {
        saved_input_mode = input_mode;
        saved_output_mode = output_mode;
        saved_output_code_page = output_console ? ::GetConsoleOutputCP() : 0;
        ::InterlockedExchange(&modes_saved, 1);
        ::SetConsoleCtrlHandler(on_console_event, TRUE);
        previous_terminate = std::set_terminate(restore_and_terminate);
        impl->raw = true;
    }
    // A console that takes the ANSI sequences draws the screen live (Windows 10 and later, and
    // Windows Terminal); an older one gets the plain pictures, as a dumb terminal does.
    // A character in the last column leaves the cursor there, as on a terminal, where the
    // console would move it to the next line at once.
    const DWORD live = output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (output_console && (::SetConsoleMode(output_handle, live | DISABLE_NEWLINE_AUTO_RETURN) ||
                           ::SetConsoleMode(output_handle, live))) {
        impl->output_terminal = true;
        ::SetConsoleOutputCP(CP_UTF8);
        impl->last_size = impl->window_size();
    }
    // Keys come one by one and unechoed; Ctrl-C still interrupts the run.
    if (impl->input_console)
        ::SetConsoleMode(input_handle, (input_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                                           ENABLE_PROCESSED_INPUT);
    return Console(std::move(impl));
}

bool Console::is_terminal() const { return impl_->output_terminal; }

bool Console::is_utf8() const { return impl_->utf8; }

std::optional<TerminalSize> Console::size() const {
    if (!impl_->output_terminal) return std::nullopt;
    return impl_->window_size();
}

bool Console::take_resize() {
    if (!impl_->output_terminal) return false;
    const auto now = impl_->window_size();
    const auto same = [](const std::optional<TerminalSize>& a, const std::optional<TerminalSize>& b) {
        return a.has_value() == b.has_value() && (!a || (a->rows == b->rows && a->columns == b->columns));
    };
    if (same(now, impl_->last_size)) return false;
    impl_->last_size = now;
    return true;
}

void Console::write(std::string_view text) {
    if (impl_->output_gone) return;
    const int error = write_best_effort(STDOUT_FILENO, text);
    if (error == EPIPE || error == EINVAL) impl_->output_gone = true;
}

void Console::bell() {
    if (impl_->output_terminal) write("\a");
}

void Console::discard_waiting_keys() {
    std::size_t discarded = impl_->pending.size();
    impl_->pending.clear();
    while (discarded < most_keys_discarded && impl_->fill(0)) {
        discarded += impl_->pending.size();
        impl_->pending.clear();
    }
}

std::optional<std::string> Console::read_key() {
    if (impl_->pending.empty() && !impl_->fill(-1)) return std::nullopt;
    const std::size_t n = impl_->next_key_length();
    std::string key = impl_->pending.substr(0, n);
    impl_->pending.erase(0, n);
    return key;
}

void Console::restore_modes() { impl_->restore(); }

}  // namespace os
