// Lookups of a name in another case on a host directory drive, answered from its index of each
// directory's names: the same answers as choose_name over a fresh listing, whether the index
// keeps the names or only their hashes, through the run's own changes and changes made behind
// its back.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/directory/directory_drive.h"
#include "platform/drives/drive.h"
#include "platform/names/name_index.h"
#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t hashes_only = 0;  // no name fits: only hashes are kept
// The tests on a drive run once with each limit and expect the same answers, since keeping only
// hashes may cost time but must not change a result.
const std::size_t index_limits[] = {directory::name_index_limit, hashes_only};

// Holds bare pointers, so the strings must live until expect_answers returns.
struct Lookup {
    const char* wanted;
    const char* expected;  // "" for none
};

class NameIndexOnDirectory : public platform_test::TempTree {
protected:
    std::unique_ptr<drives::Drive> drive_with(std::size_t limit) {
        return directory::make_directory_drive('C', dir("C").string(), std::nullopt, limit);
    }

    // Checks every answer twice: against the name written in the test, and against choose_name
    // over a listing taken at that moment. The second check catches an index that has fallen
    // behind the directory.
    static void expect_answers(const drives::Drive& drive, const rules::Names& directory,
                               const std::vector<Lookup>& lookups) {
        for (const auto& [wanted, expected] : lookups) {
            SCOPED_TRACE(wanted);
            const std::optional<std::string> answer = drive.name_ignoring_case(directory, wanted);
            EXPECT_EQ(answer.value_or(""), expected);
            EXPECT_EQ(answer, rules::choose_name(wanted, drive.names(directory)));  // a listing's answer
        }
    }
};

TEST_F(NameIndexOnDirectory, AnswersAsAListingThroughEveryChange) {
    struct Step {
        const char* what;
        std::function<void(drives::Drive&)> change;  // before the lookups
        std::vector<Lookup> lookups;
    };
    const rules::Names data = {"Data"};
    // Shared by two steps: one begins the replacement, the next commits it. It is declared outside
    // them so that the lookups between the two see the unfinished state.
    std::unique_ptr<drives::DriveReplacement> in_hand;
    const auto nothing = [](drives::Drive&) {};
    const std::vector<Step> steps = {
        {"the first lookups",
         nothing,
         {{"abc.txt", "abc.txt"},
          {"aBC.txt", "ABC.TXT"},
          {"abc.TXT", "ABC.TXT"},
          {"OTHER", "other"},
          {"sub", "Sub"},
          {"missing", ""},
          {"abc.tx", ""}}},
        {"a file the run creates",
         [](drives::Drive& d) {
             // The returned file is dropped at once; opening it is enough to create the name.
             d.open({"Data", "new.dat"}, drives::OpenFor::append_or_create);
         },
         {{"NEW.DAT", "new.dat"}, {"new.dat", "new.dat"}}},
        {"a file the run deletes",
         [](drives::Drive& d) {
             d.remove({"Data", "ABC.TXT"});
         },
         {{"aBC.txt", "Abc.Txt"}, {"ABC.TXT", "Abc.Txt"}}},
        {"a replacement in hand",
         [&](drives::Drive& d) {
             // Until the commit the new contents stand under a temporary name, which a lookup can
             // find, while rep.txt itself does not exist yet.
             in_hand = d.begin_replace({"Data", "rep.txt"}, drives::Readers::as_before);
             in_hand->write("new contents");
         },
         {{".REP.TXT.VOLSWP-NEW", ".rep.txt.volswp-new"}, {"REP.TXT", ""}}},
        {"its commit, a rename",
         [&](drives::Drive&) {
             in_hand->commit();
             in_hand.reset();
         },
         {{"REP.TXT", "rep.txt"}, {".REP.TXT.VOLSWP-NEW", ""}}},
        {"a replacement dropped before its commit",
         [](drives::Drive& d) {
             // The replacement is a temporary, destroyed at the end of this statement without a
             // commit. Neither its temporary name nor gone.txt may be left behind.
             d.begin_replace({"Data", "gone.txt"}, drives::Readers::as_before)->write("never");
         },
         {{"GONE.TXT", ""}, {".GONE.TXT.VOLSWP-NEW", ""}}},
        {"a file made behind the run's back",
         [this](drives::Drive&) { file("C/Data/ABC.TXT", "again"); },
         {{"aBC.txt", "ABC.TXT"}}},
        {"a file deleted behind its back",
         [this](drives::Drive&) { fs::remove(root / "C/Data/other"); },
         {{"OTHER", ""}}},
        {"a file renamed behind its back",
         [this](drives::Drive&) { fs::rename(root / "C/Data/new.dat", root / "C/Data/New.Dat"); },
         {{"NEW.DAT", "New.Dat"}, {"new.dat", "New.Dat"}}},
        {"the directory replaced by another",
         [this](drives::Drive&) {
             // The path stays the same but leads to another directory. An index trusted by its
             // path alone would still offer the names that went away with Old.
             fs::rename(root / "C/Data", root / "C/Old");
             file("C/Data/fresh.txt", "x");
         },
         {{"FRESH.TXT", "fresh.txt"}, {"aBC.txt", ""}}},
    };
    for (const std::size_t limit : index_limits) {
        SCOPED_TRACE(limit == hashes_only ? "only hashes" : "names kept");
        // Removes what the previous round left, C/Old included, so that both limits start from the
        // same files.
        fs::remove_all(root / "C");
        // Three of the names differ only in case, so the host's file system has to tell cases
        // apart. A name that matches exactly is its own answer; otherwise the first in byte order
        // is expected, capitals before small letters.
        for (const char* name : {"ABC.TXT", "Abc.Txt", "abc.txt", "other"}) file(std::string("C/Data/") + name, name);
        dir("C/Data/Sub");
        const auto drive = drive_with(limit);
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(*drive);
            expect_answers(*drive, data, step.lookups);
        }
    }
}

// More directories than the drive keeps indexes of: those given up are made again.
TEST_F(NameIndexOnDirectory, ManyDirectoriesInTurn) {
    constexpr int directories = 12;
    for (int i = 0; i < directories; ++i) file("C/D" + std::to_string(i) + "/name" + std::to_string(i) + ".txt", "x");
    for (const std::size_t limit : index_limits) {
        const auto drive = drive_with(limit);
        // The second round comes back to directories whose index may have been given up in the
        // first.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < directories; ++i) {
                const std::string n = std::to_string(i);
                // The strings behind c_str() are temporaries that live to the end of this full
                // expression, so they are valid for the whole call. Every directory holds a
                // different name, which exposes an answer taken from another directory's index.
                expect_answers(*drive, {"D" + n}, {{("NAME" + n + ".TXT").c_str(), ("name" + n + ".txt").c_str()}});
            }
    }
}

TEST_F(NameIndexOnDirectory, ErrorsAsAListingGivesThem) {
    file("C/file.txt", "x");
    for (const std::size_t limit : index_limits) {
        const auto drive = drive_with(limit);
        // One directory does not exist and the other is a file; both must fail in the same way.
        for (const rules::Names& directory : {rules::Names{"Nope"}, rules::Names{"file.txt"}}) {
            SCOPED_TRACE(directory.back());
            EXPECT_EQ(platform_test::error_of([&] { drive->name_ignoring_case(directory, "X"); }),
                      platform_test::error_of([&] { drive->names(directory); }));
            // The comparison above would also hold if neither call raised anything, so the error
            // itself is checked too.
            EXPECT_EQ(platform_test::error_of([&] { drive->names(directory); }), os::error::path_not_found);
        }
    }
}

// The index itself: with the names it answers outright; with hashes alone a miss is certain
// and a hit only a maybe; it takes no name past the room it was made with.
TEST(NameIndex, NamesOrHashesAndItsRoom) {
    // 3 and 15 fit the names added below exactly: three names of five characters each.
    names::NameIndex names(3, 15, directory::name_index_limit);
    names::NameIndex hashes(3, 15, hashes_only);
    for (names::NameIndex* index : {&names, &hashes}) {
        for (const char* n : {"b.txt", "B.TXT", "a.txt"}) index->add(n);
        // Both indexes are filled with add and then sealed before the first find; later changes go
        // through insert and erase.
        index->seal();
    }
    EXPECT_TRUE(names.keeps_names());
    EXPECT_FALSE(hashes.keeps_names());
    using Kind = names::IndexAnswer::Kind;
    const struct {
        const char* wanted;
        const char* with_names;  // "" for none
        Kind with_hashes;
    } cases[] = {
        {"b.txt", "b.txt", Kind::maybe},
        {"b.TXT", "B.TXT", Kind::maybe},
        {"A.TXT", "a.txt", Kind::maybe},
        {"c.txt", "", Kind::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        const names::IndexAnswer answer = names.find(c.wanted);
        // An empty with_names begins with the terminating zero, so the condition is false and
        // Kind::none is expected.
        EXPECT_EQ(answer.kind, *c.with_names ? Kind::found : Kind::none);
        EXPECT_EQ(answer.name, c.with_names);
        EXPECT_EQ(hashes.find(c.wanted).kind, c.with_hashes);
    }
    // Names that differ only in case share one key, and erasing one of them must not take the key
    // from the other. Only when b.txt is gone as well does the answer turn to none.
    hashes.erase("B.TXT");  // b.txt still has the key
    EXPECT_EQ(hashes.find("B.txt").kind, Kind::maybe);
    hashes.erase("b.txt");
    EXPECT_EQ(hashes.find("B.txt").kind, Kind::none);

    for (names::NameIndex* index : {&names, &hashes}) {
        int taken = 0;
        while (taken < 100000 && index->insert("n" + std::to_string(taken))) ++taken;
        // insert has to refuse at some point. The bound of 100000 only ends the loop for an index
        // that does not.
        EXPECT_LT(taken, 100000) << "an index that grows without end";
        EXPECT_GT(taken, 0);
        // Asks in the other case, N0 for n0. Names that were taken must not be denied, even after
        // the index has filled up: a false none would hide an existing file.
        for (int i = 0; i < taken; ++i) EXPECT_NE(index->find("N" + std::to_string(i)).kind, Kind::none) << i;
    }
}

}  // namespace
