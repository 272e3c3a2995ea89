// Starting other programs with posix_spawn and reaping them through GLib's child watch,
// which tells the notify window how each one ended.
#include "platform/process.h"

#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/queue.h"

extern char** environ;

namespace pm {

namespace {

// GLib hands the watch its data as a pointer; the handle travels inside it.
gpointer handleData(HWND hwnd) { return GUINT_TO_POINTER(hwnd); }

void childEndedCb(GPid pid, gint status, gpointer data) {
  HWND notify = GPOINTER_TO_UINT(data);
  int code = WIFEXITED(status) ? WEXITSTATUS(status)
                               : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : status;
  if (notify != 0) postMsg(notify, WM_APPTERMINATENOTIFY, pid, code);
}

// The child starts with no blocked signals and every signal at its default, whatever the
// browser itself ignores or blocks.
bool prepareAttributes(posix_spawnattr_t* attr) {
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  return posix_spawnattr_init(attr) == 0 && posix_spawnattr_setsigmask(attr, &none) == 0 &&
         posix_spawnattr_setsigdefault(attr, &all) == 0 &&
         posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

}  // namespace

int32_t startProcess(const char* program, const std::vector<std::string>& argv,
                     const char* workDir, HWND notify) {
  if (program == nullptr || *program == '\0') return 0;
  std::vector<char*> args;
  if (argv.empty()) args.push_back(const_cast<char*>(program));
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  // The child gets standard input, output and error and none of the browser's own files,
  // sockets or display connection.
  bool ready = prepareAttributes(&attr) &&
               posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  if (ready && workDir != nullptr && *workDir != '\0')
    ready = posix_spawn_file_actions_addchdir_np(&actions, workDir) == 0;
  pid_t pid = 0;
  // glibc reports a failed chdir or exec as the call's result and has then already reaped
  // the child, so a program that cannot be started leaves no zombie.
  int rc = ready ? posix_spawnp(&pid, program, &actions, &attr, args.data(), environ) : -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0 || pid <= 0) return 0;

  GSource* watch = g_child_watch_source_new(pid);
  g_source_set_callback(watch, G_SOURCE_FUNC(childEndedCb), handleData(notify), nullptr);
  g_source_attach(watch, g_main_context_default());
  g_source_unref(watch);
  return pid;
}

bool splitCommandLine(const char* text, std::vector<std::string>* words) {
  words->clear();
  if (text == nullptr) return true;
  gint count = 0;
  gchar** argv = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(text, &count, &argv, &error)) {
    // Text of blanks alone is no error here: it holds no words.
    bool blank = g_error_matches(error, G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING);
    g_error_free(error);
    return blank;
  }
  for (gint i = 0; i < count; ++i) words->emplace_back(argv[i]);
  g_strfreev(argv);
  return true;
}

}  // namespace pm
