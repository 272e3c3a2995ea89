// The page leaving the engine: saved into a file (the page shown from WebKit's copy,
// anything else downloaded) and printed on a named print queue.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/view.h"
#include "platform/files.h"

namespace engine {
namespace {

// Starts saves and print jobs that finish later, and reports their end to the owner window by
// message. A save either asks WebKit for the data of the page shown, which pageDataCb writes out,
// or is handed to saveByDownload. A print job runs as a WebKit operation whose signals collect the
// error and the end. The callbacks carry the window handle rather than the View and look it up
// again, because the view may be gone by then.
struct PageSave {
  HWND hwnd;
  std::string file;
};

// The error text goes first, so the owner has it before the message that ends the save.
void endSave(View* v, int32_t result, const std::string& error) {
  if (!error.empty()) notifyOwner(v, WXM_ERROR, keepMessage(v, error));
  notifyOwner(v, WXM_LOADDONE, result);
}

}  // namespace

// Gives the path to write to, and the permission bits of the file there, such as 0644, or -1 when
// stat finds none.
std::string fileToReplace(const std::string& name, int* existingMode) {
  std::string file = pm::fileBehind(name);
  struct stat st;
  *existingMode = stat(file.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  return file;
}

namespace {

// Writes through a synced temporary file beside the target, so a failure leaves no partial
// file; a replaced file keeps its permissions, and a link keeps leading to it.
bool writeFile(const std::string& name, const guchar* data, gsize length) {
  int mode = -1;
  // The finished temporary file is renamed over the target, so the link must be resolved first or
  // the rename would replace the link itself.
  const std::string file = fileToReplace(name, &mode);
  return g_file_set_contents_full(file.c_str(), reinterpret_cast<const char*>(data), static_cast<gssize>(length),
                                  GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE),
                                  mode >= 0 ? mode : 0666, nullptr);
}

void pageDataCb(GObject* source, GAsyncResult* res, gpointer data) {
  auto* save = static_cast<PageSave*>(data);
  gsize length = 0;
  guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), res, &length, nullptr);
  // Null bytes mean WebKit had no data to give; that counts as a failed save and leaves the target
  // untouched.
  bool ok = bytes && writeFile(save->file, bytes, length);
  g_free(bytes);
  if (View* v = viewOf(save->hwnd)) endSave(v, ok ? 0 : -1, ok ? "" : named("The file cannot be written.", save->file));
  delete save;
}

// Creating a file needs both write and search permission on the folder. Checking beforehand lets
// wxViewSaveURL refuse at once.
bool folderWritable(const std::string& file) {
  char* dir = g_path_get_dirname(file.c_str());
  bool ok = g_file_test(dir, G_FILE_TEST_IS_DIR) && access(dir, W_OK | X_OK) == 0;
  g_free(dir);
  return ok && !g_file_test(file.c_str(), G_FILE_TEST_IS_DIR);
}

// The job's record lives as long as its operation; only the first "finished" ends the job,
// since WebKit may send more than one.
struct PrintState {
  HWND hwnd;
  std::string error;
};

void printFailedCb(WebKitPrintOperation*, GError* error, gpointer data) {
  // Only kept here; printFinishedCb reports it, so the error and the end of the job go out in
  // order.
  static_cast<PrintState*>(data)->error = error->message;
}

void printFinishedCb(WebKitPrintOperation* op, gpointer data) {
  auto* st = static_cast<PrintState*>(data);
  g_signal_handlers_disconnect_by_data(op, st);
  if (View* v = viewOf(st->hwnd)) {
    if (!st->error.empty()) notifyOwner(v, WXM_ERROR, keepMessage(v, "The document cannot be printed: " + st->error + "."));
    // Sent with 0 after a failure too; only the WXM_ERROR before it tells the two apart.
    notifyOwner(v, WXM_PRINTDONE, 0);
  }
  // Drops the reference wxViewPrint left with the job. The record goes with the operation, so st
  // must not be used after this.
  g_object_unref(op);
}

}  // namespace
}  // namespace engine

using namespace engine;

extern "C" int32_t wxViewSaveURL(HWND view, const char* url, const char* file, int32_t, int32_t) {
  View* v = viewOf(view);
  if (!v || !url || !*url || !file || !*file || !webOf(v)) return -1;
  std::string target = file;
  if (!g_path_is_absolute(target.c_str())) {
    char* cwd = g_get_current_dir();
    target = std::string(cwd) + "/" + target;
    g_free(cwd);
  }
  if (!folderWritable(target)) return -1;
  std::string address = cutText(url, 255);
  const char* shown = webkit_web_view_get_uri(v->web);
  WebKitWebResource* main = webkit_web_view_get_main_resource(v->web);
  // While loading, WebKit's copy may be incomplete, so the address is downloaded instead.
  // Fragments do not count in the comparison.
  if (shown && main && !v->loading && normalizeUrl(shown) == normalizeUrl(address)) {
    // pageDataCb takes over the record and deletes it.
    webkit_web_resource_get_data(main, nullptr, pageDataCb, new PageSave{view, target});
    return 0;
  }
  return saveByDownload(v, address, target) ? 0 : -1;
}

extern "C" int32_t wxViewPrint(HWND view, const WXPrintJob* job, uint32_t size) {
  View* v = viewOf(view);
  // Tests v->web rather than calling webOf, since a web view made just now would have no page to
  // print.
  if (!v || !v->web || !job || size != sizeof(WXPrintJob)) return -1;
  std::string queue(job->queue, strnlen(job->queue, sizeof job->queue));
  if (queue.empty() || job->copies < 1) return -1;
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, queue.c_str());
  gtk_print_settings_set_n_copies(settings, job->copies);
  WebKitPrintOperation* op = webkit_print_operation_new(v->web);
  webkit_print_operation_set_print_settings(op, settings);
  g_object_unref(settings);
  auto* st = new PrintState{view, {}};
  // Ties the record to the operation's life, so the signal handlers can use it for as long as the
  // operation exists.
  g_object_set_data_full(G_OBJECT(op), "korvid-print", st, [](gpointer p) { delete static_cast<PrintState*>(p); });
  g_signal_connect(op, "failed", G_CALLBACK(printFailedCb), st);
  g_signal_connect(op, "finished", G_CALLBACK(printFinishedCb), st);
  // Prints without a dialog and returns before the job is done, so 0 below means only that it was
  // started.
  webkit_print_operation_print(op);
  return 0;
}
