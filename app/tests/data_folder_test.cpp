// Portable mode, where the data folder lies, private folder creation and the
// move of a data folder left under an earlier name.
#include "app/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "app/tests/support/scoped_env.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

class InTempDir : public ::testing::Test {
protected:
    test_support::TempDir temp_{"zorv-data"};
    const fs::path& dir_ = temp_.path();
};

using PortableMode = InTempDir;

TEST_F(PortableMode, EnvironmentThenMarkerFiles) {
    fs::path with_marker = dir_ / "a", with_txt = dir_ / "b", with_folder = dir_ / "c";
    fs::create_directories(with_marker);
    fs::create_directories(with_txt);
    fs::create_directories(with_folder / "portable");
    std::ofstream(with_marker / "portable").put('x');
    std::ofstream(with_txt / "portable.txt");
    struct Case {
        std::optional<std::string_view> env;
        std::optional<fs::path> folder;
        bool portable;
    };
    const Case cases[] = {
        {" true ", std::nullopt, true},   {"1", with_folder, true},       {"yes", with_folder, true},
        {"0", with_marker, false},        {"false", with_marker, false},  {"no", with_txt, false},
        {std::nullopt, with_marker, true}, {std::nullopt, with_txt, true}, {"on", with_folder, false},
        {"TRUE", with_marker, true},      {"TRUE", with_folder, false},   {std::nullopt, with_folder, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide_portable_mode(c.env, c.folder), c.portable)
            << c.env.value_or("(unset)") << " " << c.folder.value_or("(none)");
}

TEST(DataDir, AppDataThenXdgThenHome) {
    test_support::ScopedEnv kept[] = {{"ZORVALEN_PORTABLE", "0"}, {"APPDATA", "/appdata"},
                                      {"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}};
    ::setenv("ZORVALEN_PORTABLE", "0", 1);
    ASSERT_FALSE(portable_mode());
    ::setenv("APPDATA", "/appdata", 1);
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(data_dir(), fs::path("/appdata/zorvalen"));
    ::unsetenv("APPDATA");
    EXPECT_EQ(data_dir(), fs::path("/xdg/zorvalen"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(data_dir(), fs::path("/home/u/.config/zorvalen"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(data_dir(), fs::path("/home/u/.config/zorvalen"));
    ::unsetenv("HOME");
    EXPECT_EQ(data_dir(), std::nullopt);
    ASSERT_TRUE(program_folder().has_value());
    EXPECT_TRUE(fs::exists(*program_folder()));
}

using PrivateDir = InTempDir;

TEST_F(PrivateDir, CreatedWithParentsForTheUserOnly) {
    fs::path deep = dir_ / "one" / "two";
    ASSERT_TRUE(create_private_dir(deep));
    struct stat info {};
    ASSERT_EQ(::stat(deep.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(create_private_dir(deep));  // already there
    std::ofstream(dir_ / "file");
    EXPECT_FALSE(create_private_dir(dir_ / "file"));
}

using EarlierFolder = InTempDir;

TEST_F(EarlierFolder, MovedWithItsLogOnlyWhenNothingIsThere) {
    fs::path data = dir_ / "zorvalen";
    fs::create_directories(dir_ / "Second");
    std::ofstream(dir_ / "First") << "a file, not a folder";
    std::ofstream(dir_ / "Second" / "Second.log") << "old log";
    std::ofstream(dir_ / "Second" / "settings.txt") << "lang=de";
    move_earlier_data_folder_to(data, {"First", "Second"});
    EXPECT_TRUE(fs::exists(data / "settings.txt"));
    EXPECT_TRUE(fs::exists(data / "zorvalen.log"));
    EXPECT_FALSE(fs::exists(dir_ / "Second"));
    EXPECT_TRUE(fs::exists(dir_ / "First"));

    // An existing data folder is never replaced or merged.
    fs::create_directories(dir_ / "Third");
    move_earlier_data_folder_to(data, {"Third"});
    EXPECT_TRUE(fs::exists(dir_ / "Third"));
    EXPECT_FALSE(fs::exists(data / "Third"));
}

}  // namespace
}  // namespace zorv::app
