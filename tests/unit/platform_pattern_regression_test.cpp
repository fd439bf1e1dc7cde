// Wildcard matching found by fuzzing: a pattern of many '*' against a name it does not match
// took time exponential in the number of stars. The matcher now keeps one backtrack point;
// it must give exactly the answers of the plain recursive rule on every short pattern and name.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos_path.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The rule as written: '*' any run, '?' one character or nothing at the end, case ignored.
bool part_by_rule(std::string_view p, std::string_view s) {
    if (p.empty()) return s.empty();
    if (p.front() == '*') {
        for (std::size_t k = 0; k <= s.size(); ++k)
            if (part_by_rule(p.substr(1), s.substr(k))) return true;
        return false;
    }
    if (p.front() == '?') return part_by_rule(p.substr(1), s.empty() ? s : s.substr(1));
    return !s.empty() && upper(p.front()) == upper(s.front()) && part_by_rule(p.substr(1), s.substr(1));
}

bool by_rule(std::string_view pattern, std::string_view name) {
    auto split = [](std::string_view t) {
        const auto dot = t.rfind('.');
        if (dot == std::string_view::npos) return std::pair{t, std::string_view{}};
        return std::pair{t.substr(0, dot), t.substr(dot + 1)};
    };
    const auto [pb, pe] = split(pattern);
    const auto [nb, ne] = split(name);
    const bool pattern_has_dot = pattern.find('.') != std::string_view::npos;
    return part_by_rule(pb, nb) && part_by_rule(pattern_has_dot ? pe : "*", ne);
}

// Every text of up to `length` characters from `alphabet`.
std::vector<std::string> all_texts(std::string_view alphabet, std::size_t length) {
    std::vector<std::string> out{""};
    for (std::size_t from = 0, n = 1; n <= length; ++n) {
        const std::size_t to = out.size();
        for (std::size_t i = from; i < to; ++i)
            for (char c : alphabet) out.push_back(out[i] + c);
        from = to;
    }
    return out;
}

TEST(PatternMatch, AgreesWithTheRecursiveRuleOnEveryShortPatternAndName) {
    const auto patterns = all_texts("*?a.", 5);
    const auto names = all_texts("aB.", 5);
    for (const auto& p : patterns)
        for (const auto& n : names)
            ASSERT_EQ(dos::matches_pattern(p, n), by_rule(p, n)) << "pattern \"" << p << "\", name \"" << n << "\"";
}

TEST(PatternMatch, ManyStarsAgainstANameTheyDoNotMatchEndAtOnce) {
    const std::string stars(40, '*');
    EXPECT_FALSE(dos::matches_pattern(stars + "X", std::string(60, 'a')));
    EXPECT_FALSE(dos::matches_pattern(stars + "\r*\r" + stars + "*.*", std::string(60, '*')));
    EXPECT_TRUE(dos::matches_pattern(stars + "A" + stars, std::string(60, 'b') + "a"));
}

}  // namespace
