// The question with three buttons (dialog 1600): the caller's title, text and button texts,
// answered by the button pressed.
#include "dialogs/askthreeway.h"

#include "controls/xuhelp.h"
#include "controls/xuwindow.h"
#include "dialogs/dialog.h"
#include "platform/ctl_button.h"
#include "platform/ctl_mle.h"
#include "platform/dialog.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "state/browserstate.h"
#include "webview/textfield.h"

namespace {

// The pale grey behind the text: red, green and blue 204.
constexpr int32_t kTextBackground = 0xCCCCCC;

struct Question {
  char title[64];
  char text[512];
  char buttons[3][32];
  int32_t defaultButton;
};

constexpr uint16_t kButtonIds[3] = {DID_ASK_BUTTON1, DID_ASK_BUTTON2, DID_ASK_BUTTON3};

pm::MRESULT initQuestion(pm::HWND dlg, const Question* q) {
  pm::setWindowText(dlg, q->title);
  pm::HWND text = pm::windowFromId(dlg, DID_ASK_TEXT);
  pm::setPresParam(text, pm::PP_BACKGROUNDCOLOR, kTextBackground);
  pm::setWindowText(text, q->text);
  for (int i = 0; i < 3; ++i) pm::setDlgItemText(dlg, kButtonIds[i], q->buttons[i]);
  XuCenterWindow(dlg);
  if (q->defaultButton < 1 || q->defaultButton > 3) return 0;
  pm::HWND button = pm::windowFromId(dlg, kButtonIds[q->defaultButton - 1]);
  pm::sendMsg(button, pm::BM_SETDEFAULT, 1, 0);
  pm::setFocus(button);
  return 1;   // the focus is set
}

// Only the three buttons end the question; Esc and the window's close choose the third.
pm::MRESULT questionCommand(pm::HWND dlg, uint16_t id) {
  for (int i = 0; i < 3; ++i)
    if (id == kButtonIds[i]) return pm::dismissDlg(dlg, uint32_t(i + 1)), 0;
  if (id == pm::DID_CANCEL) pm::dismissDlg(dlg, 3);
  return 0;
}

pm::MRESULT questionProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG: return initQuestion(dlg, reinterpret_cast<const Question*>(mp2));
    case pm::WM_COMMAND: return questionCommand(dlg, pm::short1FromMp(mp1));
    case pm::WM_HELP: XuHelpShowPanel(&browserState.help, HELP_ASKTHREEWAY); return 0;
    default: return pm::defDlgProc(dlg, msg, mp1, mp2);
  }
}

}  // namespace

int32_t AskThreeWay(pm::HWND owner, int32_t defaultButton, const char* title, const char* text,
                    const char* button1, const char* button2, const char* button3) {
  Question q{};
  CopyToField(q.title, title);
  CopyToField(q.text, text);
  const char* buttons[3] = {button1, button2, button3};
  for (int i = 0; i < 3; ++i) CopyToField(q.buttons[i], buttons[i]);
  q.defaultButton = defaultButton;
  uint32_t answer = pm::dlgBox(pm::HWND_DESKTOP, owner, questionProc, 0, DLG_ASKTHREEWAY, &q);
  return answer == 1 || answer == 2 ? int32_t(answer) : 3;
}
