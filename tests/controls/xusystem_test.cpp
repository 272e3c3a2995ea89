// Program start under the names the browser uses (the editor, command files and their
// processors) with filled-in parameters kept whole, and the shared blocks' operations.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "controls/xupath.h"
#include "controls/xusystem.h"
#include "platform/window.h"
#include "xuharness.h"

namespace {

using Args = std::vector<std::string>;

// Exit codes of ended programs, in order of arrival. It stands outside the fixture because a plain
// window procedure fills it. Tests that start several programs clear it before each.
std::vector<pm::MPARAM> endCodes;

pm::MRESULT notifyProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  // The layer posts this when a started program ends, with the exit code in the second parameter.
  if (msg == pm::WM_APPTERMINATENOTIFY) {
    endCodes.push_back(mp2);
    return 0;
  }
  return pm::defWindowProc(hwnd, msg, mp1, mp2);
}

// Restores KORVID_EDITOR as the test found it.
class EditorVariable {
 public:
  EditorVariable() {
    const char* v = getenv("KORVID_EDITOR");
    had_ = v != nullptr;
    // Copied, because a later setenv may invalidate what getenv returned. had_ keeps an empty
    // variable apart from one that was not set.
    if (had_) old_ = v;
  }
  ~EditorVariable() {
    if (had_) setenv("KORVID_EDITOR", old_.c_str(), 1);
    else unsetenv("KORVID_EDITOR");
  }
  void set(const char* v) {
    // nullptr removes the variable and "" sets it empty. The table below tests both.
    if (v != nullptr) setenv("KORVID_EDITOR", v, 1);
    else unsetenv("KORVID_EDITOR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(XuProgramArgv, NamesAndCommandFiles) {
  EditorVariable editor;
  // Where the editor is expected when the variable names none: in the program's own directory.
  const std::string beside = std::string(XuProgramDirectory()) + "korvid-edit";
  struct Case {
    const char* editorVariable;
    const char* executable;
    // The table checks argument lists and starts nothing. E.EXE in either case becomes the editor,
    // and an empty variable counts as none, but EDIT.EXE is left alone. Command processors become
    // /bin/sh and lose their /C. Names ending in .cmd or .bat get /bin/sh put before them,
    // whatever their case, while .cmdx does not. Parameters pass unchanged, each still one word.
    Args parameters, argv;
  } cases[] = {
      {nullptr, "E.EXE", {"/tmp/a b.txt"}, {beside, "/tmp/a b.txt"}},
      {nullptr, "e.exe", {"f"}, {beside, "f"}},
      {"", "E.EXE", {"f"}, {beside, "f"}},
      {"mousepad", "E.EXE", {"f"}, {"mousepad", "f"}},
      {"mousepad", "EDIT.EXE", {"f"}, {"EDIT.EXE", "f"}},
      {nullptr, "CMD.EXE", {"/C", "run.cmd", "x y"}, {"/bin/sh", "run.cmd", "x y"}},
      {nullptr, "command.com", {"/c", "run.bat"}, {"/bin/sh", "run.bat"}},
      {nullptr, "CMD.EXE", {"script"}, {"/bin/sh", "script"}},
      {nullptr, "/opt/tools/fetch.Cmd", {"a;b"}, {"/bin/sh", "/opt/tools/fetch.Cmd", "a;b"}},
      {nullptr, "mirror.BAT", {}, {"/bin/sh", "mirror.BAT"}},
      {nullptr, "/usr/bin/wget", {"$(id)", "-O x"}, {"/usr/bin/wget", "$(id)", "-O x"}},
      {nullptr, "tool.cmdx", {}, {"tool.cmdx"}},
  };
  for (const Case& c : cases) {
    editor.set(c.editorVariable);
    EXPECT_EQ(XuProgramArgv(c.executable, c.parameters), c.argv) << c.executable;
  }
}

class XuStartProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layer must be up before a class can be registered or a window created.
    xutest::setUpLayer();
    pm::registerClass("XuSystemNotify", notifyProc, 0, 0);
    // An object window is not shown. It is there to receive the end notices.
    notify = pm::createWindow(pm::HWND_OBJECT, "XuSystemNotify", "", 0, 0, 0, 0, 0, 0,
                              pm::HWND_TOP, 0);
    char pattern[] = "/tmp/korvid-xusystem-XXXXXX";
    dir = mkdtemp(pattern);
    endCodes.clear();
  }
  void TearDown() override {
    pm::destroyWindow(notify);
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text, mode_t mode) {
    // The temporary stream closes the file at the end of this statement. An unfinished or still
    // open file could not be run reliably afterwards.
    std::ofstream(dir + "/" + name) << text;
    // Sets the mode exactly, whatever the process's umask left of it.
    chmod((dir + "/" + name).c_str(), mode);
  }
  // The zero-separated arguments a script wrote.
  Args arguments(const std::string& name) {
    std::ifstream in(dir + "/" + name);
    std::string out((std::istreambuf_iterator<char>(in)), {});
    Args args;
    // Each zero closes one argument, so empty arguments are kept and a tail without a zero is
    // dropped. Blanks and line feeds inside an argument do not split it.
    for (size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos;
         start = end + 1)
      args.push_back(out.substr(start, end - start));
    return args;
  }
  bool waitForEnd() {
    // The notice comes as a message, so the wait has to pump. A program that does not end makes
    // this false instead of hanging the test.
    return xutest::pumpUntil([] { return !endCodes.empty(); }, 5000);
  }
  pm::HWND notify = 0;
  std::string dir;
};

// What a launcher fills into one word of a template must stay that one word.
TEST_F(XuStartProgramTest, CommandFileRunsThroughTheShellWithWholeArguments) {
  // The script writes its arguments with a zero after each and ends with 3, a code that success
  // would not give. Without execute permission it can run only through the shell.
  write("fetch.CMD", "printf '%s\\0' \"$@\" > args.out\nexit 3\n", 0644);  // not executable
  // Blanks, quotes, separators, substitutions and a line feed: each would be split or carried out
  // if the words passed through a shell's parsing.
  const Args filled{"http://example.com/a b?q=\"x\"&y='z'", "; rm -rf ~", "$(touch pwned)",
                    "first\nsecond", "`id`"};
  ASSERT_EQ(XuStartProgram(notify, "Korvid - Tool", (dir + "/fetch.CMD").c_str(), filled,
                           dir.c_str()),
            1);
  // Wait for the end first, because the output is complete only then.
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(endCodes[0], 3);
  EXPECT_EQ(arguments("args.out"), filled);
  // The child works in dir, so a substitution that was carried out would have left its file here.
  EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
}

// A relative or bare command file is the one in the caller's directory, whatever the
// child's working directory.
TEST_F(XuStartProgramTest, RelativeProgramIsFoundFromTheCallersDirectory) {
  std::filesystem::create_directory(dir + "/tools");
  std::filesystem::create_directory(dir + "/work");
  write("tools/where.bat", "pwd > where.out\n", 0644);
  write("here.cmd", "pwd > where.out\n", 0644);
  const std::filesystem::path before = std::filesystem::current_path();
  // Neither file can be reached from work, so looking the name up after the child's change of
  // directory would fail.
  for (const char* program : {"tools/where.bat", "here.cmd"}) {
    endCodes.clear();
    // Without this, the second program could pass on what the first one wrote.
    std::filesystem::remove(dir + "/work/where.out");
    std::filesystem::current_path(dir);
    int32_t started = XuStartProgram(notify, "", program, Args{}, (dir + "/work").c_str());
    // Restored before the checks, so that a failure cannot leave the process in a folder about to
    // be removed.
    std::filesystem::current_path(before);
    ASSERT_EQ(started, 1) << program;
    ASSERT_TRUE(waitForEnd()) << program;
    EXPECT_EQ(endCodes[0], 0) << program;
    std::ifstream in(dir + "/work/where.out");
    std::string where;
    std::getline(in, where);
    // pwd may print the resolved path, so the expected one is resolved as well.
    EXPECT_EQ(std::filesystem::path(where), std::filesystem::canonical(dir + "/work")) << program;
  }
}

// A command processor's one parameter string is a command line: "/C", the command file and
// its words, quoted as in a template; the file is the one the caller finds.
TEST_F(XuStartProgramTest, CommandProcessorRunsTheFileItsParameterStringNames) {
  std::filesystem::create_directory(dir + "/work");
  // The output goes beside the script itself, not into the working directory. Finding it in dir
  // proves that the caller's run.cmd was the file started.
  write("run.cmd", "printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/args.out\"\n", 0644);
  // Quotes group words and are removed, and $(id) stays as it is. The file may be bare or have a
  // full path, and /C may be in either case or left out.
  struct Case { const char* processor; std::string parameters; Args args; } cases[] = {
      {"CMD.EXE", "/C run.cmd first 'two words' \"$(id)\"", {"first", "two words", "$(id)"}},
      {"command.com", "/c " + dir + "/run.cmd x", {"x"}},
      {"CMD.EXE", "run.cmd z", {"z"}}};
  const std::filesystem::path before = std::filesystem::current_path();
  for (const Case& c : cases) {
    endCodes.clear();
    std::filesystem::remove(dir + "/args.out");
    std::filesystem::current_path(dir);
    // The parameters go in as one string here, not as a list of words, so they have to be taken
    // apart.
    int32_t started = XuStartProgram(notify, "", c.processor, c.parameters.c_str(), (dir + "/work").c_str());
    std::filesystem::current_path(before);
    ASSERT_EQ(started, 1) << c.parameters;
    ASSERT_TRUE(waitForEnd()) << c.parameters;
    EXPECT_EQ(endCodes[0], 0) << c.parameters;
    EXPECT_EQ(arguments("args.out"), c.args) << c.parameters;
  }
}

TEST_F(XuStartProgramTest, EditorIsStartedWithTheOneFile) {
  EditorVariable editor;
  write("editor", "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$(dirname \"$1\")/editor.out\"\n", 0755);
  editor.set((dir + "/editor").c_str());
  // The blank matters: for the editor the whole string is one file name, where a command processor
  // would split it into words.
  const std::string file = dir + "/sig file.txt";
  ASSERT_EQ(XuStartProgram(notify, "Korvid - Edit signature file", "E.EXE", file.c_str(),
                           nullptr),
            1);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(endCodes[0], 0);
  EXPECT_EQ(arguments("editor.out"), Args{file});
}

TEST_F(XuStartProgramTest, ProgramThatCannotStartGivesZero) {
  // The result must already be 0 when the program cannot be run, and not 1 with a later exit code.
  // That includes an empty name and a missing working directory.
  EXPECT_EQ(XuStartProgram(notify, "", "/nonexistent/viewer", "x", nullptr), 0);
  EXPECT_EQ(XuStartProgram(notify, "", "", "x", nullptr), 0);
  EXPECT_EQ(XuStartProgram(notify, "", "true", Args{}, "/nonexistent/dir"), 0);
  // A command file that is not there, or none at all, starts nothing.
  EXPECT_EQ(XuStartProgram(notify, "", "CMD.EXE", "/C missing.cmd x", dir.c_str()), 0);
  EXPECT_EQ(XuStartProgram(notify, "", "CMD.EXE", ("/C " + dir + "/missing.cmd").c_str(), nullptr), 0);
  EXPECT_EQ(XuStartProgram(notify, "", "CMD.EXE", "/C", nullptr), 0);
  EXPECT_EQ(XuStartProgram(notify, "", "COMMAND.COM", "", nullptr), 0);
  EXPECT_EQ(XuStartProgram(notify, "", "CMD.EXE", "/C 'unbalanced", nullptr), 0);
  EXPECT_EQ(XuStartProgram(notify, "", (dir + "/missing.bat").c_str(), Args{"x"}, nullptr), 0);
  // A directory is no program, and neither is the file after it, which has no execute permission
  // and no command file's extension.
  EXPECT_EQ(XuStartProgram(notify, "", dir.c_str(), Args{}, nullptr), 0);
  write("plain", "no program\n", 0644);
  EXPECT_EQ(XuStartProgram(notify, "", (dir + "/plain").c_str(), Args{}, nullptr), 0);
  // Gives a wrongly sent notice time to arrive before the list is checked.
  xutest::pumpFor(30);
  EXPECT_TRUE(endCodes.empty());
}

// The output of a command line, its last line end cut.
std::string capture(const std::string& command) {
  std::string out;
  // If the pipe cannot be opened the result is empty, the same as for a command without output.
  if (FILE* p = popen(command.c_str(), "r")) {
    char chunk[512];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Polls command under the layer's loop until its output satisfies done.
std::string waitForOutput(const std::string& command,
                          const std::function<bool(const std::string&)>& done) {
  std::string out;
  // The command is run anew at each poll. When time runs out the last output is returned as it is,
  // so callers still have to check it.
  xutest::pumpUntil([&] {
    out = capture(command);
    return done(out);
  }, 10000);
  return out;
}

// The real editor under the display: a file of several megabytes with CRLF line ends,
// its name in the title, a question before a changed text is lost, and Save answering it.
TEST_F(XuStartProgramTest, EditorShowsTheFileAndAsksBeforeLosingChanges) {
  // This test wants the built editor, one directory above the test program, so the variable names
  // it outright.
  const std::string program = std::string(XuProgramDirectory()) + "../korvid-edit";
  ASSERT_TRUE(std::filesystem::exists(program)) << "build the korvid-edit target first";
  EditorVariable editor;
  editor.set(program.c_str());
  std::string text;
  // Numbered lines up to 3 MB. A lost or repeated piece or a changed line end would show in the
  // comparison at the end.
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
    text += "Line " + std::to_string(i) + " of a long readme file\r\n";
  // A mode unlike the usual default, so that the last check can tell whether saving kept it.
  write("notes 1.txt", text, 0640);
  const std::string file = dir + "/notes 1.txt";
  ASSERT_EQ(XuStartProgram(notify, "Readme: Korvid", "E.EXE", file.c_str(), nullptr), 1);

  auto found = [](const std::string& out) { return !out.empty(); };
  std::string window =
      waitForOutput("xdotool search --onlyvisible --name 'notes 1\\.txt - Korvid Editor'", found);
  ASSERT_FALSE(window.empty());
  // The search prints one window id to a line, and the first is taken.
  window = window.substr(0, window.find('\n'));
  EXPECT_EQ(capture("xdotool getwindowname " + window),
            "notes 1.txt - Korvid Editor (" + dir + ")");
  const std::string pid = capture("xdotool getwindowpid " + window);
  ASSERT_FALSE(pid.empty());
  // An editor that a failed check leaves open is ended with the test.
  struct EndEditor {
    pid_t pid;
    ~EndEditor() {
      // No exit code yet means that the editor is still running. This object is destroyed before
      // the fixture removes the folder.
      if (endCodes.empty()) kill(pid, SIGKILL);
    }
  } endEditor{pid_t(std::stoi(pid))};

  // --sync waits until the window has the focus, which may not happen, so timeout limits it. The
  // six typed characters go in at the start of the text.
  capture("timeout 10 xdotool windowfocus --sync " + window + " type --delay 20 'added '");
  // The star at the front of the title marks a changed text. Waiting for it makes sure that the
  // typing has arrived before the editor is told to quit.
  EXPECT_EQ(waitForOutput("xdotool getwindowname " + window,
                          [](const std::string& out) { return out.starts_with("*"); }),
            "*notes 1.txt - Korvid Editor (" + dir + ")");
  capture("timeout 10 xdotool windowfocus --sync " + window + " key ctrl+q");
  std::string windows = waitForOutput("xdotool search --onlyvisible --pid " + pid,
                                      [](const std::string& out) {
                                        // Trailing line ends are cut from the output, so one that
                                        // remains means two windows: the editor and its question.
                                        return out.find('\n') != std::string::npos;
                                      });
  ASSERT_NE(windows.find('\n'), std::string::npos) << "no question before closing";
  // The editor must still be running while its question is open.
  EXPECT_TRUE(endCodes.empty());
  // Picks the id that is not the main window's, since the order is not fixed. With 11 as the main
  // window, both "11\n22" and "22\n11" give 22.
  std::string question = windows.find(window) == 0 ? windows.substr(window.size() + 1)
                                                   : windows.substr(0, windows.find('\n'));
  // Return takes the question's default button. The checks on the file show that this saves.
  capture("timeout 10 xdotool windowfocus --sync " + question + " key Return");
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(endCodes[0], 0);

  std::ifstream in(file, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), {});
  // Six more bytes are exactly the typed text, so the CRLF line ends were neither changed nor
  // doubled.
  EXPECT_EQ(saved.size(), text.size() + 6);
  // Compared as a truth value, so that a failure prints 80 characters and not several megabytes.
  EXPECT_TRUE(saved == "added " + text) << saved.substr(0, 80);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
}

// A file whose name looks like one of GTK's options is still the file the editor opens.
TEST_F(XuStartProgramTest, EditorTakesAnOptionLikeNameAsItsFile) {
  const std::string program = std::string(XuProgramDirectory()) + "../korvid-edit";
  EditorVariable editor;
  editor.set(program.c_str());
  write("--name=other", "text\n", 0640);
  // The name is passed bare, with the folder as the working directory. A leading path would hide
  // the dashes that make it look like an option.
  ASSERT_EQ(XuStartProgram(notify, "Readme", "E.EXE", "--name=other", dir.c_str()), 1);
  std::string window = waitForOutput("xdotool search --onlyvisible --name 'Korvid Editor'",
                                     [](const std::string& out) { return !out.empty(); });
  ASSERT_FALSE(window.empty());
  window = window.substr(0, window.find('\n'));
  EXPECT_EQ(capture("xdotool getwindowname " + window),
            "--name=other - Korvid Editor (" + dir + ")");
  // Nothing was changed, so the editor is simply ended by a signal. The wait after it keeps the
  // folder in place until the process is gone, and the exit code does not matter.
  kill(pid_t(std::stoi(capture("xdotool getwindowpid " + window))), SIGTERM);
  ASSERT_TRUE(waitForEnd());
}

class XuShare : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep the blocks of parallel runs and of other tests
    // apart.
    name = "XuShareTest" + std::to_string(getpid()) + "." +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    // A shared memory object outlives the process that made it. The name must be built just as the
    // routines build it, with the effective user id at the end, or the block would stay behind.
    shm_unlink(("/" + name + "." + std::to_string(geteuid())).c_str());
  }
  std::string name;
};

TEST_F(XuShare, CreateGetPut) {
  char buffer[5000];
  // Until the block is created, both reading and writing give 0. Later they give the window stored
  // by its creator.
  EXPECT_EQ(XuShareGet(name.c_str(), buffer, sizeof buffer), 0u);
  EXPECT_EQ(XuSharePut(name.c_str(), 2, "x"), 0u);
  EXPECT_EQ(XuShareCreate(name.c_str(), 4711), 0u);
  // A second create changes nothing and returns the first creator's window, as the calls after it
  // confirm with 4711.
  EXPECT_EQ(XuShareCreate(name.c_str(), 815), 4711u);

  const std::string url(5000, 'h');
  // The count includes the closing zero. Text that is too long is cut and not refused: the block
  // gives back 4063 characters.
  EXPECT_EQ(XuSharePut(name.c_str(), int32_t(url.size() + 1), url.c_str()), 4711u);
  // Filled with x, so that the text can end properly only if the routine writes the zero itself.
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(XuShareGet(name.c_str(), buffer, sizeof buffer), 4711u);
  EXPECT_EQ(strlen(buffer), 4063u);
  EXPECT_EQ(std::string(buffer), url.substr(0, 4063));

  // The zero alone replaces the long text, and nothing of that may show through.
  EXPECT_EQ(XuSharePut(name.c_str(), 1, ""), 4711u);
  EXPECT_EQ(XuShareGet(name.c_str(), buffer, sizeof buffer), 4711u);
  EXPECT_STREQ(buffer, "");

  EXPECT_EQ(XuSharePut(name.c_str(), 24, "http://localhost/page.htm"), 4711u);
  // A buffer of 8 gets seven characters and a zero, and the cut is not reported as a failure.
  char small[8];
  EXPECT_EQ(XuShareGet(name.c_str(), small, sizeof small), 4711u);
  EXPECT_STREQ(small, "http://");

  // Data without its zero ends in the buffer all the same: behind the data when there is
  // room, in the last byte when the data fills the buffer; a block with no text gives "".
  EXPECT_EQ(XuSharePut(name.c_str(), 4, "abcd"), 4711u);
  char exact[4], room[8];
  memset(room, 'x', sizeof room);
  EXPECT_EQ(XuShareGet(name.c_str(), exact, sizeof exact), 4711u);
  // Compares all four bytes: the zero takes the place of the d, as the data alone would fill the
  // buffer.
  EXPECT_EQ(std::string(exact, 4), std::string("abc\0", 4));
  EXPECT_EQ(XuShareGet(name.c_str(), room, sizeof room), 4711u);
  EXPECT_STREQ(room, "abcd");
  EXPECT_EQ(XuSharePut(name.c_str(), 0, ""), 4711u);
  memset(room, 'x', sizeof room);
  EXPECT_EQ(XuShareGet(name.c_str(), room, sizeof room), 4711u);
  EXPECT_STREQ(room, "");
}

TEST_F(XuShare, SendReachesTheCreatorsWindow) {
  xutest::setUpLayer();
  pm::registerClass("XuShareTarget", [](pm::HWND h, uint32_t m, pm::MPARAM a, pm::MPARAM b) {
    // 7 is an answer the default procedure would hardly give, so it shows that the message reached
    // this window.
    return m == 4100 ? pm::MRESULT(7) : pm::defWindowProc(h, m, a, b);
  }, 0, 0);
  pm::HWND target = pm::createWindow(pm::HWND_OBJECT, "XuShareTarget", "", 0, 0, 0, 0, 0, 0,
                                     pm::HWND_TOP, 0);
  pm::MRESULT result = 0;
  // Without a block there is no window to send to, and the result is 0.
  EXPECT_EQ(XuShareSend(name.c_str(), 4100, 0, 0, &result), 0);
  EXPECT_EQ(XuShareCreate(name.c_str(), target), 0u);
  EXPECT_EQ(XuShareSend(name.c_str(), 4100, 0, 0, &result), 1);
  EXPECT_EQ(result, 7);
  pm::destroyWindow(target);
  // The block still names the destroyed window. Sending has to notice that and give 0.
  EXPECT_EQ(XuShareSend(name.c_str(), 4100, 0, 0, &result), 0);
}

}  // namespace
