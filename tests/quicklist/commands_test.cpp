// The QuickList's commands and the tree's notifications as the main window and the floating
// window carry them out, the menu states, the item dialog, and moving by dragging.
#include <string>

#include "controls/xuclipboard.h"
#include "controls/xucontainer.h"
#include "controls/xustatusbar.h"
#include "dialogs/dialog.h"
#include "platform/ctl_button.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "quicklist/fixture.h"
#include "quicklist/quicklistcommands.h"
#include "support/boxes.h"

namespace {

using namespace qltest;
using testsupport::Boxes;

// These numbers are menu item ids as well as commands: the menu test below looks up CMD_PASTE and
// CMD_ADD_CURRENT in the loaded menu.
constexpr uint16_t CMD_SHOW = 8000, CMD_ADD_CURRENT = 5010, CMD_ADD_LINK = 8005,
                   CMD_ADD_FOLDER = 8006, CMD_EDIT = 8011, CMD_DELETE = 8012, CMD_COPY = 8015,
                   CMD_CUT = 8016, CMD_PASTE = 8017, CMD_CLIPBOARD = 8018, CMD_CLICKED = 9050;

// What the item dialog showed, and what the test typed into it before OK.
struct ItemDialogRun {
  std::string title, link, linkLabel, first, latest, visits;
  bool datesDisabled = false;
};

// Answers the item dialog: reads it, types title and link, presses OK (or Cancel).
std::function<bool()> answerItemDialog(ItemDialogRun* seen, const std::string& title,
                                       const std::string& link, uint16_t button = pm::DID_OK) {
  // Captures by value because the closure runs after this function has returned. Only seen stays a
  // pointer, so the caller's ItemDialogRun must live until the dialog is answered. False means the
  // dialog is not up yet and whileRunning has to ask again.
  return [=] {
    pm::HWND dlg = shownDialog("Korvid - Enter QuickList item");
    if (!dlg) return false;
    seen->title = pm::queryDlgItemText(dlg, QLI_TITLE);
    seen->link = pm::queryDlgItemText(dlg, QLI_LINK);
    seen->linkLabel = pm::queryDlgItemText(dlg, QLI_LINK_LABEL);
    seen->first = pm::queryDlgItemText(dlg, QLI_FIRST);
    seen->latest = pm::queryDlgItemText(dlg, QLI_LATEST);
    seen->visits = pm::queryDlgItemText(dlg, QLI_VISITS);
    // True only if all three fields are disabled; a single enabled one makes it false.
    seen->datesDisabled = !pm::isWindowEnabled(pm::windowFromId(dlg, QLI_FIRST)) &&
                          !pm::isWindowEnabled(pm::windowFromId(dlg, QLI_LATEST)) &&
                          !pm::isWindowEnabled(pm::windowFromId(dlg, QLI_VISITS));
    // Typed after everything has been read, as this overwrites the preset texts. It is typed
    // before Cancel too, so a cancelled run shows that the texts are thrown away.
    pm::setDlgItemText(dlg, QLI_TITLE, title.c_str());
    pm::setDlgItemText(dlg, QLI_LINK, link.c_str());
    pm::sendMsg(dlg, pm::WM_COMMAND, button);
    return true;
  };
}

// Tests hand mainWindow() or floatingWindow() to the same QuickListCommand and QuickListNotify.
// The window passed decides details such as a new folder's preset comment, the wording of the
// delete question and whether a visit is counted. link() and folder() append at the end of their
// folder, so treeText() lists items in the order of the calls.
class CommandsTest : public QuickListTest {
 protected:
  static void SetUpTestSuite() {
    QuickListTest::SetUpTestSuite();
    // The suite's set-up can run again in one process, for example when the tests are repeated.
    // The window class and the floating window are made once and then kept.
    static bool made = false;
    if (made) return;
    made = true;
    // The floating window's client, with its status line, as start-up makes it.
    pm::registerClass("QuickListTestFloating", pm::defWindowProc, 0, 4);
    browserState.quickListClient = pm::createWindow(pm::HWND_DESKTOP, "QuickListTestFloating", "",
                                                    pm::WS_VISIBLE, 400, 100, 200, 300, 0, pm::HWND_TOP, 0);
    // Needs the client window made just above as its parent.
    XuStatusBarCreate(browserState.quickListClient, &browserState.quickListStatusBar, 0, 1, 1);
  }
  pm::HWND mainWindow() { return browserState.clientWindow; }
  pm::HWND floatingWindow() { return browserState.quickListClient; }
  QuickListItem* link(QuickListItem* folder, const char* title, const char* url) {
    QuickListItem* l = QuickListInsertLink(QUICKLIST_LAST_IN_FOLDER, folder);
    QuickListFillItem(l, QUICKLIST_LINK, title, url);
    QuickListShowItem(l);
    return l;
  }
  QuickListItem* folder(QuickListItem* parent, const char* title) {
    QuickListItem* f = QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, parent);
    QuickListFillItem(f, QUICKLIST_FOLDER, title, "-");
    QuickListShowItem(f);
    return f;
  }
  // Low half the control's id, high half the notification code, as the container sends it. A
  // notice with another id is ignored, which the opening test checks with 1106.
  pm::MPARAM notice(uint16_t code) { return pm::mpFrom2Short(QUICKLIST_ID, code); }
  // The container knows its records, not the items, so a notice has to carry the record that
  // belongs to the item.
  pm::MPARAM recordOf(QuickListItem* item) { return reinterpret_cast<pm::MPARAM>(QuickListRecordOfItem(item)); }
};

TEST_F(CommandsTest, CutThenPasteTwiceIntoAFolderKeepsTheVisitData) {
  QuickListItem* root = freshRoot();
  QuickListItem* f = folder(root, "F");
  link(f, "already", "http://a/");
  QuickListItem* l = link(root, "visited", "http://v/");
  // Values a newly added link would not have, so that a paste which made a fresh item instead of
  // copying this one would show.
  setField(l->firstVisit, "20200101");
  setField(l->latestVisit, "20210202");
  l->visits = 17;
  QuickListSelect(l);
  EXPECT_TRUE(QuickListCommand(mainWindow(), CMD_CUT));
  EXPECT_EQ(treeText(), "Korvid QuickList[F[already]]");
  QuickListSelect(f);
  EXPECT_TRUE(QuickListCommand(mainWindow(), CMD_PASTE));
  // The second paste comes from the other window: both share one buffer, and pasting does not
  // empty it.
  EXPECT_TRUE(QuickListCommand(floatingWindow(), CMD_PASTE));
  EXPECT_EQ(treeText(), "Korvid QuickList[F[already,visited,visited]]");
  // Starts at the second child, as the first is "already", which was there before the pastes.
  for (QuickListItem* p = QuickListNextSibling(QuickListFirstChild(f)); p; p = QuickListNextSibling(p)) {
    EXPECT_STREQ(p->link, "http://v/");
    EXPECT_STREQ(p->firstVisit, "20200101");
    EXPECT_STREQ(p->latestVisit, "20210202");
    EXPECT_EQ(p->visits, 17);
  }
  EXPECT_EQ(QuickListCopyBuffer.kind, QUICKLIST_LINK) << "the buffer keeps its link";
}

TEST_F(CommandsTest, FoldersAreNotCopiedNorCut) {
  QuickListItem* root = freshRoot();
  QuickListSelect(folder(root, "F"));
  Boxes boxes;
  QuickListCommand(mainWindow(), CMD_COPY);
  QuickListCommand(floatingWindow(), CMD_CUT);
  EXPECT_EQ(boxes.seen, (std::vector<Boxes::Box>{{"Korvid - Copy Quicklist item", "Cannot copy folder"},
                                                  {"Korvid - Cut Quicklist item", "Cannot cut folder"}}));
  EXPECT_EQ(treeText(), "Korvid QuickList[F[]]");
  // The refused copy and cut must leave the buffer empty; otherwise the paste below would insert
  // something.
  EXPECT_EQ(QuickListCopyBuffer.kind, QUICKLIST_EMPTY);
  QuickListCommand(mainWindow(), CMD_PASTE);
  EXPECT_EQ(treeText(), "Korvid QuickList[F[]]") << "nothing to paste";
}

TEST_F(CommandsTest, DeletingAsksAndTheMainWindowNamesAFoldersContents) {
  QuickListItem* root = freshRoot();
  QuickListItem* f = folder(root, "F");
  link(f, "inside", "http://i/");
  QuickListItem* g = folder(root, "G");
  QuickListSelect(f);
  {
    // Lives only in this block, so that its answer No ends before the Boxes that answers Yes takes
    // over.
    Boxes no(pm::MBID_NO);
    QuickListCommand(mainWindow(), CMD_DELETE);
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0], (Boxes::Box{"Korvid - Delete Quicklist item",
                                      "Delete <F> and all underlying folders/links.\nAre you sure?"}));
    EXPECT_EQ(treeText(), "Korvid QuickList[F[inside],G[]]");
  }
  Boxes yes(pm::MBID_YES);
  QuickListCommand(mainWindow(), CMD_DELETE);
  EXPECT_EQ(treeText(), "Korvid QuickList[G[]]");
  // The folder selected before has just been deleted, so the command needs a new selection.
  QuickListSelect(g);
  QuickListCommand(floatingWindow(), CMD_DELETE);
  ASSERT_EQ(yes.seen.size(), 2u);
  // G is empty and the question comes from the floating window, so no contents are named.
  EXPECT_EQ(yes.seen[1].text, "Delete <G>\nAre you sure?");
  EXPECT_EQ(treeText(), "Korvid QuickList[]");
}

TEST_F(CommandsTest, AddFolderPresetsItsCommentByWindowAndTheDialogShowsTheBuffer) {
  freshRoot();
  ItemDialogRun fromMain, fromFloating;
  whileRunning(answerItemDialog(&fromMain, "Main's", "--------------"),
               [&] { return QuickListCommand(mainWindow(), CMD_ADD_FOLDER); });
  // Back to the root, so that the second folder is added beside the first, as the tree text below
  // expects.
  QuickListSelect(QuickListFirstTopLevel());
  whileRunning(answerItemDialog(&fromFloating, "Floating's", "-----------"),
               [&] { return QuickListCommand(floatingWindow(), CMD_ADD_FOLDER); });
  // The main window presets a longer row of hyphens than the floating one. A folder keeps its
  // comment in the link field, hence the label "Comment:".
  EXPECT_EQ(fromMain.link, "--------------");
  EXPECT_EQ(fromFloating.link, "-----------");
  EXPECT_EQ(fromMain.linkLabel, "Comment:");
  EXPECT_EQ(fromMain.title, "");
  EXPECT_EQ(fromMain.first, today());
  EXPECT_EQ(fromMain.latest, today());
  EXPECT_EQ(fromMain.visits, "0");
  EXPECT_TRUE(fromMain.datesDisabled);
  EXPECT_EQ(treeText(), "Korvid QuickList[Main's[],Floating's[]]");
  EXPECT_EQ(find("Main's")->kind, QUICKLIST_FOLDER);
}

TEST_F(CommandsTest, TheItemDialogRefusesAnEmptyTitleButNotAnEmptyLink) {
  freshRoot();
  ItemDialogRun seen;
  Boxes boxes;
  bool refused = false;
  auto answer = [&] {
    pm::HWND dlg = shownDialog("Korvid - Enter QuickList item");
    if (!dlg) return false;
    seen.linkLabel = pm::queryDlgItemText(dlg, QLI_LINK_LABEL);
    // The first call that finds the dialog presses OK on the empty title and returns false, so it
    // is called again. The second finds the same dialog still open, types a title and ends it.
    if (!refused) {
      pm::sendMsg(dlg, pm::WM_COMMAND, pm::DID_OK);   // the title is empty
      refused = true;
      return false;
    }
    pm::setDlgItemText(dlg, QLI_TITLE, "Named");
    pm::sendMsg(dlg, pm::WM_COMMAND, pm::DID_OK);
    return true;
  };
  whileRunning(answer, [&] { return QuickListCommand(mainWindow(), CMD_ADD_LINK); });
  EXPECT_EQ(boxes.seen, (std::vector<Boxes::Box>{{"Korvid - Information", "Title cannot be empty !"}}));
  EXPECT_EQ(seen.linkLabel, "Link:");
  EXPECT_EQ(treeText(), "Korvid QuickList[Named]");
  EXPECT_STREQ(find("Named")->link, "");

  ItemDialogRun cancelled;
  QuickListSelect(find("Named"));
  // Title and link are typed before Cancel, yet no item may appear in the tree.
  whileRunning(answerItemDialog(&cancelled, "Not added", "x", pm::DID_CANCEL),
               [&] { return QuickListCommand(mainWindow(), CMD_ADD_LINK); });
  EXPECT_EQ(treeText(), "Korvid QuickList[Named]");
}

TEST_F(CommandsTest, EditingChangesTitleAndLinkButNotTheVisitsAndKeepsALongTitle) {
  QuickListItem* l = link(freshRoot(), std::string(127, 'T').c_str(), "http://old/");
  setField(l->firstVisit, "20200101");
  l->visits = 4;
  QuickListSelect(l);
  ItemDialogRun seen;
  // Types the same 127 characters back, so the title must pass through the dialog without losing
  // any, while the link changes its scheme.
  whileRunning(answerItemDialog(&seen, std::string(127, 'T'), "mailto:new@x"),
               [&] { return QuickListCommand(floatingWindow(), CMD_EDIT); });
  EXPECT_EQ(seen.title, std::string(127, 'T'));
  EXPECT_EQ(seen.visits, "4");
  EXPECT_EQ(std::string(l->title), std::string(127, 'T')) << "longer than can be typed, kept whole";
  EXPECT_STREQ(l->link, "mailto:new@x");
  EXPECT_STREQ(l->firstVisit, "20200101");
  EXPECT_EQ(l->visits, 4);
  // The icon follows the new link: after the change from http: to mailto: the record must show
  // icons[2].
  EXPECT_EQ(QuickListRecordOfItem(l)->hbmBitmap, browserState.quickList.icons[2]);
}

TEST_F(CommandsTest, OpeningALinkCountsAVisitInTheDockedPaneOnly) {
  QuickListItem* root = freshRoot();
  // An address on the local machine, so opening the link depends on no outside server.
  QuickListItem* l = link(root, "page", "http://127.0.0.1:1/page.html");
  setField(l->latestVisit, "20000101");
  // Both start at values other than 0, so that the checks below show that opening a link resets
  // them.
  browserState.requestSize = 5;
  browserState.historyNavigation = 1;
  QuickListNotify(mainWindow(), notice(pm::CN_ENTER), recordOf(l));
  EXPECT_EQ(l->visits, 1);
  EXPECT_EQ(l->latestVisit, today());
  EXPECT_EQ(browserState.requestSize, 0);
  EXPECT_EQ(browserState.historyNavigation, 0);
  EXPECT_STREQ(browserState.loadingUrl, "http://127.0.0.1:1/page.html");
  QuickListNotify(floatingWindow(), notice(pm::CN_ENTER), recordOf(l));
  EXPECT_EQ(l->visits, 1) << "not counted in the floating window";
  // A folder, a removed item and another control's notice do nothing.
  QuickListNotify(mainWindow(), notice(pm::CN_ENTER), recordOf(root));
  QuickListRemoveItem(l);
  // Emptied so that the final check shows whether one of the two notices after it opened
  // something.
  browserState.loadingUrl[0] = 0;
  QuickListNotify(mainWindow(), notice(pm::CN_ENTER), recordOf(l));
  QuickListNotify(mainWindow(), pm::mpFrom2Short(1106, pm::CN_ENTER), recordOf(root));
  EXPECT_STREQ(browserState.loadingUrl, "");
}

TEST_F(CommandsTest, ShowDocumentPostsTheOpeningOfTheSelection) {
  QuickListItem* l = link(freshRoot(), "page", "http://x/");
  QuickListSelect(l);
  // A lambda without captures, because it has to convert to a plain window procedure; it therefore
  // records into xutest::received() and not into a local. It returns 0 without calling the
  // previous procedure, so the notice is seen but the link is not opened. Notices with other codes
  // are not recorded.
  pm::WndProc previous = pm::subclassWindow(mainWindow(), [](pm::HWND, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) -> pm::MRESULT {
    if (msg == XUM_CONTAINERNOTIFY && pm::short2FromMp(mp1) == pm::CN_ENTER) xutest::received().push_back({msg, mp1, mp2});
    return 0;
  });
  // Drops what earlier steps recorded, so that the comparison below sees this command's message
  // alone.
  xutest::received().clear();
  QuickListCommand(mainWindow(), CMD_SHOW);
  // The command posts the notice and does not send it, so it arrives only once messages are
  // pumped.
  xutest::pumpFor(40);
  // The main window is shared with the other tests, so its own procedure goes back before anything
  // is checked.
  pm::subclassWindow(mainWindow(), previous);
  EXPECT_EQ(xutest::received(), (std::vector<xutest::Msg>{{XUM_CONTAINERNOTIFY, notice(pm::CN_ENTER), recordOf(l)}}));
}

TEST_F(CommandsTest, TheFloatingStatusLineShowsTheSelectedItemsLink) {
  QuickListItem* root = freshRoot();
  QuickListItem* l = link(root, "page", "http://shown/");
  QuickListSelect(l);
  QuickListNotify(floatingWindow(), notice(pm::CN_EMPHASIS), recordOf(l));
  // The field shows its text after a blank of margin.
  EXPECT_EQ(pm::queryWindowText(browserState.quickListStatusBar.field1), " http://shown/");
  QuickListNotify(floatingWindow(), notice(pm::CN_EMPHASIS), recordOf(root));
  EXPECT_EQ(pm::queryWindowText(browserState.quickListStatusBar.field1), " http://shown/")
      << "the item that lost the selection is not shown";
}

TEST_F(CommandsTest, AddingFromThePageAndTheClipboard) {
  freshRoot();
  setField(browserState.currentUrl, "http://current/");
  setField(browserState.documentTitle, "Current page");
  QuickListCommand(mainWindow(), CMD_ADD_CURRENT);
  // Without a current address the command adds nothing: the tree below holds "Current page" once.
  browserState.currentUrl[0] = 0;
  QuickListCommand(mainWindow(), CMD_ADD_CURRENT);
  QuickListSelect(QuickListFirstTopLevel());
  setField(browserState.lastClickUrl, "http://clicked/");
  // A clicked link comes with no title, so its address serves as title and link.
  QuickListCommand(mainWindow(), CMD_CLICKED);
  QuickListSelect(QuickListFirstTopLevel());
  const std::string longText = "http://" + std::string(600, 'c') + "\nsecond line";
  ASSERT_EQ(XuClipboardPutText(mainWindow(), longText.c_str()), 1);
  QuickListCommand(mainWindow(), CMD_CLIPBOARD);
  EXPECT_EQ(treeText(), "Korvid QuickList[Current page,http://clicked/," + longText.substr(0, 127) + "]");
  QuickListItem* pasted = find(longText.substr(0, 127));
  EXPECT_EQ(std::string(pasted->link), longText.substr(0, 127));
  QuickListSelect(pasted);
  // The CR LF pair has to become one blank, not two.
  ASSERT_EQ(XuClipboardPutText(mainWindow(), "line one\r\nline two\n"), 1);
  QuickListCommand(floatingWindow(), CMD_CLIPBOARD);
  EXPECT_NE(find("line one line two"), nullptr) << "a text of lines becomes a one-line title";
}

TEST_F(CommandsTest, PasteAndAddCurrentDocumentFollowTheBufferAndThePage) {
  pm::HWND menu = pm::loadMenu(mainWindow(), 0, 257);
  ASSERT_NE(menu, 0u);
  browserState.pageShown = 0;
  // The buffer is empty and no page is shown, so both items must be disabled.
  QuickListMenuStates(menu);
  EXPECT_TRUE(pm::menuQueryItemAttr(menu, CMD_PASTE, pm::MIA_DISABLED));
  EXPECT_TRUE(pm::menuQueryItemAttr(menu, CMD_ADD_CURRENT, pm::MIA_DISABLED));
  QuickListSelect(link(freshRoot(), "l", "http://l/"));
  QuickListCommand(mainWindow(), CMD_COPY);
  browserState.pageShown = 1;
  // The attributes change only when the states are worked out again, so copying a link and setting
  // pageShown must be followed by this call.
  QuickListMenuStates(menu);
  EXPECT_FALSE(pm::menuQueryItemAttr(menu, CMD_PASTE, pm::MIA_DISABLED));
  EXPECT_FALSE(pm::menuQueryItemAttr(menu, CMD_ADD_CURRENT, pm::MIA_DISABLED));
  // browserState outlives the test, so the flag is put back for the tests after it.
  browserState.pageShown = 0;
  pm::destroyWindow(menu);
}

TEST_F(CommandsTest, DraggingMovesAnItemButNeverIntoItself) {
  QuickListItem* root = freshRoot();
  QuickListItem* a = folder(root, "A");
  QuickListItem* b = folder(a, "B");
  QuickListItem* l = link(root, "l", "http://l/");
  // Builds the notice the container sends while one item is dragged over target, where null stands
  // for empty space. The dragged item travels as its record in the drag item's id. The low half of
  // the reply says whether a drop is allowed.
  auto over = [&](QuickListItem* dragged, QuickListItem* target) {
    pm::DRAGINFO info{sizeof(pm::DRAGINFO), pm::DO_MOVE, browserState.quickListListWindow, 0, 0, 1,
                      {browserState.quickListListWindow, reinterpret_cast<uintptr_t>(QuickListRecordOfItem(dragged))}};
    pm::CNRDRAGINFO cnr{&info, target ? QuickListRecordOfItem(target) : nullptr};
    return pm::short1FromMp(QuickListNotify(mainWindow(), notice(pm::CN_DRAGOVER), reinterpret_cast<pm::MPARAM>(&cnr)));
  };
  EXPECT_EQ(over(a, b), pm::DOR_NODROP) << "a folder into its own child";
  EXPECT_EQ(over(a, a), pm::DOR_NODROP);
  EXPECT_EQ(over(root, l), pm::DOR_NODROP) << "the root lies above everything";
  EXPECT_EQ(over(l, nullptr), pm::DOR_NODROP) << "empty space";
  // A drop carries only its target; what is moved comes from the last drag-over. That one was
  // refused, so there is nothing to move.
  QuickListNotify(mainWindow(), notice(pm::CN_DROP), recordOf(b));
  EXPECT_EQ(treeText(), "Korvid QuickList[A[B[]],l]") << "a drop no drag-over allowed moves nothing";
  EXPECT_EQ(over(l, b), pm::DOR_DROP);
  QuickListNotify(mainWindow(), notice(pm::CN_DROP), recordOf(b));
  EXPECT_EQ(treeText(), "Korvid QuickList[A[B[l]]]");
  // B takes its link l along and goes to the end of the root, leaving A empty.
  EXPECT_EQ(over(b, root), pm::DOR_DROP);
  // Drag-over came through the main window and the drop comes through the floating one, so the
  // dragged item must be remembered for both.
  QuickListNotify(floatingWindow(), notice(pm::CN_DROP), recordOf(root));
  EXPECT_EQ(treeText(), "Korvid QuickList[A[],B[l]]");
}

TEST_F(CommandsTest, ATitleEditedInPlaceBecomesOneLine) {
  QuickListItem* l = link(freshRoot(), "old", "http://x/");
  // Puts the text straight into the item, standing in for an edit in the tree; the notice that the
  // edit has ended then turns the line feed into a blank.
  setField(l->title, "typed\ntwo lines");
  QuickListNotify(mainWindow(), notice(pm::CN_ENDEDIT), recordOf(l));
  EXPECT_STREQ(l->title, "typed two lines");
}

}  // namespace
