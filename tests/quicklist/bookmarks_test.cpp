// Bookmark files of other browsers: a file as they write it, the round trip through the
// export, a full QuickList, and files that are no bookmark files or are damaged.
#include <string>
#include <vector>

#include "quicklist/bookmarks.h"
#include "quicklist/fixture.h"
#include "support/boxes.h"

namespace {

using namespace qltest;
using testsupport::Boxes;

// As a major browser exports it: the toolbar folder with its description, folders three
// deep, entities, icons, a link without ADD_DATE and a separator.
const std::string kBrowserFile = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<meta http-equiv="Content-Security-Policy"
      content="default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'"></meta>
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>

<DL><p>
    <DT><H3 ADD_DATE="1700000000" LAST_MODIFIED="1700086400" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks Toolbar</H3>
    <DD>Add bookmarks to this folder to see them displayed on the Bookmarks Toolbar
    <DL><p>
        <DT><A HREF="https://www.mozilla.org/about/" ADD_DATE="1600000000" LAST_MODIFIED="1600000000" ICON_URI="https://www.mozilla.org/favicon.ico" ICON="data:image/png;base64,iVBORw0KGgo=">Mozilla &amp; Friends</A>
        <DT><H3 ADD_DATE="1700000000" LAST_MODIFIED="1700000000">Level 2</H3>
        <DL><p>
            <DT><H3>Level 3</H3>
            <DL><p>
                <DT><A HREF="https://example.com/?a=1&amp;b=2" ADD_DATE="1690000000000" LAST_VISIT="1690000000000000">Caf&eacute; &lt;3 &#39;quoted&#39; &#x263A;</A>
                <DD>A description of a link has no field to go into
            </DL><p>
        </DL><p>
    </DL><p>
    <HR>
    <DT><A HREF="mailto:someone@example.com" ADD_DATE="not a date">Write</A>
    <DT><A HREF="http://nodate.example/">No date</A>
</DL>
)";

class BookmarksTest : public QuickListTest {
 protected:
  std::string path() { return dataHome() + "bookmarks.html"; }
  QuickListItem* add(QuickListItem* folder, int32_t kind, const char* title, const char* link,
                     const char* first, const char* latest, int32_t visits) {
    QuickListItem* i = kind == QUICKLIST_FOLDER ? QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, folder)
                                                : QuickListInsertLink(QUICKLIST_LAST_IN_FOLDER, folder);
    QuickListFillItem(i, kind, title, link);
    setField(i->firstVisit, first);
    setField(i->latestVisit, latest);
    i->visits = visits;
    QuickListShowItem(i);
    return i;
  }
  // Every field of every item below folder, one item a line.
  std::string fields(QuickListItem* folder) {
    std::string out;
    for (QuickListItem* i = QuickListFirstChild(folder); i; i = QuickListNextSibling(i)) {
      out += std::to_string(i->kind) + "|" + i->title + "|" + i->link + "|" + i->firstVisit + "|" +
             i->latestVisit + "|" + std::to_string(i->visits) + "\n";
      if (i->kind == QUICKLIST_FOLDER) out += "[\n" + fields(i) + "]\n";
    }
    return out;
  }
  UtcZone utc;
};

TEST_F(BookmarksTest, AFileAsBrowsersWriteItGoesIntoImportedBookmarks) {
  freshRoot();
  QuickListAddLink("mine", "http://mine/");
  writeFile(path(), kBrowserFile);
  Boxes boxes;
  EXPECT_EQ(ImportBookmarks(0, path().c_str()), 1);
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_EQ(treeText(),
            "Korvid QuickList[mine,Imported bookmarks[Bookmarks Toolbar[Mozilla & Friends,Level 2[Level 3["
            "Caf\xC3\xA9 <3 'quoted' \xE2\x98\xBA]]],Write,No date]]");
  QuickListItem* toolbar = find("Bookmarks Toolbar");
  EXPECT_STREQ(toolbar->link, "Add bookmarks to this folder to see them displayed on the Bookmarks Toolbar");
  EXPECT_STREQ(toolbar->firstVisit, "20231114");
  EXPECT_STREQ(toolbar->latestVisit, "20231115");
  EXPECT_STREQ(find("Level 3")->link, "-----------");
  QuickListItem* mozilla = find("Mozilla & Friends");
  EXPECT_STREQ(mozilla->link, "https://www.mozilla.org/about/");
  EXPECT_STREQ(mozilla->firstVisit, "20200913");
  EXPECT_EQ(mozilla->latestVisit, today()) << "LAST_MODIFIED is no visit";
  QuickListItem* cafe = find("Caf\xC3\xA9 <3 'quoted' \xE2\x98\xBA");
  EXPECT_STREQ(cafe->link, "https://example.com/?a=1&b=2");
  EXPECT_STREQ(cafe->firstVisit, "20230722") << "milliseconds";
  EXPECT_STREQ(cafe->latestVisit, "20230722") << "microseconds";
  EXPECT_EQ(find("Write")->firstVisit, today());
  EXPECT_EQ(find("No date")->firstVisit, today());
  EXPECT_EQ(find("No date")->visits, 0);
  EXPECT_EQ(readFile(path()), kBrowserFile) << "the file is only read";
}

TEST_F(BookmarksTest, AnExportedTreeImportsBackEqual) {
  QuickListItem* root = freshRoot();
  add(root, QUICKLIST_LINK, "Plain", "http://plain/", "20200101", "20240229", 5);
  QuickListItem* f = add(root, QUICKLIST_FOLDER, "Folder \"quoted\" & <marked>", "A comment & more",
                         "20190704", "20190705", 0);
  add(f, QUICKLIST_LINK, "Mail", "mailto:a@b?subject=x&body=<y>", "20210101", "20210102", 1);
  QuickListItem* g = add(f, QUICKLIST_FOLDER, "Inner", "--------------", "20220101", "20220101", 0);
  add(g, QUICKLIST_LINK, "\xC3\x85ngstr\xC3\xB6m \xE2\x82\xAC", "file:///tmp/a%20b.html", "20230101", "20230102", 99);
  add(g, QUICKLIST_FOLDER, "Empty", "-----------", "20230101", "20230101", 0);
  add(f, QUICKLIST_FOLDER, "No comment", "", "20230101", "20230101", 0);
  add(root, QUICKLIST_LINK, "", "http://untitled/", "20240101", "20240101", 0);
  const std::string before = fields(root);
  ASSERT_EQ(ExportBookmarks(0, path().c_str()), 1);
  std::string file = readFile(path());
  EXPECT_EQ(file.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n", 0), 0u);
  EXPECT_NE(file.find("<H1>Korvid QuickList</H1>\r\n"), std::string::npos);

  QuickListRemoveAll();
  freshRoot();
  ASSERT_EQ(ImportBookmarks(0, path().c_str()), 1);
  EXPECT_EQ(fields(find("Imported bookmarks")), before);
}

TEST_F(BookmarksTest, AFullQuickListTakesWhatFitsAndSaysHowManyLinksItCouldNot) {
  QuickListItem* root = freshRoot();
  for (int i = 0; i < 244; ++i) QuickListAddLink("filler", "http://f/");
  writeFile(path(), kBrowserFile);
  Boxes boxes;
  EXPECT_EQ(ImportBookmarks(0, path().c_str()), 1);
  EXPECT_EQ(treeText().substr(treeText().find("Imported")),
            "Imported bookmarks[Bookmarks Toolbar[Mozilla & Friends,Level 2[Level 3[]]]]]");
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0], (Boxes::Box{"Korvid - Information",
                                       "The QuickList is full: 3 links could not be added.\n<" + path() + ">"}));
  EXPECT_EQ(QuickListParent(find("Imported bookmarks")), root);
}

TEST_F(BookmarksTest, TenThousandLinksIntoAFullTreeAreCountedAndNotKept) {
  freshRoot();
  std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
  for (int i = 0; i < 10000; ++i)
    file += "<DT><A HREF=\"http://example.com/" + std::to_string(i) + "\" ADD_DATE=\"1700000000\">Link " +
            std::to_string(i) + "</A>\n";
  file += "</DL><p>\n";
  writeFile(path(), file);
  Boxes boxes;
  EXPECT_EQ(ImportBookmarks(0, path().c_str()), 1);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "The QuickList is full: 9752 links could not be added.\n<" + path() + ">");
  EXPECT_EQ(browserState.quickList.count, QUICKLIST_PLACES);
  EXPECT_NE(find("Link 247"), nullptr);
}

TEST_F(BookmarksTest, FilesWithoutBookmarksAddNothingAndSaySo) {
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"a page", "<html><body><p>Hello</p><a name=\"anchor\">no address</a></body></html>"},
      {"binary", std::string("\x00\xFF\xFE<\x01\x02 DL", 10)},
      {"only lists", "<DL><p><DL><p></DL></DL>"},
  };
  freshRoot();
  for (const auto& c : cases) {
    writeFile(path(), c.file);
    Boxes boxes;
    EXPECT_EQ(ImportBookmarks(0, path().c_str()), 0) << c.what;
    ASSERT_EQ(boxes.seen.size(), 1u) << c.what;
    EXPECT_EQ(boxes.seen[0].text, "The file holds no bookmarks.\n<" + path() + ">") << c.what;
    EXPECT_EQ(treeText(), "Korvid QuickList[]") << c.what;
  }
  Boxes boxes;
  EXPECT_EQ(ImportBookmarks(0, (dataHome() + "none.html").c_str()), 0);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Could not read the bookmark file.\n<" + dataHome() + "none.html>");
}

TEST_F(BookmarksTest, OddButReadableFiles) {
  const struct {
    const char* what;
    std::string file, tree;
  } cases[] = {
      {"links outside any list", "<A HREF=\"http://a/\">A</A><A HREF=\"http://b/\">B</A>",
       "Imported bookmarks[A,B]"},
      {"a heading without its list", "<DL><DT><H3>F</H3><DT><A HREF=\"x\">in the outer list</A></DL>",
       "Imported bookmarks[F[],in the outer list]"},
      {"nothing closed", "<DL><DT><H3>F</H3><DL><DT><A HREF=\"x\">a<DT><A HREF=\"y\">b",
       "Imported bookmarks[F[a,b]]"},
      {"closing more than opened", "</DL></DL><DL><DT><A HREF=\"x\">a</A></DL></DL></DL>",
       "Imported bookmarks[a]"},
      {"Latin-1 without a charset", "<DL><DT><A HREF=\"x\">Caf\xE9</A></DL>", "Imported bookmarks[Caf\xC3\xA9]"},
      {"a title over lines", "<DL><DT><A HREF=\"x\">one\r\n  two</A></DL>", "Imported bookmarks[one   two]"},
      {"a long title", "<DL><DT><A HREF=\"x\">" + std::string(5000, 'x') + "</A></DL>",
       "Imported bookmarks[" + std::string(127, 'x') + "]"},
  };
  for (const auto& c : cases) {
    QuickListRemoveAll();
    freshRoot();
    writeFile(path(), c.file);
    Boxes boxes;
    EXPECT_EQ(ImportBookmarks(0, path().c_str()), 1) << c.what;
    EXPECT_EQ(treeText(), "Korvid QuickList[" + c.tree + "]") << c.what;
  }
}

TEST_F(BookmarksTest, DescriptionsKeepNoBlanksWhereTheFieldCutsThem) {
  freshRoot();
  writeFile(path(), "<DL><DT><H3>F</H3><DD>" + std::string(120, 'x') + std::string(10, ' ') + "tail\n"
                    "<DL><DT><A HREF=\"u\">a" + std::string(1, '\0') + "b</A></DL></DL>");
  Boxes boxes;
  ASSERT_EQ(ImportBookmarks(0, path().c_str()), 1);
  EXPECT_EQ(std::string(find("F")->link), std::string(120, 'x'));
  EXPECT_NE(find("a b"), nullptr) << "the parser reads a zero byte as a blank: " << treeText();
  // What the import gave exports and imports back the same.
  std::string before = fields(find("Imported bookmarks"));
  ASSERT_EQ(ExportBookmarks(0, path().c_str()), 1);
  QuickListRemoveAll();
  freshRoot();
  ASSERT_EQ(ImportBookmarks(0, path().c_str()), 1);
  // The new "Imported bookmarks" holds the exported one.
  EXPECT_EQ(fields(QuickListFirstChild(find("Imported bookmarks"))), before);
}

TEST_F(BookmarksTest, AFileCutAnywhereImportsWhatCameBeforeTheCut) {
  for (size_t n = 0; n <= kBrowserFile.size(); n += 7) {
    QuickListRemoveAll();
    freshRoot();
    writeFile(path(), kBrowserFile.substr(0, n));
    Boxes boxes;
    ImportBookmarks(0, path().c_str());
    QuickListItem* imported = find("Imported bookmarks");
    std::string tree = imported ? subtreeText(imported) : "";
    EXPECT_LE(browserState.quickList.count, 11) << n;
    EXPECT_EQ(tree.find("No date"), n + 10 < kBrowserFile.size() ? std::string::npos : tree.find("No date")) << n;
  }
}

TEST_F(BookmarksTest, AnEmptyTreeExportsAnEmptyListAndABadPlaceSaysSo) {
  ASSERT_EQ(ExportBookmarks(0, path().c_str()), 1);
  EXPECT_NE(readFile(path()).find("<H1>Bookmarks</H1>\r\n<DL><p>\r\n</DL><p>\r\n"), std::string::npos);
  Boxes boxes;
  const std::string bad = dataHome() + "no/such/folder/b.html";
  EXPECT_EQ(ExportBookmarks(0, bad.c_str()), 0);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Could not write the bookmark file.\n<" + bad + ">");
}

}  // namespace
