// The message boxes of the library on the window layer's message box.
#include "controls/xumsgbox.h"

#include <cstdio>

#include "platform/error.h"
#include "platform/msgbox.h"

namespace {

using namespace pm;

// Builds the library's message boxes from small tables and reduces their answers to integers.
// XuMessageBox looks up its kind in kKinds, while XuErrorReport formats the last error through
// XuErrorReportText and shares desktopBox with XuDebugBox.
struct BoxKind {
  uint32_t style;
  bool question;   // answered with Yes (1) or No (0)
};
// Indexed by the kind argument of XuMessageBox, so the order of the rows is part of the interface.
const BoxKind kKinds[] = {
    {MB_OK | MB_INFORMATION, false},
    {MB_YESNO | MB_QUERY | MB_DEFBUTTON1, true},
    {MB_YESNO | MB_QUERY | MB_DEFBUTTON2, true},
};

struct SeverityName {
  uint16_t severity;
  const char* name;
};
const SeverityName kSeverities[] = {
    {SEVERITY_NOERROR, "SEVERITY_NOERROR"}, {SEVERITY_WARNING, "SEVERITY_WARNING"},
    {SEVERITY_ERROR, "SEVERITY_ERROR"},     {SEVERITY_SEVERE, "SEVERITY_SEVERE"},
    {SEVERITY_UNRECOVERABLE, "SEVERITY_UNRECOVERABLE"},
};

// An unlisted severity gives an empty string rather than null, because the result goes straight
// into a %s.
const char* severityName(uint16_t severity) {
  for (const SeverityName& s : kSeverities)
    if (s.severity == severity) return s.name;
  return "";
}

constexpr char kReportFormat[] = "%s\nYour retcode => %d\nSeverity = %s \nErrorcode = %x";

uint32_t desktopBox(const char* text, const char* title) {
  return messageBox(HWND_DESKTOP, HWND_DESKTOP, text, title, 0,
                    MB_OK | MB_APPLMODAL | MB_MOVEABLE);
}

}  // namespace

int32_t XuMessageBox(HWND owner, int32_t kind, const char* title, const char* text) {
  // Checked before the table is indexed; negative kinds are caught too.
  if (kind < 0 || kind >= static_cast<int32_t>(std::size(kKinds))) return 1;
  const BoxKind& k = kKinds[kind];
  uint32_t answer = messageBox(HWND_DESKTOP, owner ? owner : HWND_DESKTOP, text, title, 0,
                               k.style | MB_APPLMODAL | MB_MOVEABLE);
  if (!k.question) return 1;
  return answer == MBID_YES ? 1 : 0;
}

std::string XuErrorReportText(uint32_t error, int32_t retcode, const char* text) {
  const char* name = severityName(errorSeverity(error));
  const char* body = text ? text : "";
  // The first pass writes nothing and returns the length without the terminating zero. The second
  // pass is given size() + 1 because it also writes that zero, onto the string's own terminator.
  // Both passes need the same arguments, or the length would not fit.
  int n = std::snprintf(nullptr, 0, kReportFormat, body, retcode, name, errorCode(error));
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, kReportFormat, body, retcode, name, errorCode(error));
  return out;
}

int32_t XuErrorReport(uint32_t /*anchor*/, int32_t retcode, const char* text) {
  // The last error is fetched before the box opens, so the report describes the state the caller
  // left.
  std::string report = XuErrorReportText(queryLastError(), retcode, text);
  return static_cast<int32_t>(desktopBox(report.c_str(), "*** EXT_DEBUG ***"));
}

int32_t XuDebugBox(const char* text) {
  return static_cast<int32_t>(desktopBox(text, "*** DEBUG ***"));
}
