// Sheet files: every key read and written back exactly, each kind of fault named with its
// line and never half-taken, names resolved in the sheets folder, saving through a rename.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lenti/sheet_file.h"

namespace fs = std::filesystem;
using namespace lenti;

namespace {

Sheet UnusualSheet() {
  Sheet s;
  s.pitch = 12.3456789;
  s.slant = -0.2;
  s.phase = 3.1;
  s.order = SubpixelOrder::bgr;
  s.views_reversed = true;
  s.cover = true;
  s.rule = InterlaceRule::coverage;
  s.views = 7;
  s.width = 1024;
  s.height = 600;
  s.shift = 40;
  return s;
}

// Points the config folder at a temporary one, so saving by name stays out of the user's own
// sheets. SetUp sets XDG_CONFIG_HOME afresh before each test, which is why a test may unset it.
class SheetFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time in separate folders.
    dir = fs::temp_directory_path() / ("kvr_sheets_" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST(SheetText, EveryValueReadsBackAsWritten) {
  for (const Sheet& sheet : {StandardSheet(), UnusualSheet()}) {
    const SheetReading r = ParseSheet(SheetText(sheet));
    ASSERT_TRUE(r.ok) << r.fault;
    EXPECT_EQ(r.sheet, sheet);
  }
  // The text keeps the short form of the number, not a longer expansion of the same double.
  EXPECT_NE(SheetText(StandardSheet()).find("pitch = 17.357\n"), std::string::npos);
}

TEST(SheetText, CommentsBlankLinesAndMissingKeysTakeTheStandardValues) {
  const SheetReading r = ParseSheet("# my sheet\n\n  pitch = 20.5   # measured\nrule=coverage\nslant = 0.45\n");
  ASSERT_TRUE(r.ok) << r.fault;
  Sheet expected = StandardSheet();
  expected.pitch = 20.5;
  expected.rule = InterlaceRule::coverage;
  expected.slant = 0.45;
  EXPECT_EQ(r.sheet, expected);
}

// Lines count from 1, blank ones included. A fault drops the good lines before it too: after
// "pitch = 17" and an unknown key, the pitch is the standard one again.
TEST(SheetText, AFaultNamesItsLineAndGivesTheStandardSheet) {
  struct Case {
    const char* text;
    int line;
    const char* fault;
  };
  // A slant that the part rule can't take is reported at the rule's line if the text has one,
  // otherwise at the slant's.
  const Case cases[] = {
      {"pitch = 17\ncolour = red\n", 2, "unknown key 'colour'"},
      {"pitch = 0\n", 1, "pitch must be above 0"},
      {"pitch = 1000.5\n", 1, "pitch must be above 0"},
      {"pitch = 17,3\n", 1, "is no number"},
      {"pitch = nan\n", 1, "is no number"},
      {"\n\nviews = 8\n", 3, "views must be odd"},
      {"views = 1\n", 1, "views must be odd"},
      {"views = 9.0\n", 1, "is no whole number"},
      {"width = 0\n", 1, "width must be"},
      {"height = 5000\n", 1, "height must be"},
      {"shift = -1\n", 1, "shift must be"},
      {"order = grb\n", 1, "is not rgb or bgr"},
      {"cover = yes\n", 1, "is not on or off"},
      {"rule = best\n", 1, "is not part or coverage"},
      {"rule = part\nslant = 0.5\n", 1, "rule = part needs slant 1"},
      {"slant = 0.5\n", 1, "rule = part needs"},  // the standard rule is part
      {"order = bgr\nrule = coverage\nrule = part\n", 3, "given twice"},
      {"pitch 17\n", 1, "no '='"},
  };
  for (const Case& c : cases) {
    const SheetReading r = ParseSheet(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_NE(r.fault.find(c.fault), std::string::npos) << c.text << " -> " << r.fault;
    EXPECT_EQ(r.sheet, StandardSheet()) << c.text;
  }
}

TEST_F(SheetFolderTest, NamesLieInTheConfigFolderAndPathsStandAsGiven) {
  EXPECT_EQ(SheetFolder(), (dir / "kovral/sheets").string());
  EXPECT_EQ(SheetPath("desk-24"), (dir / "kovral/sheets/desk-24.sheet").string());
  EXPECT_EQ(SheetPath("/tmp/x.sheet"), "/tmp/x.sheet");
  EXPECT_EQ(SheetPath("here.sheet"), "here.sheet");
  // An empty path means the name is refused.
  EXPECT_EQ(SheetPath("a b"), "");
  EXPECT_EQ(SheetPath(".."), "");
  // Without XDG_CONFIG_HOME the folder is sought under HOME, so HOME has to point into the
  // temporary folder as well.
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", dir.c_str(), 1);
  EXPECT_EQ(SheetFolder(), (dir / ".config/kovral/sheets").string());
}

TEST_F(SheetFolderTest, SavingMakesTheFolderReplacesTheOldFileAndLeavesNothingElse) {
  const std::string path = SheetPath("mine");
  // SetUp makes only the outer folder, so this first save has to create kovral/sheets. An empty
  // string means success.
  ASSERT_EQ(WriteSheetFile(path, StandardSheet()), "");
  ASSERT_EQ(WriteSheetFile(path, UnusualSheet()), "");
  const SheetReading r = ReadSheetFile(path);
  ASSERT_TRUE(r.ok) << r.fault;
  EXPECT_EQ(r.sheet, UnusualSheet());
  int files = 0;
  for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// The rename is the last step: when it fails, what stood at the path is untouched and the
// new file is gone.
TEST_F(SheetFolderTest, ASaveThatCannotBeRenamedLeavesWhatWasThereAndNoNewFile) {
  // A folder at the target path makes the rename fail, as a file can't replace a folder.
  const fs::path in_the_way = dir / "kovral/sheets/busy.sheet";
  fs::create_directories(in_the_way);
  std::ofstream((in_the_way / "keep").string()) << "kept";
  EXPECT_NE(WriteSheetFile(in_the_way.string(), UnusualSheet()), "");
  EXPECT_TRUE(fs::exists(in_the_way / "keep"));
  // The count doesn't descend into folders: busy.sheet is the one entry, and a leftover new file
  // would make it two.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(in_the_way.parent_path())) entries += e.exists();
  EXPECT_EQ(entries, 1);
}

TEST_F(SheetFolderTest, UnreadableFilesSayWhy) {
  EXPECT_EQ(ReadSheetFile((dir / "none.sheet").string()).fault, "no such file");
  EXPECT_EQ(ReadSheetFile(dir.string()).fault, "not a regular file");
  // 70000 bytes exceed the limit of 65536. As the text is one long comment, only its size can get
  // it refused.
  std::ofstream((dir / "big.sheet").string()) << std::string(70000, '#');
  EXPECT_EQ(ReadSheetFile((dir / "big.sheet").string()).fault, "larger than 64 KiB");
  const SheetReading bad = ParseSheet("x = 1\n");
  EXPECT_EQ(SheetFaultLine("a.sheet", bad), "a.sheet:1: unknown key 'x'");
}
