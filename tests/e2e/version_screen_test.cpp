// The version screen (/V) end to end: its boxes, text and colours in the screen log, the key
// wait (a key, the end of input, keys typed early), the plain picture on standard output, and
// the screen log's form.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world.h"

namespace e2e {
namespace {

constexpr std::uint8_t black_on_grey = 0x70;
constexpr std::uint8_t white_on_grey = 0x7f;
constexpr const char* version_line = "Version 1.6a - Feb 16 1995";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string frame_top(int width) { return "\u250C" + repeat("\u2500", width) + "\u2510"; }
std::string frame_bottom(int width) { return "\u2514" + repeat("\u2500", width) + "\u2518"; }

void expect_version_screen(const Snapshot& s) {
    SCOPED_TRACE(s.picture());
    const std::string title_indent(31, ' '), key_indent(33, ' ');
    EXPECT_EQ(s.row_text(1), title_indent + frame_top(16));
    EXPECT_EQ(s.row_text(2), title_indent + "\u2502 Volswp Utility \u2502");
    EXPECT_EQ(s.row_text(3), title_indent + frame_bottom(16));
    EXPECT_EQ(s.text(6, 28, 26), version_line);
    EXPECT_EQ(s.row_text(6), std::string(27, ' ') + version_line);
    for (int r : {4, 5, 7, 8, 12, 19, 23, 24, 25}) EXPECT_EQ(s.row_text(r), "") << "row " << r;
    EXPECT_EQ(s.row_text(20), key_indent + frame_top(11));
    EXPECT_EQ(s.row_text(21), key_indent + "\u2502 Hit a key \u2502");
    EXPECT_EQ(s.row_text(22), key_indent + frame_bottom(11));

    // Frame colours: white top, left side and bottom-left corner; black the rest.
    const struct {
        int row, column;
        std::uint8_t attribute;
    } colours[] = {
        {1, 32, white_on_grey},  {1, 40, white_on_grey},  {1, 49, black_on_grey},  // title box top
        {2, 32, white_on_grey},  {2, 33, white_on_grey},  {2, 34, black_on_grey},  // side, interior, text
        {2, 48, white_on_grey},  {2, 49, black_on_grey},                           //
        {3, 32, white_on_grey},  {3, 33, black_on_grey},  {3, 49, black_on_grey},  // title box bottom
        {6, 28, black_on_grey},  {6, 53, black_on_grey},                           // the version line
        {20, 34, white_on_grey}, {20, 46, black_on_grey},                          // key box
        {21, 34, white_on_grey}, {21, 35, white_on_grey}, {21, 36, black_on_grey}, {21, 44, black_on_grey},
        {21, 45, white_on_grey}, {21, 46, black_on_grey}, {22, 34, white_on_grey}, {22, 35, black_on_grey},
        {10, 10, black_on_grey}, {25, 80, black_on_grey},  // the screen
    };
    for (const auto& c : colours)
        EXPECT_EQ(s.attribute(c.row, c.column), c.attribute) << "row " << c.row << " column " << c.column;
}

class VersionScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(VersionScreen, ShownThenAKeyEndsTheRunWithTheCursorOnRow18) {
    World w;
    const RunResult r = w.run({GetParam()}, {"x"});
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.events(), "key 22,1, exit 18,1");
    expect_version_screen(r.snapshots[0]);
    expect_version_screen(r.last());
    // The version screen touches no file.
    EXPECT_TRUE(w.files().empty());
}

// The tail is taken without its leading blanks and in capitals: one argument " /v" counts.
INSTANTIATE_TEST_SUITE_P(Tails, VersionScreen, ::testing::Values("/V", "/v", " /v"));

TEST(VersionScreenKeyWait, EndOfInputEndsTheRunAtTheKeyWait) {
    World w;
    const RunResult r = w.run({"/V"});
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.events(), "key 22,1, exit 22,1");
    expect_version_screen(r.last());
}

// Keys typed before the key wait are discarded: they do not end it, so the end of input does.
TEST(VersionScreenKeyWait, KeysAlreadyWaitingAreDiscarded) {
    World w;
    RunOptions o;
    o.args = {"/V"};
    o.early_input = "xy\x1b[A\r";
    const RunResult r = w.run(o);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.events(), "key 22,1, exit 22,1");
}

TEST(VersionScreenOutput, PlainPictureAtTheKeyWaitAndTheEnd) {
    World w;
    const RunResult r = w.run({"/V"}, {"x"});
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 50u) << r.out;  // two pictures of 25 rows
    for (int picture = 0; picture < 2; ++picture) {
        const int top = picture * 25;
        EXPECT_EQ(lines[top + 1], std::string(31, ' ') + "\u2502 Volswp Utility \u2502");
        EXPECT_EQ(lines[top + 5], std::string(27, ' ') + version_line);
        EXPECT_EQ(lines[top + 20], std::string(33, ' ') + "\u2502 Hit a key \u2502");
        EXPECT_EQ(lines[top + 24], "");
    }
    for (const auto& line : lines) EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blank: " << line;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);  // no terminal sequences in a batch log
    EXPECT_EQ(r.out.find('\a'), std::string::npos);
}

class NotTheVersion : public ::testing::TestWithParam<std::vector<std::string>> {};

// The run goes on into set-up, which finds no control file on this bare drive.
TEST_P(NotTheVersion, TheRunGoesOnIntoSetUp) {
    World w;
    const RunResult r = w.run(GetParam(), {});
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.exit_code, 1);
    for (const auto& s : r.snapshots)
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(s.row_text(row).find("Version"), std::string::npos) << s.picture();
    EXPECT_EQ(r.last().text(5, 30, 23), "VOLSWP.CTL FILE MISSING") << r.last().picture();
}

INSTANTIATE_TEST_SUITE_P(Tails, NotTheVersion,
                         ::testing::Values(std::vector<std::string>{"/V "}, std::vector<std::string>{"/F"},
                                           std::vector<std::string>{"/V", "/FAST"},
                                           std::vector<std::string>{"/VERSION"}));

// The log's exact form: a header per event, 25 rows of 80 characters, 25 rows of 160
// lower-case hex digits; nothing else.
std::vector<std::string> form_problems(const std::string& log) {
    static const std::regex header(R"(--- (key|pause|pass|beep|exit) ([0-9]+),([0-9]+) ---)");
    static const std::regex hex_row("[0-9a-f]{160}");
    std::vector<std::string> lines, problems;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (log.empty() || log.back() != '\n') problems.push_back("the log does not end with a line feed");
    std::size_t i = 0;
    while (i < lines.size()) {
        std::smatch m;
        if (!std::regex_match(lines[i], m, header)) {
            problems.push_back("not a header: " + lines[i]);
            break;
        }
        const int row = std::stoi(m[2]), column = std::stoi(m[3]);
        if (row < 1 || row > 25 || column < 1 || column > 80) problems.push_back("cursor off the screen: " + lines[i]);
        if (i + 51 > lines.size()) {
            problems.push_back("snapshot cut short");
            break;
        }
        for (std::size_t k = i + 1; k <= i + 25; ++k) {
            std::size_t characters = 0;
            for (unsigned char b : lines[k]) characters += (b & 0xC0) != 0x80;
            if (characters != 80) problems.push_back("row of " + std::to_string(characters) + " characters");
        }
        for (std::size_t k = i + 26; k <= i + 50; ++k)
            if (!std::regex_match(lines[k], hex_row)) problems.push_back("bad attribute row: " + lines[k]);
        i += 51;
    }
    return problems;
}

TEST(ScreenLog, HasTheDocumentedForm) {
    World w;
    w.run({"/V"}, {"x"});
    std::ifstream in(w.screen_log(), std::ios::binary);
    std::ostringstream log;
    log << in.rdbuf();
    EXPECT_EQ(form_problems(log.str()), std::vector<std::string>{});

    // The team's checker, where it is installed.
    const char* checker = std::getenv("VOLSWP_CHECK_SCREEN_LOG");
    const std::string tool = checker ? checker : "/work/shared/tools/check-screen-log";
    if (std::ifstream(tool).good()) {
        const std::string command = "python3 '" + tool + "' '" + w.screen_log().string() + "' >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

}  // namespace
}  // namespace e2e
