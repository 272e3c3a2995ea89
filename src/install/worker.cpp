// InstallRun: the target directory, the copies with their percentages and the objects.
// The worker never touches a window itself; it sends the progress dialog what to show.
#include "install/worker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "install/copy.h"
#include "install/installer.h"
#include "platform/objects.h"
#include "platform/queue.h"

namespace {

template <typename... Args>
std::string format(const char* fmt, Args... args) {
  int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

// The script's backslashes separate folders.
std::string withSlashes(const char* name) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Takes off a single separator, so "/opt/x/" becomes "/opt/x", while the root "/" is kept by the
// length test. The paths built later add their own separator.
void dropTrailingSeparator(char* directory) {
  size_t n = strlen(directory);
  if (n > 1 && (directory[n - 1] == '\\' || directory[n - 1] == '/')) directory[n - 1] = 0;
}

// The pointers travel as message parameters and are valid only because sendMsg returns after the
// dialog has handled them. With a posted message the text could be gone before it was read.
void showStep(pm::HWND dlg, const char* phase, const std::string& item) {
  pm::sendMsg(dlg, IPM_SHOWSTEP, reinterpret_cast<pm::MPARAM>(phase),
              reinterpret_cast<pm::MPARAM>(item.c_str()));
}

void showPercent(pm::HWND dlg, int64_t percent) { pm::sendMsg(dlg, IPM_SHOWPERCENT, pm::MPARAM(percent)); }

void fatal(pm::HWND dlg, const std::string& text) {
  pm::sendMsg(dlg, IPM_FATAL, reinterpret_cast<pm::MPARAM>(text.c_str()));
}

bool isDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty target is deleted and made again; one that holds files is used as it is.
bool createTarget(pm::HWND dlg, const char* target) {
  showStep(dlg, "Now creating directories", target);
  // rmdir removes only an empty directory, so existing files are not lost here.
  int removed = rmdir(target) == 0 ? 0 : errno;
  // With these errors the run goes on even if mkdir fails; a target that is not usable then shows
  // up as a copy error.
  bool holdsFiles = removed == ENOTEMPTY || removed == EEXIST || removed == EBUSY ||
                    removed == EACCES || removed == EPERM;
  // Only the last level is made. For "/a/b" with "/a" missing, both calls give ENOENT, no
  // directory is found, and the run ends with the message.
  int created = mkdir(target, 0755) == 0 ? 0 : errno;
  if (created == 0 || holdsFiles || isDirectory(target)) return true;
  fatal(dlg, format("Error = %d occured while creating directories\nCould not create %s",
                    created, target));
  return false;
}

// False means stopped or failed, and only a failure has sent a message; the caller ends the run
// either way.
bool copyFiles(pm::HWND dlg, const InstallScript& s) {
  showStep(dlg, "Now copying files", "");
  int64_t done = 0;   // the weight copied; 64 bits, as the total times 100 passes 32
  for (int32_t i = 0; i < s.fileCount; ++i) {
    const InstallFileEntry& f = s.files[i];
    std::string from = std::string(s.sourceDirectory) + "/" + withSlashes(f.name);
    std::string to = std::string(s.targetDirectory) + "/" + withSlashes(f.name);
    // The share is taken before the file is copied: with weights 1 and 3 the second file starts at
    // 25. The script reader refuses files whose weights add up to 0, and without files the loop is
    // not entered, so the divisor is not zero.
    showPercent(dlg, done * 100 / s.totalWeight);
    showStep(dlg, nullptr, to);
    // InstallProceed goes along as the callback through which a long copy can pause or stop.
    // COPY_STOPPED is told apart from errors below, because a stop needs no message.
    int result = InstallCopy(from.c_str(), s.targetDirectory, f.name, InstallProceed);
    if (result == COPY_STOPPED) return false;
    if (result != 0) {
      fatal(dlg, format("Error = %d occured while copying.\n(%s to %s).", result, from.c_str(),
                        to.c_str()));
      return false;
    }
    done += f.weight;
    // Checked after the last file too, so a stop during it does not pass for a complete copy.
    if (!InstallProceed()) return false;
  }
  showPercent(dlg, 100);
  return true;
}

// False is returned only for a stop. If the user declines to go on after a failed object, the loop
// is left but the installation still counts as finished.
bool createObjects(pm::HWND dlg, const InstallScript& s) {
  showStep(dlg, "Now creating WPS objects", "");
  for (int32_t i = 0; i < s.objectCount; ++i) {
    if (!InstallProceed()) return false;
    const WpsObjectEntry& o = s.objects[i];
    std::string setup = InstallSetupString(o.setup, s.targetDirectory);
    // Counted from the objects before this one: four of them show 0, 25, 50 and 75.
    showPercent(dlg, int64_t(i) * 100 / s.objectCount);
    showStep(dlg, nullptr, o.title);
    // The question is asked only when creation fails, as && skips it otherwise.
    if (!pm::createObject(o.objectClass, o.title, setup.c_str(), o.location, pm::CO_REPLACEIFEXISTS) &&
        !pm::sendMsg(dlg, IPM_ASKOBJECTS))
      break;
  }
  return true;
}

void runSteps(pm::HWND dlg) {
  InstallScript& s = install.script;
  if (!InstallProceed()) return;
  // Both directories are trimmed in place before their first use, so the copies and the setup
  // strings see the same form.
  dropTrailingSeparator(s.sourceDirectory);
  dropTrailingSeparator(s.targetDirectory);
  if (!createTarget(dlg, s.targetDirectory) || !InstallProceed()) return;
  if (!copyFiles(dlg, s)) return;
  if (install.createObjects && !createObjects(dlg, s)) return;
  // Sent only if no stop came in meanwhile; the other ways out leave it to IPM_ENDED to report the
  // end.
  if (InstallProceed()) pm::sendMsg(dlg, IPM_FINISHED);
}

}  // namespace

std::string InstallSetupString(const char* setup, const char* targetDirectory) {
  std::string out;
  for (const char* p = setup; *p; ++p) {
    if (*p != '&') {
      out += *p;
      continue;
    }
    // With the target "/opt/k", "EXENAME=&\k.exe" becomes "EXENAME=/opt/k\k.exe".
    out += targetDirectory;
    out += '\\';
    // An "&" at the very end has nothing to take along; without this test the loop would step past
    // the terminating zero.
    if (p[1]) ++p;   // the character after "&" goes with it
  }
  return out;
}

bool InstallProceed() {
  std::unique_lock lock(install.pauseMutex);
  // The condition is tested again after each wake-up, so a stray one does not let the worker
  // through. Code that clears paused must do so under this mutex and then notify pauseChanged.
  install.pauseChanged.wait(lock, [] { return !install.paused; });
  // Read after the wait, so that an answer given during the pause takes effect at once.
  return install.running.load() != 0;
}

void InstallRun(void*) {
  // The thread needs a message queue of its own before it can send to a window.
  pm::createMsgQueue();
  pm::HWND dlg = install.progressDialog;
  runSteps(dlg);
  // Posted on every way out of runSteps. Unlike a sent message it does not wait for the dialog's
  // thread, which may itself be waiting for this thread to end.
  pm::postMsg(dlg, IPM_ENDED);
  pm::destroyMsgQueue();
}
