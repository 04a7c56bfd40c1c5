#include "cli/read_back/input_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::TempFolder;
using testing::WriteFile;

std::vector<std::string> PathsOf(const InputFiles& inputs) {
    std::vector<std::string> paths;
    for (const InputFile& file : inputs.files) paths.push_back(file.path);
    return paths;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += text + "\n";
    return all;
}

TEST(InputFilesTest, TheNamesOfASetsFiles) {
    const struct {
        const char* path;
        bool member;
        const char* base;
        const char* extension;
        int number;
    } cases[] = {
        {"bus_0.xls", true, "bus", ".xls", 0},
        {"/logs/bus_12.xls", true, "/logs/bus", ".xls", 12},
        {"C:\\logs\\BUS_3.XLS", true, "C:\\logs\\BUS", ".XLS", 3},
        {"a_b_7.xls", true, "a_b", ".xls", 7},
        {"/data_1/bus.xls", false, "", "", 0},
        {"bus_.xls", false, "", "", 0},
        {"bus_1x.xls", false, "", "", 0},
        {"bus_0.csv", false, "", "", 0},
        {"bus_0.xlsx", false, "", "", 0},
        {"bus.raw", false, "", "", 0},
        {"_0.xls", false, "", "", 0},
    };
    for (const auto& c : cases) {
        SetMember member;
        ASSERT_EQ(ParseSetMember(c.path, member), c.member) << c.path;
        if (!c.member) continue;
        EXPECT_EQ(member.base, c.base);
        EXPECT_EQ(member.extension, c.extension);
        EXPECT_EQ(member.number, c.number);
        EXPECT_EQ(SetMemberName(member, member.number), c.path);
    }
}

class SetDiscoveryTest : public ::testing::Test {
  protected:
    // Files BASE_0.xls to BASE_<count - 1>.xls; a Save set has the header in every file, a
    // Realtime-Save set in the first only.
    std::vector<std::string> MakeSet(const std::string& base, int count, bool save) {
        std::vector<std::string> paths;
        for (int n = 0; n < count; ++n) {
            paths.push_back(folder_ / (base + "_" + std::to_string(n) + ".xls"));
            const std::string header = save || n == 0 ? "Seq\tTime\tLen\tData\n" : "";
            WriteFile(paths.back(), header + std::to_string(n + 1) + "\t09:05:03\t1\tS<50:w>\n");
        }
        return paths;
    }

    TempFolder folder_;
};

TEST_F(SetDiscoveryTest, TheFirstFileStandsForItsWholeSetOfEitherKind) {
    for (const bool save : {true, false}) {
        const std::string base = save ? "save" : "realtime";
        const std::vector<std::string> set = MakeSet(base, 12, save);
        const InputFiles inputs = ResolveInputFiles({set[0]});
        EXPECT_EQ(PathsOf(inputs), set) << base;  // save_10.xls after save_9.xls
        EXPECT_TRUE(inputs.notices.empty()) << Joined(inputs.notices);
        EXPECT_EQ(Joined(inputs.sets), base + "_0.xls to " + base + "_11.xls (12 files)\n");
        for (std::size_t n = 0; n < set.size(); ++n) {
            EXPECT_TRUE(inputs.files[n].inSet);
            EXPECT_EQ(inputs.files[n].number, static_cast<int>(n));
        }
    }
    EXPECT_EQ(Joined(ResolveInputFiles({MakeSet("single", 1, true)[0]}).sets),
              "single_0.xls (1 file)\n");
}

TEST_F(SetDiscoveryTest, FilesNamedOneByOneAreTakenInNumberOrderOnce) {
    const std::vector<std::string> set = MakeSet("bus", 12, false);
    // A shell's wildcard gives bus_0, bus_1, bus_10, bus_11, bus_2, ...
    std::vector<std::string> globbed = set;
    std::sort(globbed.begin(), globbed.end());
    ASSERT_NE(globbed, set);
    globbed.push_back(set[3]);  // named twice
    const InputFiles inputs = ResolveInputFiles(globbed);
    EXPECT_EQ(PathsOf(inputs), set);
    EXPECT_TRUE(inputs.notices.empty()) << Joined(inputs.notices);
    EXPECT_TRUE(inputs.sets.empty());
}

TEST_F(SetDiscoveryTest, OtherFilesKeepTheirPlaceAmongTheSets) {
    const std::vector<std::string> a = MakeSet("a", 2, true);
    const std::vector<std::string> b = MakeSet("b", 2, false);
    WriteFile(folder_ / "bus.raw", "HDR\xA0");
    const InputFiles inputs =
        ResolveInputFiles({folder_ / "bus.raw", b[0], folder_ / "other.xls", a[1], a[0]});
    EXPECT_EQ(PathsOf(inputs), (std::vector<std::string>{folder_ / "bus.raw", b[0], b[1],
                                                         folder_ / "other.xls", a[0], a[1]}));
}

TEST_F(SetDiscoveryTest, AMissingFileEndsTheSetAndWhatFollowsItIsNamed) {
    const std::vector<std::string> set = MakeSet("bus", 9, true);
    std::remove(set[5].c_str());
    const InputFiles inputs = ResolveInputFiles({set[0]});
    EXPECT_EQ(PathsOf(inputs), std::vector<std::string>(set.begin(), set.begin() + 5));
    ASSERT_EQ(inputs.notices.size(), 1u);
    EXPECT_EQ(inputs.notices[0],
              "bus_5.xls is missing: the set ends at bus_4.xls (5 files read); bus_6.xls and 2 "
              "more after the gap are left out (name them to read them too)");

    std::remove(set[7].c_str());
    std::remove(set[8].c_str());
    EXPECT_EQ(ResolveInputFiles({set[0]}).notices,
              std::vector<std::string>{"bus_5.xls is missing: the set ends at bus_4.xls (5 files "
                                       "read); bus_6.xls, after the gap, is left out (name it to "
                                       "read it too)"});

    // Named one by one, a number left out between them is told too.
    const InputFiles named = ResolveInputFiles({set[0], set[6], set[1]});
    EXPECT_EQ(PathsOf(named), (std::vector<std::string>{set[0], set[1], set[6]}));
    EXPECT_EQ(named.notices, std::vector<std::string>{
                                 "bus_2.xls is not among the files named (between bus_1.xls and "
                                 "bus_6.xls)"});
}

TEST_F(SetDiscoveryTest, AFirstFileThatIsNotThereIsLeftToTheReaderToReport) {
    const InputFiles inputs = ResolveInputFiles({folder_ / "none_0.xls"});
    EXPECT_EQ(PathsOf(inputs), std::vector<std::string>{folder_ / "none_0.xls"});
    EXPECT_TRUE(inputs.notices.empty());
    EXPECT_TRUE(inputs.sets.empty());
}

}  // namespace
}  // namespace veskar::cli
