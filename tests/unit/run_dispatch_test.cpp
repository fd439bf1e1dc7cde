// The error dispatcher's seven tests in their order, and the fatal-error message.
#include <climits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "model/recovery.h"
#include "run/run_sequence.h"
#include "run/switches.h"
#include "screen_cells.h"

namespace {

TEST(Dispatch, EveryTestInItsOrder) {
    using E = model::ErrorState;
    using R = model::Recovery;
    using N = os::ErrorNumber;
    const struct {
        N number;
        E state;
        R recovery;
    } cases[] = {
        // 1: the drive-1 probe passes over a missing file, a missing path and an access error
        {N{53}, E::probing_drive_1, R::next_probe_entry},
        {N{76}, E::probing_drive_1, R::next_probe_entry},
        {N{75}, E::probing_drive_1, R::next_probe_entry},
        // 2 and 3: the drive-2 probe passes over a missing file or path
        {N{53}, E::probing_drive_2, R::next_probe_entry},
        {N{76}, E::probing_drive_2, R::next_probe_entry},
        // 4: a device error in any state
        {N{57}, E::none, R::empty_drive},
        {N{57}, E::probing_drive_1, R::empty_drive},
        {N{57}, E::probing_drive_2, R::empty_drive},
        {N{57}, E::header_probe, R::empty_drive},
        // 5: an access error stops the drive-2 probe
        {N{75}, E::probing_drive_2, R::volume_label},
        // 6: the header-directory probe
        {N{53}, E::header_probe, R::header_recovery},
        {N{76}, E::header_probe, R::header_recovery},
        // 7: everything else
        {N{75}, E::header_probe, R::fatal},
        {N{53}, E::none, R::fatal},
        {N{76}, E::none, R::fatal},
        {N{75}, E::none, R::fatal},
        {N{71}, E::probing_drive_1, R::fatal},
        {N{70}, E::probing_drive_2, R::fatal},
        {N{62}, E::header_probe, R::fatal},
        {N{5}, E::none, R::fatal},
        {N{51}, E::probing_drive_1, R::fatal},
        {N{0}, E::none, R::fatal},
        {N{-53}, E::probing_drive_1, R::fatal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model::dispatch(c.number, c.state), c.recovery)
            << "error " << os::to_int(c.number) << " in state " << static_cast<int>(c.state);
}

// A device error is an empty drive only on a CD drive served; on the board's own disk it ends
// the run.
TEST(Dispatch, ADeviceErrorOffTheCdDrivesIsFatal) {
    using E = model::ErrorState;
    for (E state : {E::none, E::probing_drive_1, E::probing_drive_2, E::header_probe}) {
        EXPECT_EQ(model::dispatch(os::error::device_error, state, false), model::Recovery::fatal)
            << static_cast<int>(state);
        EXPECT_EQ(model::dispatch(os::error::device_error, state, true), model::Recovery::empty_drive)
            << static_cast<int>(state);
    }
    model::ControlFile two;
    two.drives[1] = "E:\\";
    two.drives[2] = "F:\\";
    two.drive_count = 2;
    model::ControlFile one = two;
    one.drive_count = 1;
    const struct {
        const model::ControlFile& control;
        std::optional<char> letter;
        bool on_cd_drive;
    } cases[] = {{two, 'E', true}, {two, 'F', true},  {two, 'C', false}, {two, std::nullopt, true},
                 {one, 'E', true}, {one, 'F', false}, {one, 'D', false}};
    for (const auto& c : cases)
        EXPECT_EQ(model::on_cd_drive(c.control, c.letter), c.on_cd_drive) << c.letter.value_or('-');
}

// A request counts wherever it stands; a tail that is neither a sound request nor a run's tail
// runs nothing and names the word.
TEST(Switches, RequestsAnywhereAndSlipsRunNothing) {
    using S = run::Switch;
    const struct {
        const char* tail;
        S which;
        const char* slip;
    } cases[] = {
        {"", S::none, ""},
        {"/FAST", S::none, ""},
        {"/V", S::none, ""},
        {"/fast /v", S::none, ""},  // a run's tail: the run names it and makes a full run
        {"FSAT", S::none, ""},
        {"--plan", S::plan, ""},
        {"--PLAN /fast", S::plan_fast, ""},
        {"/FAST --plan", S::plan_fast, ""},
        {"  /FAST\t --plan  ", S::plan_fast, ""},
        {"--drives /FAST", S::drives, ""},
        {"/FAST --help", S::help, ""},
        {"-H", S::help, ""},
        {"/?", S::help, ""},
        {"--Version", S::version, ""},
        {"--help --help", S::help, ""},
        {"-h /? --HELP", S::help, ""},
        {"--plan --plan /FAST", S::plan_fast, ""},
        {"--fsat", S::none, "--fsat is no switch of volswp"},
        {"/FAST --fsat", S::none, "--fsat is no switch of volswp"},
        {"-help", S::none, "-help is no switch of volswp"},
        {"-", S::none, "- is no switch of volswp"},
        {"--plan --drives", S::none, "--drives is a second request after --plan"},
        {"--version -h", S::none, "-h is a second request after --version"},
        {"--plan --fsat --drives", S::none, "--fsat is no switch of volswp"},
        {"--plan /V", S::none, "/V does not go with --plan"},
        {"FAST --plan", S::none, "FAST does not go with --plan"},
        {"--help me", S::none, "me does not go with --help"},
        {"--plan now please", S::none, "now does not go with --plan"},  // the first such word
        {"/?x", S::none, ""},
    };
    for (const auto& c : cases) {
        const run::Request r = run::host_switch(c.tail);
        EXPECT_EQ(r.which, c.which) << c.tail;
        EXPECT_EQ(r.slip, c.slip) << c.tail;
    }
    EXPECT_EQ(run::slip_text("--fsat is no switch of volswp"),
              (std::vector<std::string>{"volswp: --fsat is no switch of volswp; nothing was run",
                                        "Usage: volswp [/FAST | /V]", "       volswp --plan [/FAST]",
                                        "       volswp --drives | --help | -h | /? | --version"}));
}

TEST(FatalError, TextWithTheSignPosition) {
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {71, "Fatal error no. 71 has occured"}, {5, "Fatal error no. 5 has occured"},
        {57, "Fatal error no. 57 has occured"}, {0, "Fatal error no. 0 has occured"},
        {-3, "Fatal error no.-3 has occured"},  {INT_MIN, "Fatal error no.-2147483648 has occured"},
    };
    for (const auto& c : cases) EXPECT_EQ(model::fatal_error_text(c.number), c.text);
}

TEST(FatalError, ShownInTheMessageBoxThenTheEnd) {
    model::Ui ui;
    ui.header_line = {"The CD Board", "Sysop Jo"};
    EXPECT_THROW(run::fatal_error(ui, os::DosError{os::ErrorNumber{71}}), model::EndOfProgram);
    std::string row5;
    for (int c = 24; c <= 57; ++c) row5 += static_cast<char>(screen_test::cell_at(ui.display, 5, c).character);
    // "Fatal error no. 71 has occured" is 30 long: a box 32 wide from column 24.
    EXPECT_EQ(row5, "\xB3 Fatal error no. 71 has occured \xB3");
    EXPECT_EQ(screen_test::cell_at(ui.display, 2, 34).character, 'V');
    EXPECT_EQ(screen_test::cell_at(ui.display, 21, 36).character, 'H');
}

}  // namespace
