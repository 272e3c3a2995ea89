// The preferences notebook on real windows, driven by keys: each page's values through
// Save into the profile and back, Cancel, the limits of the spin buttons and entry fields,
// the value set of colours and the Viewers and External pages' own buttons.
#include <gtk/gtk.h>

#include <cstring>

#include "platform/ctl_button.h"
#include "platform/ctl_listbox.h"
#include "platform/ctl_notebook.h"
#include "platform/ctl_spin.h"
#include "platform/ctl_valueset.h"
#include "settings/preferences.h"
#include "settings/settings_fixture.h"
#include "support/boxes.h"
#include "support/modal.h"

using namespace settingstest;
using namespace testsupport;

namespace {

// Operates the preferences notebook as a user would, then looks at the settings, the profile and
// the view's own options. run() waits for the window, lets a test edit the pages and ends with a
// key: Return saves and gives 1, Escape cancels and gives 0. Saving fills the settings structure,
// ApplySettings() passes it on to the profile and the view, and reload() reads it back. The
// Viewers and External pages change the settings at once, so Cancel doesn't undo them. The numbers
// here are page positions and must follow the order of the tabs.
enum { GENERAL, ADDRESSES, DISPLAY, VIEWERS, EXTERNAL };
const char* const kTitle = "Korvid - Preferences";

class PreferencesTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    makeWindows(true);
    LoadSettings();   // a first start: the defaults, written at once
  }
  // The window of the page (in the order the tabs show them), turned to the top.
  static pm::HWND page(pm::HWND dlg, int index) {
    pm::HWND book = pm::windowFromId(dlg, DID_PREF_NOTEBOOK);
    // Pages are known by ids that the notebook gives out, so the wanted one is reached by starting
    // at the first and asking for the next, index times.
    uint32_t id = uint32_t(pm::sendMsg(book, pm::BKM_QUERYPAGEID, 0, pm::mpFrom2Short(pm::BKA_FIRST, 0)));
    for (int i = 0; i < index; ++i) id = uint32_t(pm::sendMsg(book, pm::BKM_QUERYPAGEID, id, pm::mpFrom2Short(pm::BKA_NEXT, 0)));
    pm::sendMsg(book, pm::BKM_TURNTOPAGE, id);
    return pm::HWND(pm::sendMsg(book, pm::BKM_QUERYPAGEWINDOWHWND, id));
  }
  static std::string spinText(pm::HWND pg, uint16_t id) {
    char text[32] = "";
    // The field's text is fetched without updating the control, so reading it can't change what is
    // later saved.
    pm::sendDlgItemMsg(pg, id, pm::SPBM_QUERYVALUE, reinterpret_cast<pm::MPARAM>(text),
                       pm::mpFrom2Short(sizeof text, pm::SPBQ_DONOTUPDATE));
    return text;
  }
  // Runs the notebook with one step that does what it is given and then presses the key.
  int32_t run(std::function<void(pm::HWND)> edit, guint endKey = GDK_KEY_Return) {
    return whileRunning({[&] {
                           pm::HWND dlg = shownWindow(kTitle);
                           if (!dlg) return false;
                           edit(dlg);
                           // The key comes only after the edit has finished, since it ends the
                           // dialog and its controls.
                           key(dlg, endKey);
                           return true;
                         }},
                        [] { return PreferencesDialog(browserState.clientWindow); });
  }
  // The options as the profile holds them after the next start.
  void reload() {
    // Everything is cleared first, so that an option missing from the profile can't pass with the
    // value it had in memory.
    settings = Settings{};
    LoadSettings();
  }
};

TEST_F(PreferencesTest, EachPageRoundTripsThroughSaveIntoTheProfile) {
  // Kept from before the run, because the spin buttons and the check box are changed relative to
  // them: one step up, or toggled.
  const int32_t pages = settings.WXCacheOpts.pages, threads = settings.WXInitData.threads;
  const int32_t underline = settings.WXDisplayOpts.underline;
  bool directoriesOff = false;
  int32_t result = run([&](pm::HWND dlg) {
    pm::HWND g = page(dlg, GENERAL);
    snapshot("preferences-general");
    press(g, DID_PREF_USEWORKINGDIR);
    // Asked while the dialog is open, as the windows don't exist afterwards; the expectation
    // follows below.
    directoriesOff = !pm::isWindowEnabled(pm::windowFromId(g, DID_PREF_LOADFROM)) &&
                     !pm::isWindowEnabled(pm::windowFromId(g, DID_PREF_SAVETO));
    replaceText(g, DID_PREF_LOADWILD, "*.html");
    // Keys go to the control that has the focus, so it is set before each press.
    pm::setFocus(pm::windowFromId(g, DID_PREF_CACHEPAGES));
    key(g, GDK_KEY_Up);
    pm::setFocus(pm::windowFromId(g, DID_PREF_THREADS));
    key(g, GDK_KEY_Up);
    pm::HWND a = page(dlg, ADDRESSES);
    replaceText(a, DID_PREF_HOMEPAGE, "http://home.example/start");
    press(a, DID_PREF_USEPROXY);
    replaceText(a, DID_PREF_GATEWAY, "proxy.example:3128");
    replaceText(a, DID_PREF_EMAIL, "me@example.test");
    replaceText(a, DID_PREF_MAILSERVER, "127.0.0.1:2525");
    // The blank in the path checks that entries are stored whole and not split into words.
    replaceText(a, DID_PREF_NEWSGRP, "/tmp/news group.grp");
    snapshot("preferences-addresses");
    pm::HWND d = page(dlg, DISPLAY);
    press(d, DID_PREF_COLORLINKS);
    // Picks row 2, column 3, both counted from 1, which the settings store as colour number 6.
    pm::sendDlgItemMsg(d, DID_PREF_COLORS, pm::VM_SELECTITEM, pm::mpFrom2Short(2, 3));
    press(d, DID_PREF_UNDERLINE);
    press(d, DID_PREF_FOCUSURLFIRST);
    snapshot("preferences-display");
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(directoriesOff) << "a remembered directory leaves the two entries disabled";
  // Until this call the new values are only in memory; reload() would otherwise read the old
  // profile.
  ASSERT_TRUE(ApplySettings());
  reload();
  EXPECT_EQ(settings.UseWorkingDir, 1);
  EXPECT_STREQ(settings.LoadWild, "*.html");
  EXPECT_EQ(settings.WXCacheOpts.pages, pages + 1);
  EXPECT_EQ(settings.WXInitData.threads, threads + 1);
  EXPECT_STREQ(settings.HomePage, "http://home.example/start");
  EXPECT_STREQ(settings.WXNetworkOpts.gateway, "proxy.example:3128");
  // Only the gateway flag may be set: pressing the proxy box must not turn on another one.
  EXPECT_EQ(settings.WXNetworkOpts.proxyFlags, uint32_t(WXPROXY_GATEWAY));
  EXPECT_STREQ(settings.WXNetworkOpts.email, "me@example.test");
  EXPECT_STREQ(settings.MailServer, "127.0.0.1:2525");
  EXPECT_STREQ(settings.NewsGrp, "/tmp/news group.grp");
  EXPECT_EQ(settings.WXDisplayOpts.linkColor, 6) << "row 2, column 3 is cyan";
  EXPECT_EQ(settings.WXDisplayOpts.underline, !underline);
  EXPECT_EQ(settings.FocusWindow, 3);
  // The engine holds them too.
  WXDisplayOpts shown{};
  // Asks the view itself, which shows that applying reached it and didn't stop at the settings.
  wxViewQueryDisplayOpts(browserState.viewWindow, &shown, sizeof shown);
  EXPECT_EQ(shown.linkColor, 6);
}

TEST_F(PreferencesTest, SaveWithoutChangesLeavesEverySettingAsItWas) {
  // 2 and 3 are the two values that the focus choice on the Display page has to carry; each must
  // survive being shown and saved.
  for (int32_t focus : {2, 3}) {
    settings.FocusWindow = focus;
    settings.WXDisplayOpts.preferInternal = 0;
    settings.ShowQuickList = 0;
    settings.WXDisplayOpts.gifSmeared = 1;
    const Settings before = settings;
    EXPECT_EQ(run([](pm::HWND) {}), 1);
    // Comparing all the bytes also catches fields that have no control on any page, and a control
    // that was filled wrongly and then saved back.
    EXPECT_EQ(memcmp(&before, &settings, sizeof settings), 0) << "FocusWindow " << focus;
  }
}

TEST_F(PreferencesTest, CancelKeepsTheViewersChangeAndAppliesNothingElse) {
  const std::string loadWild = settings.LoadWild;
  // The old count is also the index of the row about to be added.
  const int32_t rows = settings.MaxViewers;
  // Quotes, blanks and shell characters must come through the page, the list and the profile
  // letter for letter.
  const char* program = "/opt/my viewer/it's \"odd\"; $(touch x) | y";
  int32_t result = run(
      [&](pm::HWND dlg) {
        replaceText(page(dlg, GENERAL), DID_PREF_LOADWILD, "*.txt");
        pm::HWND v = page(dlg, VIEWERS);
        replaceText(v, DID_PREF_VIEWERTYPE, "text/x-my type");
        replaceText(v, DID_PREF_VIEWERPROGRAM, program);
        replaceText(v, DID_PREF_VIEWEREXT, "my x");
        // One step up from the starting entry gives "7 Bits", stored as format 1.
        pm::setFocus(pm::windowFromId(v, DID_PREF_VIEWERFORMAT));
        key(v, GDK_KEY_Up);
        press(v, DID_PREF_VIEWERADD);
        snapshot("preferences-viewers");
      },
      GDK_KEY_Escape);
  // The edit on the General page is dropped, while the viewer row, stored by its Add button,
  // stays.
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(settings.LoadWild, loadWild.c_str());
  ASSERT_EQ(settings.MaxViewers, rows + 1);
  const ViewerEntry& row = settings.Viewer[rows];
  EXPECT_STREQ(row.mimeType, "text/x-my type");
  EXPECT_STREQ(row.program, program);
  EXPECT_STREQ(row.extension, "my x");
  EXPECT_EQ(row.format, 1) << "7 Bits";
  // Its line shows the row again, "7 Bits" included; the next apply writes it whole.
  std::string format, shownProgram;
  // Opens the notebook a second time, because the page fills its fields from the row only when the
  // row is selected.
  run([&](pm::HWND dlg) {
    pm::HWND v = page(dlg, VIEWERS);
    pm::sendDlgItemMsg(v, DID_PREF_VIEWERLIST, pm::LM_SELECTITEM, rows, 1);
    format = spinText(v, DID_PREF_VIEWERFORMAT);
    shownProgram = pm::queryDlgItemText(v, DID_PREF_VIEWERPROGRAM);
  }, GDK_KEY_Escape);
  EXPECT_EQ(format, "7 Bits");
  EXPECT_EQ(shownProgram, program);
  ASSERT_TRUE(ApplySettings());
  reload();
  EXPECT_STREQ(settings.Viewer[rows].program, program);
}

TEST_F(PreferencesTest, TheOnlyViewerRowIsNotRemoved) {
  settings.MaxViewers = 1;
  Boxes yes(6);
  // No list can have this count, so it shows if the second step was never reached.
  int lines = -1;
  whileRunning({[&] {
                  pm::HWND dlg = shownWindow(kTitle);
                  if (!dlg) return false;
                  // The button opens a message box with a loop of its own. Pressing it later lets
                  // this step end, so that the box can be answered.
                  pressLater(page(dlg, VIEWERS), DID_PREF_VIEWERREMOVE);
                  return true;
                },
                [&] {
                  // Waits until the box has been seen and is closed again; only then has the page
                  // dealt with the answer.
                  if (yes.seen.empty() || shownMessageBox()) return false;
                  pm::HWND dlg = shownWindow(kTitle);
                  lines = int(pm::sendDlgItemMsg(page(dlg, VIEWERS), DID_PREF_VIEWERLIST, pm::LM_QUERYITEMCOUNT));
                  key(dlg, GDK_KEY_Escape);
                  return true;
                }},
               [] { return PreferencesDialog(browserState.clientWindow); });
  // The question is asked even for the last row; the refusal comes after the answer.
  EXPECT_EQ(yes.seen, (std::vector<Boxes::Box>{{"Korvid - Viewers", "\nDo you wish to remove this viewer ?"}}));
  EXPECT_EQ(settings.MaxViewers, 1);
  EXPECT_EQ(lines, 1);
}

// Stored values outside a spin button's range and typed ones both end inside it.
TEST_F(PreferencesTest, SpinButtonsStoreOnlyValuesInTheirRanges) {
  // One value above its range and two below. Opening and saving must bring pages down to 256 and
  // threads up to 1; for images, 999 is typed over the stored value and only the range 2 to 256 is
  // required.
  settings.WXCacheOpts.pages = 1000;
  settings.WXCacheOpts.images = 1;
  settings.WXInitData.threads = 0;
  EXPECT_EQ(run([](pm::HWND dlg) { replaceText(page(dlg, GENERAL), DID_PREF_CACHEIMAGES, "999"); }), 1);
  EXPECT_EQ(settings.WXCacheOpts.pages, 256);
  EXPECT_GE(settings.WXCacheOpts.images, 2);
  EXPECT_LE(settings.WXCacheOpts.images, 256);
  EXPECT_EQ(settings.WXInitData.threads, 1);
  // Up from the top wraps to the bottom, never past it.
  settings.WXInitData.threads = 8;
  EXPECT_EQ(run([](pm::HWND dlg) {
              pm::HWND g = page(dlg, GENERAL);
              pm::setFocus(pm::windowFromId(g, DID_PREF_THREADS));
              key(g, GDK_KEY_Up);
            }),
            1);
  EXPECT_GE(settings.WXInitData.threads, 1);
  EXPECT_LE(settings.WXInitData.threads, 8);
}

// Fills each field to its last byte and types two more letters. A text of size - 1 letters leaves
// room only for the closing null, so anything longer would be cut or run over.
TEST_F(PreferencesTest, EntryFieldsRefuseMoreThanTheirSettingHolds) {
  struct Case {
    int page;
    uint16_t id;
    char* field;
    size_t size;
  } cases[] = {
      {GENERAL, DID_PREF_LOADWILD, settings.LoadWild, sizeof settings.LoadWild},
      {ADDRESSES, DID_PREF_HOMEPAGE, settings.HomePage, sizeof settings.HomePage},
      {ADDRESSES, DID_PREF_EMAIL, settings.WXNetworkOpts.email, sizeof settings.WXNetworkOpts.email},
  };
  for (const Case& c : cases) {
    std::string full(c.size - 1, 'a');
    // Copies the closing null too, since c_str() holds size - 1 letters and one null. The pointer
    // leads into the settings, so it also shows what was saved.
    memcpy(c.field, full.c_str(), c.size);
    EXPECT_EQ(run([&](pm::HWND dlg) {
                pm::HWND p = page(dlg, c.page);
                pm::setFocus(pm::windowFromId(p, c.id));
                // Puts the cursor behind the last letter, so that typing can only add to the text
                // and not replace part of it.
                key(p, GDK_KEY_End);
                typeHere(p, "bc");
              }),
              1);
    EXPECT_EQ(std::string(c.field), full) << c.id;
  }
}

TEST_F(PreferencesTest, ExternalFunctionsAreUpdatedAtOnceAndTheMirrorHasNoFlag) {
  bool titleLocked = false, mirrorFlagLocked = false;
  std::string browserCheck;
  int32_t result = run(
      [&](pm::HWND dlg) {
        pm::HWND e = page(dlg, EXTERNAL);
        // Read before any other function is selected, for the one the page shows at first, which
        // is not a browser.
        titleLocked = !pm::isWindowEnabled(pm::windowFromId(e, DID_PREF_TOOLTITLE));
        pm::sendDlgItemMsg(e, DID_PREF_FUNCTIONS, pm::LM_SELECTITEM, 2, 1);
        // Selecting a function changes which controls are enabled, so each state has to be read
        // before the next selection.
        mirrorFlagLocked = !pm::isWindowEnabled(pm::windowFromId(e, DID_PREF_TOOLALWAYS));
        pm::sendDlgItemMsg(e, DID_PREF_FUNCTIONS, pm::LM_SELECTITEM, 6, 1);
        browserCheck = pm::queryDlgItemText(e, DID_PREF_TOOLALWAYS);
        replaceText(e, DID_PREF_TOOLTITLE, "Fire ~fox");
        replaceText(e, DID_PREF_TOOLPROGRAM, "/usr/bin/firefox");
        replaceText(e, DID_PREF_TOOLPARAMS, "--new-window '%u'");
        press(e, DID_PREF_TOOLALWAYS);
        // The update button stores the fields at once, which is why the values survive the Escape
        // that follows.
        press(e, DID_PREF_TOOLUPDATE);
        snapshot("preferences-external");
      },
      GDK_KEY_Escape);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(titleLocked) << "only the browsers' titles are edited";
  EXPECT_TRUE(mirrorFlagLocked);
  EXPECT_EQ(browserCheck, "Always check for nonconfirming tags");
  EXPECT_STREQ(settings.BrowserTitle[1], "Fire ~fox");
  EXPECT_STREQ(settings.Browser[1].exe, "/usr/bin/firefox");
  EXPECT_STREQ(settings.Browser[1].cmd, "--new-window '%u'");
  // Pressing the check box turned the option off, and that change outlasts Cancel like the others.
  EXPECT_EQ(settings.LookNonConfirm, 0);
}

// Needs no window or profile: both functions are plain arithmetic. Every number from 0 to 15 must
// return from its cell unchanged, so no two colours can share one.
TEST(PreferencesColors, CellsAndColourNumbers) {
  int32_t row = 0, column = 0;
  for (int32_t n = 0; n < 16; ++n) {
    CellOfColorNumber(n, &row, &column);
    EXPECT_EQ(ColorNumberOfCell(row, column), n);
  }
  EXPECT_EQ(ColorNumberOfCell(2, 3), 6);
  // A cell outside the value set must give -1, not a number that could be stored as a colour.
  EXPECT_EQ(ColorNumberOfCell(5, 1), -1);
}

}  // namespace
