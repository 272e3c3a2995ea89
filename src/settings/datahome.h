// Where the browser keeps its data files: the profile, the QuickList, the followed links
// and the news files.
#pragma once

// KORVID_HOME when it is set; else the program's directory when this user may write
// there; else $XDG_DATA_HOME/korvid/ (~/.local/share/korvid/), made with mode 0700.
// Ends in "/"; computed once. nullptr when none of them can be found or made.
const char* DataHomeDirectory();
