// The imports from EXPLORE.INI and QUIKLIST.TXT, the news files, and their dialogs.
#include <cstdlib>
#include <string>

#include "dialogs/dialog.h"
#include "platform/ctl_button.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "quicklist/fixture.h"
#include "quicklist/quicklistimport.h"
#include "settings/settings.h"
#include "support/boxes.h"

namespace {

using namespace qltest;
using testsupport::Boxes;

// Checks how links in two kinds of old file become folders of the QuickList tree, and how the news
// files named in an EXPLORE.INI are copied into the data home. Each test writes its input under
// dataHome(), calls an import, and compares the return value, the tree as text, or the settings.
// Tree and settings are shared by all the calls within a test, so a root from freshRoot() usually
// comes first. The dialog tests drive the imports through real windows, with a step that runs
// while the dialog's own loop is active.
const std::string kExplore =
    lines({"[options]", "home=x", "[quicklist]", "quicklist= Home page", "http://home/",
           "quicklist= Mail", "mailto:me@x", "[other]", "quicklist= Not this", "http://no/"});

class ImportTest : public QuickListTest {
 protected:
  // The name is appended without a separator, which relies on dataHome() ending in a slash.
  std::string ini() { return dataHome() + "EXPLORE.INI"; }
  std::string txt() { return dataHome() + "OLD.TXT"; }
  // The links of a folder as "title=url;".
  std::string linksOf(QuickListItem* folder) {
    std::string out;
    // Only the direct children are visited: a folder among them would show its own title and link,
    // but not its contents.
    for (QuickListItem* i = QuickListFirstChild(folder); i; i = QuickListNextSibling(i))
      out += std::string(i->title) + "=" + i->link + ";";
    return out;
  }
};

TEST_F(ImportTest, ExploreQuickListAddsAFolderEachTimeUpToTheNextSection) {
  freshRoot();
  writeFile(ini(), kExplore);
  // The last argument chooses between adding (0) and replacing (1). Adding twice must leave two
  // folders of the same name, since an import never merges into an earlier one.
  EXPECT_EQ(ImportExploreQuickList(0, ini().c_str(), 0), 1);
  EXPECT_EQ(ImportExploreQuickList(0, ini().c_str(), 0), 1);
  EXPECT_EQ(treeText(), "Korvid QuickList[From WebExplorer[Home page,Mail],From WebExplorer[Home page,Mail]]");
  QuickListItem* folder = find("From WebExplorer");
  EXPECT_STREQ(folder->link, "Imported from WebExplorer");
  EXPECT_EQ(folder->firstVisit, today());
  EXPECT_EQ(linksOf(folder), "Home page=http://home/;Mail=mailto:me@x;");
  QuickListItem* mail = find("Mail");
  EXPECT_EQ(mail->visits, 0);
  EXPECT_EQ(mail->latestVisit, today());
  // The container's record lies directly in front of the item's own fields, so stepping back one
  // RECORDCORE from the item reaches it. Icon 2 is the one for mailto: addresses.
  EXPECT_EQ((reinterpret_cast<pm::RECORDCORE*>(mail) - 1)->hbmBitmap, browserState.quickList.icons[2]);
}

TEST_F(ImportTest, ReplacingLeavesANewRootWithTheImportedFolder) {
  QuickListItem* root = freshRoot();
  QuickListAddLink("old", "http://old/");
  // The root gets another title so that the tree text can tell a new root from the old one: had
  // the import only emptied it, "My old list" would still show.
  setField(root->title, "My old list");
  writeFile(ini(), kExplore);
  EXPECT_EQ(ImportExploreQuickList(0, ini().c_str(), 1), 1);
  EXPECT_EQ(treeText(), "Korvid QuickList[From WebExplorer[Home page,Mail]]");
  EXPECT_STREQ(QuickListFirstTopLevel()->link, "-----------");
}

TEST_F(ImportTest, ExploreQuickListEdgeCases) {
  // A missing section or file gives 0 and no folder, while an empty section gives 1 and an empty
  // folder. Lines are cut at 127 bytes before the 11 bytes of "quicklist= " are taken off, so a
  // title keeps 127 - 11 = 116 letters; an address keeps 7 + 120 = 127. A line shorter than those
  // 11 bytes yields an empty title. In code page 850, 0x81 is u umlaut and 0xE1 is sharp s, each
  // two bytes in UTF-8.
  const struct {
    const char* what;
    std::string file;
    std::string links;   // of the new folder; "-" for no import
  } cases[] = {
      {"no section", lines({"[options]", "quicklist= x", "http://x/"}), "-"},
      {"no file", "", "-"},
      {"letter case and blanks", lines({"[QuickList] ", "QUICKLIST= Big", "http://big/"}), "Big=http://big/;"},
      {"line feeds alone", lines({"[quicklist]", "quicklist= A", "http://a/"}, "\n"), "A=http://a/;"},
      {"no final line end", "[quicklist]\r\nquicklist= A\r\nhttp://a/", "A=http://a/;"},
      {"a pair cut off", "[quicklist]\r\nquicklist= A\r\nhttp://a/\r\nquicklist= B\r\n", "A=http://a/;"},
      {"a short first line", lines({"[quicklist]", "quicklist=", "http://a/", "quicklist= B", "http://b/"}),
       "=http://a/;B=http://b/;"},
      {"long lines are cut, not split", lines({"[quicklist]", "quicklist= " + std::string(300, 't'),
                                               "http://" + std::string(300, 'u'), "quicklist= B", "http://b/"}),
       std::string(116, 't') + "=http://" + std::string(120, 'u') + ";B=http://b/;"},
      {"an empty section", lines({"[quicklist]"}), ""},
      {"code page 850", lines({"[quicklist]", "quicklist= Gr\x81\xE1""e", "http://x/"}), "Gr\xC3\xBC\xC3\x9F" "e=http://x/;"},
  };
  for (const auto& c : cases) {
    // Removing everything also frees the 250 places, so no case depends on how many items the
    // earlier ones used.
    QuickListRemoveAll();
    freshRoot();
    // The file of the previous case has to go, or the "no file" case would read it.
    std::remove(ini().c_str());
    if (std::string(c.what) != "no file") writeFile(ini(), c.file);
    int32_t result = ImportExploreQuickList(0, ini().c_str(), 0);
    // The mark "-" is needed because an empty string already stands for a folder without links.
    if (c.links == "-") {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_EQ(treeText(), "Korvid QuickList[]") << c.what;
    } else {
      EXPECT_EQ(result, 1) << c.what;
      EXPECT_EQ(linksOf(find("From WebExplorer")), c.links) << c.what;
    }
  }
}

TEST_F(ImportTest, ExploreIntoAnEmptyTreeAndIntoAFullOne) {
  writeFile(ini(), kExplore);
  // Without a root there is nothing to put the folder into, and this import does not make one. The
  // old QuickList import below does.
  EXPECT_EQ(ImportExploreQuickList(0, ini().c_str(), 0), 1);
  EXPECT_EQ(treeText(), "From WebExplorer[Home page,Mail]") << "the folder at the top level";

  QuickListRemoveAll();
  QuickListItem* root = freshRoot();
  // The root and 247 links take 248 of the 250 places. The folder takes the 249th and "Home page"
  // the 250th, so "Mail" finds none left; the import still returns 1 and keeps what it has added.
  for (int i = 0; i < 247; ++i) QuickListAddLink("filler", "http://f/");
  EXPECT_EQ(ImportExploreQuickList(0, ini().c_str(), 0), 1);
  EXPECT_EQ(linksOf(find("From WebExplorer")), "Home page=http://home/;") << "what fits";
  EXPECT_EQ(QuickListParent(find("From WebExplorer")), root);
}

TEST_F(ImportTest, OldQuickListPairsGoIntoANewFolder) {
  freshRoot();
  // The first line is skipped whatever it says, and the rest are read as pairs of title and
  // address. "Cut" is a title without an address, so it adds nothing.
  writeFile(txt(), lines({"KORVID 1.1 QUICKLIST", "Home", "http://home/", "Files", "file:///tmp/"}) + "Cut");
  EXPECT_EQ(ImportOldQuickList(0, txt().c_str()), 1);
  EXPECT_EQ(treeText(), "Korvid QuickList[Korvid 1.1x QuickList[Home,Files]]");
  QuickListItem* folder = find("Korvid 1.1x QuickList");
  EXPECT_STREQ(folder->link, "-----------");
  EXPECT_EQ(linksOf(folder), "Home=http://home/;Files=file:///tmp/;");
  // Only a file that can't be opened gives 0; one without links gives 1 and a message, as the next
  // test shows.
  EXPECT_EQ(ImportOldQuickList(0, (dataHome() + "none.txt").c_str()), 0);
}

TEST_F(ImportTest, AnOldQuickListOfOneLineIsEmpty) {
  freshRoot();
  for (const std::string& file : {std::string(), std::string("only a first line\r\n"), std::string("no line end")}) {
    writeFile(txt(), file);
    // Declared inside the loop, so that each file starts with no boxes seen and exactly one can be
    // expected.
    Boxes boxes;
    EXPECT_EQ(ImportOldQuickList(0, txt().c_str()), 1);
    ASSERT_EQ(boxes.seen.size(), 1u) << file;
    EXPECT_EQ(boxes.seen[0], (Boxes::Box{"Korvid - Information", "Old QuickList is empty !"}));
    // No folder may be left behind when there is nothing to put into it.
    EXPECT_EQ(treeText(), "Korvid QuickList[]");
  }
}

TEST_F(ImportTest, AnOldQuickListIntoAnEmptyTreeMakesARootFirst) {
  // Lines that end in a line feed alone are accepted here too. The second address has 7 + 200 =
  // 207 bytes and is cut to the 127 that a link field holds.
  writeFile(txt(), lines({"first", "A", "http://a/", "B", "http://" + std::string(200, 'b')}, "\n"));
  EXPECT_EQ(ImportOldQuickList(0, txt().c_str()), 1);
  EXPECT_EQ(treeText(), "Korvid QuickList[Korvid 1.1x QuickList[A,B]]");
  EXPECT_EQ(std::string(find("B")->link).size(), 127u);
}

// Sets up news settings that point to /old/ and an EXPLORE.INI whose keys name files in different
// ways: an OS/2 path with a drive, a key given twice in different letter case, and a plain
// absolute path. The /old/ values show whether an import touched the settings, and the file
// contents show which source was copied.
class NewsImport : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    std::filesystem::create_directories(dataHome() + "etc");
    writeFile(dataHome() + "etc/news.grp", "groups");
    writeFile(dataHome() + "etc/SIG.TXT", "signature");
    writeFile(dataHome() + "cfg", "configuration");
    setField(settings.NewsGrp, "/old/NEWS.GRP");
    setField(settings.NewsSig, "/old/NEWS.SIG");
    setField(settings.NewsCfg, "/old/NEWS.CFG");
    writeFile(dataHome() + "etc/EXPLORE.INI",
              lines({"[options]", "NewsGRPFile=D:\\TCPIP\\ETC\\NEWS.GRP", "newssigfile=/nowhere",
                     "NewsSIGFile=" + dataHome() + "etc/SIG.TXT", "NewsCFGFile=" + dataHome() + "cfg"}));
  }
  std::string explore() { return dataHome() + "etc/EXPLORE.INI"; }
};

TEST_F(NewsImport, DecliningChangesNothing) {
  Boxes boxes(pm::MBID_NO);
  // Declining still returns 1: the result says that the section was found, not that something was
  // imported.
  EXPECT_EQ(ImportExploreNews(0, explore().c_str()), 1);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0], (Boxes::Box{"Korvid - News",
                                       "This will overwrite all current preferences for news.\nAre you sure?"}));
  EXPECT_STREQ(settings.NewsGrp, "/old/NEWS.GRP");
  EXPECT_FALSE(exists(dataHome() + "NEWS.GRP"));
}

TEST_F(NewsImport, AgreeingCopiesTheFilesAndMakesThemTheBrowsers) {
  // A file already standing at the target must be overwritten, not kept.
  writeFile(dataHome() + "NEWS.CFG", "the previous configuration");
  Boxes boxes(pm::MBID_YES);
  EXPECT_EQ(ImportExploreNews(0, explore().c_str()), 1);
  // The settings are pointed at the copies in the data home, under fixed names, and no longer
  // depend on where the originals lie.
  EXPECT_EQ(std::string(settings.NewsGrp), dataHome() + "NEWS.GRP");
  EXPECT_EQ(std::string(settings.NewsSig), dataHome() + "NEWS.SIG");
  EXPECT_EQ(std::string(settings.NewsCfg), dataHome() + "NEWS.CFG");
  // The OS/2 path of the group file is found beside EXPLORE.INI, in any letter case.
  EXPECT_EQ(readFile(dataHome() + "NEWS.GRP"), "groups");
  EXPECT_EQ(readFile(dataHome() + "NEWS.SIG"), "signature") << "the later key counts";
  EXPECT_EQ(readFile(dataHome() + "NEWS.CFG"), "configuration");
}

TEST_F(NewsImport, MissingFilesAndKeysCopyNothing) {
  writeFile(explore(), lines({"[options]", "NewsGRPFile=/no/such/file"}));
  Boxes boxes(pm::MBID_YES);
  EXPECT_EQ(ImportExploreNews(0, explore().c_str()), 1);
  // The setting moves to the data home even though the source doesn't exist and no file was copied
  // there.
  EXPECT_EQ(std::string(settings.NewsGrp), dataHome() + "NEWS.GRP");
  EXPECT_FALSE(exists(dataHome() + "NEWS.GRP"));
  EXPECT_FALSE(exists(dataHome() + "NEWS.SIG"));
  // The section is looked for before the question is asked, so this call returns 0 and the one box
  // counted at the end comes from the first call.
  writeFile(explore(), lines({"[quicklist]", "NewsGRPFile=/x"}));
  EXPECT_EQ(ImportExploreNews(0, explore().c_str()), 0) << "no [options]";
  EXPECT_EQ(ImportExploreNews(0, (dataHome() + "none").c_str()), 0);
  EXPECT_EQ(boxes.seen.size(), 1u) << "no question without the section";
}

// ---- The dialogs ----

struct DialogSeen {
  std::string path;
  bool addChosen = false;
};

TEST_F(ImportTest, TheExploreDialogStartsFromEtcAndImportsWithTheChoice) {
  // The dialog takes its starting path from ETC, so the variable has to be set before it opens.
  setenv("ETC", dataHome().c_str(), 1);
  freshRoot();
  QuickListAddLink("old", "http://old/");
  // The slash is doubled on purpose: the dialog joins ETC and the file name with one of its own,
  // and dataHome() already ends in one. The path is compared as text below.
  writeFile(dataHome() + "/EXPLORE.INI", kExplore);
  DialogSeen seen;
  auto start = [&] {
    pm::HWND dlg = shownDialog("Korvid - Import QuickList from WebExplorer");
    // Returning false means that the window isn't up yet and the step is to be called again.
    if (!dlg) return false;
    // The path and the chosen button are read before OK, because the controls are gone once the
    // dialog ends.
    seen.path = pm::queryDlgItemText(dlg, IEX_PATH);
    seen.addChosen = pm::sendDlgItemMsg(dlg, IEX_ADD, pm::BM_QUERYCHECK) == 1;
    pm::sendDlgItemMsg(dlg, IEX_REPLACE, pm::BM_CLICK);
    pm::sendMsg(dlg, pm::WM_COMMAND, pm::DID_OK);
    return true;
  };
  whileRunning(start, [] { ImportExploreQuickListDialog(browserState.clientWindow); return 0; });
  // The environment belongs to the whole process, so the variable is taken away again for later
  // tests.
  unsetenv("ETC");
  EXPECT_EQ(seen.path, dataHome() + "/EXPLORE.INI");
  EXPECT_TRUE(seen.addChosen);
  EXPECT_EQ(treeText(), "Korvid QuickList[From WebExplorer[Home page,Mail]]");
}

TEST_F(ImportTest, TheOldQuickListDialogStartsInTheDataHomeAndCancelImportsNothing) {
  freshRoot();
  writeFile(dataHome() + "QUIKLIST.TXT", lines({"x", "A", "http://a/"}));
  std::string path;
  // The first run reads the proposed path and cancels; the second accepts the same path untouched,
  // which shows that the proposal can be used as it stands.
  auto cancel = [&] {
    pm::HWND dlg = shownDialog("Korvid - Import old QuickList");
    if (!dlg) return false;
    path = pm::queryDlgItemText(dlg, IOL_PATH);
    pm::sendMsg(dlg, pm::WM_COMMAND, pm::DID_CANCEL);
    return true;
  };
  whileRunning(cancel, [] { ImportOldQuickListDialog(browserState.clientWindow); return 0; });
  EXPECT_EQ(path, dataHome() + "QUIKLIST.TXT");
  EXPECT_EQ(treeText(), "Korvid QuickList[]");
  auto start = [&] {
    pm::HWND dlg = shownDialog("Korvid - Import old QuickList");
    if (dlg) pm::sendMsg(dlg, pm::WM_COMMAND, pm::DID_OK);
    return dlg != 0;
  };
  whileRunning(start, [] { ImportOldQuickListDialog(browserState.clientWindow); return 0; });
  EXPECT_EQ(treeText(), "Korvid QuickList[Korvid 1.1x QuickList[A]]");
}

TEST_F(ImportTest, BrowseOpensTheFileDialogAndPutsTheChoiceInThePath) {
  // Without ETC the starting path doesn't depend on the machine the test runs on.
  unsetenv("ETC");
  const std::string chosen = dataHome() + "MY.INI";
  writeFile(chosen, "[options]\r\n");
  std::string title, filter, path;
  bool browsed = false;
  // Called again and again, this step passes through three stages: it asks the import dialog to
  // browse, then answers the file chooser that appears, and once the chooser is gone it reads the
  // path and cancels. The chooser is looked for first because the import dialog stays open behind
  // it.
  auto step = [&] {
    if (GtkWidget* chooser = [] {
          GtkWidget* found = nullptr;
          GList* tops = gtk_window_list_toplevels();
          for (GList* l = tops; l; l = l->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
              found = GTK_WIDGET(l->data);
          // The list belongs to the caller, but the windows in it do not, so only the list is
          // freed.
          g_list_free(tops);
          return found;
        }()) {
      title = gtk_window_get_title(GTK_WINDOW(chooser));
      GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
      filter = f ? gtk_file_filter_get_name(f) : "";
      // GTK drops a selection while it still reads the folder: repeated until it holds.
      gchar* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
      if (selected && chosen == selected) gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
      else gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser), chosen.c_str());
      // GTK returns a newly allocated name, or null while nothing is selected; g_free accepts
      // both.
      g_free(selected);
      return false;
    }
    pm::HWND dlg = shownDialog("Korvid - Import News settings from WebExplorer");
    if (!dlg) return false;
    if (!browsed) {
      browsed = true;
      // Posted rather than sent: a sent message would return only after the chooser had closed,
      // and this step, which has to answer the chooser, would be stuck waiting for it.
      pm::postMsg(dlg, pm::WM_COMMAND, INW_BROWSE);   // its loop runs beside this step
      return false;
    }
    path = pm::queryDlgItemText(dlg, INW_PATH);
    pm::sendMsg(dlg, pm::WM_COMMAND, pm::DID_CANCEL);
    return true;
  };
  whileRunning(step, [] { ImportExploreNewsDialog(browserState.clientWindow); return 0; });
  EXPECT_EQ(title, "Korvid - Select EXPLORE.INI file");
  EXPECT_EQ(filter, "*.INI");
  EXPECT_EQ(path, chosen);
}

}  // namespace
