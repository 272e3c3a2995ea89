// The browser's pointers, 32 x 32 in black and white on a transparent ground, with their
// hot spots counted from the lower left.
#include "platform/resources.h"

namespace {

// 300. Pointer while a page loads: an arrow with a small clock; hot spot at the tip.
const char* const kLoadingArrow[] = {
    "32 32 3 1",
    "# c #000000",
    "w c #FFFFFF",
    "  c None",
    "                                ",
    "                                ",
    " #                              ",
    " ##                             ",
    " #w#                            ",
    " #ww#                           ",
    " #www#                          ",
    " #wwww#                         ",
    " #wwwww#                        ",
    " #wwwwww#                       ",
    " #wwwwwww#                      ",
    " #wwwwwwww#                     ",
    " #wwwwwwwww#                    ",
    " #wwwwww#####                   ",
    " #www#ww#                       ",
    " #ww##ww#                       ",
    " #w#  #ww#                      ",
    " ##   #ww#                      ",
    " #     #ww#       ##            ",
    "       #ww#     ##ww##          ",
    "        ##     #wwwwww#         ",
    "              #wwww#www#        ",
    "              #wwww#www#        ",
    "             #wwwww#wwww#       ",
    "             #wwwww###ww#       ",
    "              #wwwwwwww#        ",
    "              #wwwwwwww#        ",
    "               #wwwwww#         ",
    "                ##ww##          ",
    "                  ##            ",
    "                                ",
    "                                ",
};

// 310. Pointer over a link while a page loads: an upward arrow over a page with a
// folded corner and a small clock; hot spot at the arrow's tip.
const char* const kLoadingLink[] = {
    "32 32 3 1",
    "# c #000000",
    "w c #FFFFFF",
    "  c None",
    "    #                           ",
    "   #w#                          ",
    "  #www#                         ",
    " #wwwww#                        ",
    "###www###                       ",
    "  #www#                         ",
    "  #www#                         ",
    "  #www#                         ",
    "    #www#                       ",
    "  ##########                    ",
    "  #wwwwwwww#                    ",
    "  #wwwwwwww##                   ",
    "  #wwwwwwww#w#                  ",
    "  #wwwwwwww#ww#                 ",
    "  #wwwwwwww######               ",
    "  #wwwwwwwwwwww#                ",
    "  #wwwwwwwwwwww#                ",
    "  #wwwwwwwwwwww#                ",
    "  #ww#########w#     ##         ",
    "  #wwwwwwwwwwww#   ##ww##       ",
    "  #wwwwwwwwwwww#  #wwwwww#      ",
    "  #ww#########w# #wwww#www#     ",
    "  #wwwwwwwwwwww# #wwww#www#     ",
    "  #wwwwwwwwwwww##wwwww#wwww#    ",
    "  #ww#########w##wwwww###ww#    ",
    "  #wwwwwwwwwwww# #wwwwwwww#     ",
    "  #wwwwwwwwwwww# #wwwwwwww#     ",
    "  #wwwwwwwwwwww#  #wwwwww#      ",
    "  ##############   ##ww##       ",
    "                     ##         ",
    "                                ",
    "                                ",
};

// 320. Pointer over a mail link: an arrow with a stamped envelope; hot spot at the tip.
const char* const kMailLink[] = {
    "32 32 3 1",
    "# c #000000",
    "w c #FFFFFF",
    "  c None",
    "                                ",
    "                                ",
    " #                              ",
    " ##                             ",
    " #w#                            ",
    " #ww#                           ",
    " #www#                          ",
    " #wwww#                         ",
    " #wwwww#                        ",
    " #wwwwww#                       ",
    " #wwwwwww#                      ",
    " #wwwwwwww#                     ",
    " #wwwwwwwww#                    ",
    " #wwwwww#####                   ",
    " #www#ww#                       ",
    " #ww##ww#                       ",
    " #w#  #ww#                      ",
    " ##   #ww#                      ",
    " #     #ww##################### ",
    "       #ww###wwwwwwwwwwwwwwww## ",
    "        ## #w##wwwwwwwwww####w# ",
    "           #www#wwwwwwwww####w# ",
    "           #wwww#wwwwwwww####w# ",
    "           #wwwww##wwww######w# ",
    "           #wwwwwww#ww#wwwwwww# ",
    "           #wwwwwwww##wwwwwwww# ",
    "           #wwwwwwwwwwwwwwwwww# ",
    "           #wwwwwwwwwwwwwwwwww# ",
    "           #wwwwwwwwwwwwwwwwww# ",
    "           #wwwwwwwwwwwwwwwwww# ",
    "           #################### ",
    "                                ",
};

// Each image is a list of strings in XPM form. The first one, "32 32 3 1", gives the width, the
// height, the number of colours and the characters per pixel; three colour lines and 32 rows of 32
// characters follow, 36 strings in all. No length is passed with the array, so the header has to
// agree with what follows it: a row dropped without changing the header would send a reader past
// the end. The colour None marks the pixels that stay transparent.
bool registerPointers() {
  // The last two arguments are the hot spot, x from the left and y from the bottom, while the rows
  // are written from the top. A pixel in row r, counted from 0, therefore has y = 31 - r. The tip
  // of kLoadingArrow is in row 2, column 1, which gives 1, 29, and kMailLink has its tip in the
  // same place. The tip of kLoadingLink is in row 0, column 4, which gives 4, 31. Moving a drawing
  // inside its grid means working out these numbers again, or clicks will land beside the visible
  // tip.
  return pm::registerPointer(0, 300, kLoadingArrow, 1, 29) &&
         pm::registerPointer(0, 310, kLoadingLink, 4, 31) &&
         pm::registerPointer(0, 320, kMailLink, 1, 29);
}

// Runs registerPointers while the program's static objects are set up, so the pointers are
// registered without an explicit call. A false result means that one call failed and that those
// after it were skipped: if 310 fails, 300 is registered and 320 isn't. The unnamed namespace
// keeps this name apart from the constants called registered in the other resource files.
const bool registered = registerPointers();

}  // namespace
