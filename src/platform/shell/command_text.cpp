/*
 * Cuts a command text down from both ends: the output file comes off the back, the command word
 * off the front, and the remaining tokens go to take_token one by one.
 */
#include "platform/shell/command_text.h"

#include "platform/dos/dos_path.h"
#include "rules/text_rules.h"

namespace shell {

namespace {

// "cd\" and "dir/w" are commands too: the word ends at a separator as well as at a blank.
bool ends_command_word(char c) { return rules::is_blank(c) || c == '/' || c == '\\'; }

// "C:\volswp.ctl/s" gives the argument "C:\volswp.ctl" and the switch "S".
void take_token(std::string_view token, CommandText& out) {
    std::size_t slash = token.find('/');
    // A token that starts with '/' has no argument part; one without '/' is taken whole.
    if (slash != 0) out.arguments.emplace_back(token.substr(0, slash));
    while (slash != std::string_view::npos) {
        const std::size_t next = token.find('/', slash + 1);
        // In "/s/p" the first pass has slash 0 and next 2, so length 1 gives "S"; the last switch
        // runs to the token's end.
        const std::size_t length = next == std::string_view::npos ? std::string_view::npos : next - slash - 1;
        out.switches.push_back(rules::upper_case(token.substr(slash + 1, length)));
        slash = next;
    }
}

}  // namespace

CommandText parse_command_text(std::string_view text) {
    CommandText out;
    // "dir>a>b" writes to "b" and leaves "DIR>A" as the word; "dir>" gives an output file that is
    // set but empty.
    if (const auto gt = text.rfind('>'); gt != std::string_view::npos) {
        out.output_file = std::string(rules::trimmed(text.substr(gt + 1)));
        text = text.substr(0, gt);
    }
    // A leading blank would otherwise end the word at length 0.
    text = rules::trimmed(text);

    std::size_t word_end = 0;
    while (word_end < text.size() && !ends_command_word(text[word_end])) ++word_end;
    out.word = rules::upper_case(text.substr(0, word_end));
    // The separator stays in the text, so "cd\" still yields the argument "\".
    text.remove_prefix(word_end);

    while (!text.empty()) {
        while (!text.empty() && rules::is_blank(text.front())) text.remove_prefix(1);
        std::size_t end = 0;
        while (end < text.size() && !rules::is_blank(text[end])) ++end;
        if (end > 0) take_token(text.substr(0, end), out);
        text.remove_prefix(end);
    }
    return out;
}

}  // namespace shell
