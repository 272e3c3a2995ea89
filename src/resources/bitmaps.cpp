// Small bitmaps in the 16 colours: the QuickList tree's marks (148, 149, 10 x 10) and
// item icons (150 to 154, 16 x 16, one per icon kind: folder, web page, mail, ftp,
// local file), and the page-status marks (160 to 163, 24 x 24).
#include "platform/resources.h"

namespace {

// 148. Tree mark of a closed folder: a box with a plus.
const char* const kTreeCollapsed[] = {
    "10 10 4 1",
    "# c #000000",
    "w c #FFFFFF",
    "g c #808080",
    "  c None",
    "ggggggggg ",
    "gwwwwwwwg ",
    "gwww#wwwg ",
    "gwww#wwwg ",
    "gw#####wg ",
    "gwww#wwwg ",
    "gwww#wwwg ",
    "gwwwwwwwg ",
    "ggggggggg ",
    "          ",
};

// 149. Tree mark of a open folder: a box with a minus.
const char* const kTreeExpanded[] = {
    "10 10 4 1",
    "# c #000000",
    "w c #FFFFFF",
    "g c #808080",
    "  c None",
    "ggggggggg ",
    "gwwwwwwwg ",
    "gwwwwwwwg ",
    "gwwwwwwwg ",
    "gw#####wg ",
    "gwwwwwwwg ",
    "gwwwwwwwg ",
    "gwwwwwwwg ",
    "ggggggggg ",
    "          ",
};

// 150. QuickList folder: a yellow folder.
const char* const kFolder[] = {
    "16 16 5 1",
    "# c #000000",
    "w c #FFFFFF",
    "y c #FFFF00",
    "o c #808000",
    "  c None",
    "                ",
    "                ",
    "######          ",
    "#yyyyy#         ",
    "#oooooo######## ",
    "#wwwwwwwwwwwwww ",
    "#yyyyyyyyyyyyy# ",
    "#yyyyyyyyyyyyy# ",
    "#yyyyyyyyyyyyy# ",
    "#yyyyyyyyyyyyy# ",
    "#yyyyyyyyyyyyy# ",
    "#yyyyyyyyyyyyy# ",
    "#oooooooooooooo ",
    "                ",
    "                ",
    "                ",
};

// 151. Link to a web page: a page with a globe.
const char* const kWebPage[] = {
    "16 16 6 1",
    "# c #000000",
    "w c #FFFFFF",
    "g c #808080",
    "b c #0000FF",
    "G c #00FF00",
    "  c None",
    "  ########      ",
    "  #wwwwww#      ",
    "  #wwwwww#g     ",
    "  #wwwwww#gg    ",
    "  #wwwwww#####  ",
    "  #wwwwwwwww#   ",
    "  #wggg######   ",
    "  #www#bbbbb#   ",
    "  #wg#bbGGbbb#  ",
    "  #ww#bbGbbbb#  ",
    "  #ww#bbbbGbb#  ",
    "  #ww#bbbbGGb#  ",
    "  #ww#bbGbbbb#  ",
    "  #www#bbbbb#   ",
    "  ###########   ",
    "                ",
};

// 152. Link to a mail address: an envelope.
const char* const kMailAddress[] = {
    "16 16 3 1",
    "# c #000000",
    "w c #FFFFFF",
    "  c None",
    "                ",
    "                ",
    "                ",
    "################",
    "###wwwwwwwwww###",
    "#ww#wwwwwwww#ww#",
    "#www#wwwwww#www#",
    "#wwww##ww##wwww#",
    "#wwwwww##wwwwww#",
    "#wwwwwwwwwwwwww#",
    "#wwwwwwwwwwwwww#",
    "#wwwwwwwwwwwwww#",
    "################",
    "                ",
    "                ",
    "                ",
};

// 153. Link to an ftp server: a page with a download arrow.
const char* const kFtpServer[] = {
    "16 16 6 1",
    "# c #000000",
    "w c #FFFFFF",
    "g c #808080",
    "r c #FF0000",
    "R c #800000",
    "  c None",
    "  ########      ",
    "  #wwwwww#      ",
    "  #wwwwww#g     ",
    "  #wwwwww#gg    ",
    "  #wwwwww#####  ",
    "  #wwwRRRRww#   ",
    "  #wwwRrrRww#   ",
    "  #wwwRrrRww#   ",
    "  #wwwRrrRww#   ",
    "  #RRRrrrrRRR   ",
    "  #wRrrrrrrR#   ",
    "  #wwRrrrrRw#   ",
    "  #wwwRrrRww#   ",
    "  #wwwwRRwww#   ",
    "  ###########   ",
    "                ",
};

// 154. Link to a local file: a page of text.
const char* const kLocalFile[] = {
    "16 16 4 1",
    "# c #000000",
    "w c #FFFFFF",
    "g c #808080",
    "  c None",
    "  ########      ",
    "  #wwwwww#      ",
    "  #wwwwww#g     ",
    "  #wwwwww#gg    ",
    "  #wwwwww#####  ",
    "  #wwwwwwwww#   ",
    "  #w#########   ",
    "  #wwwwwwwww#   ",
    "  #wgggggggw#   ",
    "  #wwwwwwwww#   ",
    "  #wgggggggg#   ",
    "  #wwwwwwwww#   ",
    "  #wggggggww#   ",
    "  #wwwwwwwww#   ",
    "  ###########   ",
    "                ",
};

// 160. Mark: an applet or object was found; a round olive emblem.
const char* const kAppletMark[] = {
    "24 24 4 1",
    ". c #CCCCCC",
    "# c #000000",
    "y c #FFFF00",
    "o c #808000",
    "........................",
    "........................",
    "........########........",
    "......##oooooooo##......",
    ".....#oooyyyyyyooo#.....",
    "....#ooyyoooooooooo#....",
    "...#ooyyoooooooooooo#...",
    "...#oyyooooooooooooo#...",
    "..#ooyooooooooooooooo#..",
    "..#oyoooooooooooooooo#..",
    "..#oyoooooooooooooooo#..",
    "..#oyoooooooooooooooo#..",
    "..#oyoooooooooooooooo#..",
    "..#oyoooooooooooooooo#..",
    "..#oyoooooooooooooooo#..",
    "..#oooooooooooooooooo#..",
    "...#oooooooooooooooo#...",
    "...#oooooooooooooooo#...",
    "....#oooooooooooooo#....",
    ".....#oooooooooooo#.....",
    "......##oooooooo##......",
    "........########........",
    "........................",
    "........................",
};

// 161. Mark: a frameset was found; a window divided into panes.
const char* const kFramesetMark[] = {
    "24 24 5 1",
    ". c #CCCCCC",
    "# c #000000",
    "w c #FFFFFF",
    "g c #808080",
    "B c #000080",
    "........................",
    "........................",
    ".######################.",
    ".#BBBBBBBBBBBBBBBBBBBB#.",
    ".#BBBBBBBBBBBBBBBBBBBB#.",
    ".#BBBBBBBBBBBBBBBBBBBB#.",
    ".######################.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".#wgggggw#wwgggggggwww#.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".#wgggggw#wwgggggggwww#.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".#wgggggw##############.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".#wwwwwww#wwggggggggww#.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".#wwwwwww#wwggggggggww#.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".#wwwwwww#wwwwwwwwwwww#.",
    ".######################.",
    "........................",
    "........................",
};

// 162. Mark: a script was found; the round olive emblem with an S.
const char* const kScriptMark[] = {
    "24 24 5 1",
    ". c #CCCCCC",
    "# c #000000",
    "w c #FFFFFF",
    "y c #FFFF00",
    "o c #808000",
    "........................",
    "........................",
    "........########........",
    "......##oooooooo##......",
    ".....#oooyyyyyyooo#.....",
    "....#ooyyoooooooooo#....",
    "...#ooyyoooooooooooo#...",
    "...#oyyooooooooooooo#...",
    "..#ooyooooowwwwoooooo#..",
    "..#oyooooowwoowwooooo#..",
    "..#oyooooowwooooooooo#..",
    "..#oyoooooowwoooooooo#..",
    "..#oyooooooowwwoooooo#..",
    "..#oyooooooooowwooooo#..",
    "..#oyooooowwoowwooooo#..",
    "..#oooooooowwwwoooooo#..",
    "...#oooooooooooooooo#...",
    "...#oooooooooooooooo#...",
    "....#oooooooooooooo#....",
    ".....#oooooooooooo#.....",
    "......##oooooooo##......",
    "........########........",
    "........................",
    "........................",
};

// 163. Mark: nothing of its kind was found; empty pale grey.
const char* const kNothingMark[] = {
    "24 24 1 1",
    ". c #CCCCCC",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
};

// One bitmap to register: its resource number and its picture in XPM form. The entry holds no
// width, height or colour count, because the first string of the picture carries them: "16 16 6 1"
// means 16 columns, 16 rows, 6 colours and one character per pixel. To change the size or palette
// of a picture, edit that string together with the strings after it; neither this struct nor the
// table below has to change.
struct Image {
  // The number that the bitmap is registered under. Keep it distinct within the table: nothing
  // here checks for a number used twice. The item icons fill 150 to 154 without a gap, and 155 to
  // 159 do not occur in the table.
  uint32_t id;
  // Points at the first string of the array, so the array's length is lost here and the XPM header
  // has to be right. The strings number one header plus the colours plus the rows: kTreeCollapsed
  // has 1 + 4 + 10 = 15, kWebPage 1 + 6 + 16 = 23, kNothingMark 1 + 1 + 24 = 26. A header that
  // promises more would send its reader past the end of the array. A row needs the full width, and
  // only characters that the colour lines define.
  const char* const* xpm;
};
// A picture above takes effect only through its entry here; a new array alone is never registered.
// The order of the entries decides nothing but the order of registration. The table and the
// pictures are constants with static storage: they are complete before registerImages can run, and
// they stay in place until the program ends, so the pointers handed over do not go stale.
const Image kImages[] = {
    {148, kTreeCollapsed}, {149, kTreeExpanded}, {150, kFolder}, {151, kWebPage},
    {152, kMailAddress}, {153, kFtpServer}, {154, kLocalFile}, {160, kAppletMark},
    {161, kFramesetMark}, {162, kScriptMark}, {163, kNothingMark},
};

// True only when every registration succeeded; the result does not tell which one failed. Nothing
// is undone after a failure, so the bitmaps that did register remain registered.
bool registerImages() {
  bool ok = true;
  // The call stands to the left of && so that it is made for each entry, even after a failure.
  // Suppose 149 fails: ok becomes false, then 150 succeeds and true && false keeps ok false, so
  // the failure sticks while the rest still register. With the operands swapped, the false ok
  // would skip the calls for 150 to 163.
  for (const Image& i : kImages) ok = pm::registerBitmap(0, i.id, i.xpm) && ok;
  return ok;
}

// Initialising this constant is what runs the registration; no other code has to call it. The
// order of such initialisers across source files is not fixed, so pm::registerBitmap has to work
// even when it is called before other files have set up their own globals. No name in this file is
// visible outside it, so a linker has no symbol by which to pull it out of a static library; the
// object has to be linked in directly.
const bool registered = registerImages();

}  // namespace
