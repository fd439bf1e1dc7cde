#pragma once
// The DOS world as this host shows it: drives A: to Z:, the current drive and directory,
// the environment, the command tail. Everything above platform/ speaks DOS paths
// ("E:\SHARE\INDEX.TXT", "x.lax", "\RA\FILES") and reaches the host only through here.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drives {
class Drive;  // one DOS drive, of a kind of drives/drive_kind.h (drives/drive.h)
}  // namespace drives

namespace dos {

class Host {
public:
    // Reads the process's environment (VOLSWP_DRIVE_<L>, COMSPEC, VOLSWP_LABEL_<L>, ...),
    // its working directory and its arguments (joined by single blanks into the tail). The
    // drives are the drive variables' and those of the DOSBox configuration files that
    // VOLSWP_DOSBOX_CONF names; a fault in those files is kept for the run to stop on (see
    // drive_map.h), and then the files give no drive.
    static Host from_process(int argc, char** argv, char** envp);
    // For tests of the host layer: an explicit environment ("NAME=value" strings, in order)
    // and working directory.
    static Host from_parts(std::vector<std::string> environment, std::string working_directory,
                           std::string command_tail = {});
    // For tests that need no host files: these drives, each at its own letter (A to Z, else
    // std::invalid_argument), and no others; the current drive is C: at its root. There is no
    // working directory for programs and no environment but the one given.
    static Host from_drives(std::vector<std::unique_ptr<drives::Drive>> drives,
                            std::vector<std::string> environment = {});

    Host(Host&&) noexcept;
    Host& operator=(Host&&) noexcept;
    ~Host();

    // The command tail as DOS gives it: the arguments joined by single blanks.
    const std::string& command_tail() const;
    // Every environment variable as NAME=value, in environment order.
    const std::vector<std::string>& environment() const;
    std::optional<std::string> variable(std::string_view name) const;

    // The messages of the built-in command interpreter go to standard error, except while
    // they are held (the screen is live on the terminal that standard error shares): then they
    // are kept until released, and release gives them back in the order they came. Lines
    // without their ends, as the standard streams take them.
    void message(const std::vector<std::string>& lines);
    void hold_messages();
    std::vector<std::string> release_messages();

    // Complete only in platform/dos/inside/host_impl.h, which the layers above platform/ cannot
    // include: for them this is a reference to nothing they can use.
    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    explicit Host(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

// Whether DOS could open the path at all: its full path (the current directory put before a
// relative one, the dots taken away) is at most longest_dos_path characters (dos_path.h). A
// text that is no path is left to the operation that refuses it.
bool within_dos_path_length(const Host&, std::string_view dos_path);

}  // namespace dos
