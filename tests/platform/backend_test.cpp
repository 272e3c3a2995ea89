// Which display the layer runs on when a Wayland compositor and an X server are both there:
// a headless weston is started for the test and the test program runs itself again with
// the displays under test, reporting the GDK display it got.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kReportVariable = "KORVID_REPORT_DISPLAY";

// Runs only as the second process: prints the type of the display the layer opened.
TEST(BackendReport, PrintsTheDisplayType) {
  if (!getenv(kReportVariable)) GTEST_SKIP() << "runs only as the second process of Backend";
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_NE(display, nullptr);
  printf("display=%s\n", G_OBJECT_TYPE_NAME(display));
}

class Backend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/korvid-wayland-XXXXXX";
    runtimeDir = mkdtemp(pattern);
    std::string log = "--log=" + runtimeDir + "/weston.log";
    std::string args[] = {"weston", "--backend=headless-backend.so", "--shell=kiosk-shell.so",
                          "--no-config", "--idle-time=0", "--socket=wayland-test", log};
    gchar* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                     args[4].data(), args[5].data(), args[6].data(), nullptr};
    gchar** env = g_environ_setenv(g_get_environ(), "XDG_RUNTIME_DIR", runtimeDir.c_str(), TRUE);
    env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
    GPid pid = 0;
    auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                             G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    bool started = g_spawn_async(nullptr, argv, env, flags, nullptr, nullptr, &pid, nullptr);
    g_strfreev(env);
    if (!started) return;
    weston = pid;
    // The socket appears once the compositor takes clients.
    std::string socket = runtimeDir + "/wayland-test";
    for (int i = 0; i < 400 && !std::filesystem::exists(socket); ++i) g_usleep(50000);
    if (!std::filesystem::exists(socket)) stopWeston();
  }
  static void TearDownTestSuite() {
    stopWeston();
    if (!runtimeDir.empty()) std::filesystem::remove_all(runtimeDir);
  }
  static void stopWeston() {
    if (weston <= 0) return;
    kill(weston, SIGTERM);
    waitpid(weston, nullptr, 0);
    weston = 0;
  }
  void SetUp() override {
    ASSERT_GT(weston, 0) << "a headless weston did not start (scripts/install-deps.sh installs it)";
  }

  // The display type the layer gets in a new process with this environment.
  static std::string displayWith(bool withX) {
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return "no program";
    // A display that never answers ends the run instead of holding the suite.
    gchar* argv[] = {const_cast<gchar*>("timeout"), const_cast<gchar*>("60"), exe,
                     const_cast<gchar*>("--gtest_filter=BackendReport.*"), nullptr};
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, kReportVariable, "1", TRUE);
    env = g_environ_setenv(env, "XDG_RUNTIME_DIR", runtimeDir.c_str(), TRUE);
    env = g_environ_setenv(env, "WAYLAND_DISPLAY", "wayland-test", TRUE);
    env = g_environ_unsetenv(env, "GDK_BACKEND");
    if (!withX) env = g_environ_unsetenv(env, "DISPLAY");
    gchar* out = nullptr;
    gint status = -1;
    auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL);
    bool ran = g_spawn_sync(nullptr, argv, env, flags, nullptr, nullptr, &out, nullptr, &status,
                            nullptr);
    g_strfreev(env);
    std::string text = out ? out : "";
    g_free(out);
    if (!ran || !g_spawn_check_wait_status(status, nullptr)) return "failed: " + text;
    size_t at = text.find("display=");
    if (at == std::string::npos) return "no report";
    return text.substr(at + 8, text.find('\n', at) - at - 8);
  }

  static inline std::string runtimeDir;
  static inline GPid weston = 0;
};

// Frames are placed and the pointer read in desktop coordinates, which only X gives: with
// both displays set the layer runs through the X server.
TEST_F(Backend, TakesTheXServerWhenAWaylandDisplayIsThereToo) {
  EXPECT_EQ(displayWith(true), "GdkX11Display");
}

// Without an X server the layer still starts, on Wayland.
TEST_F(Backend, FallsBackToWaylandWithoutAnXServer) {
  EXPECT_EQ(displayWith(false), "GdkWaylandDisplay");
}

}  // namespace
