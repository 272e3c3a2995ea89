// Setup strings and the desktop objects made from them: the entries a desktop reads
// (checked with desktop-file-validate), where they go, and which of them are replaced.
#include <gtest/gtest.h>

#include "install/fixture.h"
#include "install/worker.h"
#include "platform/objects.h"

namespace {

using namespace installtest;

// The pair is dropped and the target with a backslash takes its place: "&\korvid" gives
// "/opt/k\korvid". The second character goes whatever it is, so "&x" loses its x, "B=&;" its
// semicolon, and "&&" gives the target once.
TEST(SetupString, AmpersandAndTheCharacterAfterItBecomeTheTarget) {
  const struct {
    const char* setup;
    const char* result;
  } cases[] = {
      {"EXENAME=&\\korvid", "EXENAME=/opt/k\\korvid"},
      {"STARTUPDIR=&", "STARTUPDIR=/opt/k\\"},
      {"A=&x;B=&;", "A=/opt/k\\;B=/opt/k\\"},
      {"&&", "/opt/k\\"},
      {"no target", "no target"},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallSetupString(c.setup, "/opt/k"), c.result) << c.setup;
}

// The parameters are split into words as a shell would, then written with the quoting of desktop
// entries. 'a b' comes out in double quotes, $ and the backquote get a backslash, and 50% becomes
// 50%% because a single % starts a field code; %u stays one.
TEST(DesktopExec, EachParameterStaysOneArgument) {
  const struct {
    std::string program, parameters, exec;
  } cases[] = {
      {"/opt/k/korvid", "%u", "/opt/k/korvid %u"},
      {"/opt/my apps/korvid", "-A %U", "\"/opt/my apps/korvid\" -A %U"},
      {"/opt/k/korvid", "'a b' \"$HOME\" 50% `x` back\\\\slash", "/opt/k/korvid \"a b\" \"\\$HOME\" 50%% \"\\`x\\`\" \"back\\\\slash\""},
      {"/opt/k/korvid", "", "/opt/k/korvid"},
  };
  for (const auto& c : cases) {
    std::string exec;
    ASSERT_TRUE(pm::desktopExecLine(c.program, c.parameters, &exec)) << c.parameters;
    EXPECT_EQ(exec, c.exec) << c.parameters;
  }
  std::string exec;
  EXPECT_FALSE(pm::desktopExecLine("/bin/x", "\"open quote", &exec));
}

// The single quotes keep a path with spaces one word for the shell. The answer is also false when
// the validator is not installed, so the tests that call this need it.
bool validates(const fs::path& entry) {
  std::string cmd = "desktop-file-validate '" + entry.string() + "'";
  return std::system(cmd.c_str()) == 0;
}

TEST(DesktopObjects, ProgramEntriesInTheMenuAndOnTheDesktop) {
  // "&\bin\k prog" first becomes "/opt/k dir\bin\k prog"; createObject then has to turn the
  // backslashes into slashes, as the expected lines show.
  std::string setup = InstallSetupString(
      "EXENAME=&\\bin\\k prog;PARAMETERS=-x \"a b\" %u;STARTUPDIR=&\\;ICONFILE=&\\k.png;OBJECTID=<K_PROG>",
      "/opt/k dir");
  pm::HOBJECT menu = pm::createObject("WPProgram", "K Program", setup.c_str(), "<WP_PROGRAMSFOLDER>",
                                      pm::CO_REPLACEIFEXISTS);
  ASSERT_NE(menu, 0u);
  fs::path entry = applicationsFolder() / "K_PROG.desktop";
  EXPECT_EQ(pm::queryObjectPath(menu), entry.string());
  EXPECT_TRUE(validates(entry));
  std::string text = readFile(entry);
  // The space in the program's path forces quotes in Exec, where words are split; Path and Icon
  // hold one value and stay unquoted.
  EXPECT_NE(text.find("Exec=\"/opt/k dir/bin/k prog\" -x \"a b\" %u\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/opt/k dir/\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Icon=/opt/k dir/k.png\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=K Program\n"), std::string::npos) << text;

  // The class name is accepted in small letters too. Without an OBJECTID the file name comes from
  // the title, with its spaces made underscores.
  pm::HOBJECT desk = pm::createObject("wpprogram", "On the desktop", "EXENAME=/usr/bin/k",
                                      "<WP_DESKTOP>", pm::CO_REPLACEIFEXISTS);
  ASSERT_NE(desk, 0u);
  EXPECT_EQ(pm::queryObjectPath(desk), (desktopFolder() / "On_the_desktop.desktop").string());
  EXPECT_TRUE(validates(desktopFolder() / "On_the_desktop.desktop"));
}

TEST(DesktopObjects, TheSameIdentityIsReplacedAnotherFileNever) {
  // The identity <SAME> leads to SAME.desktop whatever the title is, so First, Second and Third
  // compete for one file.
  const char* setup = "EXENAME=/usr/bin/first;OBJECTID=<SAME>";
  ASSERT_NE(pm::createObject("WPProgram", "First", setup, "", pm::CO_REPLACEIFEXISTS), 0u);
  ASSERT_NE(pm::createObject("WPProgram", "Second", "EXENAME=/usr/bin/second;OBJECTID=<SAME>", "",
                             pm::CO_REPLACEIFEXISTS), 0u);
  std::string text = readFile(applicationsFolder() / "SAME.desktop");
  EXPECT_NE(text.find("Exec=/usr/bin/second"), std::string::npos) << text;
  EXPECT_EQ(pm::createObject("WPProgram", "Third", setup, "", pm::CO_FAILIFEXISTS), 0u);

  // A desktop entry some other program put there keeps its place.
  const std::string foreign = "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n";
  writeFile(applicationsFolder() / "EDITOR.desktop", foreign);
  // The identity leads to the name of the foreign file, so even CO_REPLACEIFEXISTS has to give 0
  // here.
  EXPECT_EQ(pm::createObject("WPProgram", "Editor", "EXENAME=x;OBJECTID=<EDITOR>", "",
                             pm::CO_REPLACEIFEXISTS), 0u);
  EXPECT_EQ(readFile(applicationsFolder() / "EDITOR.desktop"), foreign);
}

TEST(DesktopObjects, FoldersAndEntriesInThem) {
  pm::HOBJECT folder = pm::createObject("WPFolder", "My Product", "OBJECTID=<MY_FOLDER>",
                                        "<WP_DESKTOP>", pm::CO_REPLACEIFEXISTS);
  ASSERT_NE(folder, 0u);
  EXPECT_TRUE(fs::is_directory(desktopFolder() / "My Product"));
  // The location is the identity given to the folder above, so that folder must be made first.
  pm::HOBJECT inside = pm::createObject("WPProgram", "Tool", "EXENAME=/bin/tool", "<MY_FOLDER>",
                                        pm::CO_REPLACEIFEXISTS);
  EXPECT_EQ(pm::queryObjectPath(inside), (desktopFolder() / "My Product" / "Tool.desktop").string());
  // A folder that is there already is used as it is.
  EXPECT_NE(pm::createObject("WPFolder", "My Product", "", "<WP_DESKTOP>", pm::CO_REPLACEIFEXISTS), 0u);
  // The second request carries the replace flag, yet the folder must keep what it holds.
  EXPECT_TRUE(fs::exists(desktopFolder() / "My Product" / "Tool.desktop"));
}

TEST(DesktopObjects, WhatCannotBeMade) {
  // In order: a class that is not supported, a program without EXENAME, an empty title, parameters
  // with an unclosed quote, and a folder title that would mean the parent.
  const struct {
    const char* objectClass;
    const char* title;
    const char* setup;
  } cases[] = {
      {"WPShadow", "Shadow", "SHADOWID=x"},
      {"WPProgram", "No program", "PARAMETERS=-x"},
      {"WPProgram", "", "EXENAME=/bin/x"},
      {"WPProgram", "Open quote", "EXENAME=/bin/x;PARAMETERS=\"a"},
      {"WPFolder", "..", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pm::createObject(c.objectClass, c.title, c.setup, "", pm::CO_REPLACEIFEXISTS), 0u) << c.title;
  // Titles and identities never lead out of their folder.
  pm::HOBJECT odd = pm::createObject("WPProgram", "../../escape", "EXENAME=/bin/x", "", pm::CO_REPLACEIFEXISTS);
  ASSERT_NE(odd, 0u);
  EXPECT_EQ(fs::path(pm::queryObjectPath(odd)).parent_path(), applicationsFolder());
  pm::HOBJECT dir = pm::createObject("WPFolder", "a/b", "", "<WP_DESKTOP>", pm::CO_REPLACEIFEXISTS);
  // The slash becomes an underscore, so "a/b" makes one folder and not two nested ones.
  EXPECT_EQ(pm::queryObjectPath(dir), (desktopFolder() / "a_b").string());
}

}  // namespace
