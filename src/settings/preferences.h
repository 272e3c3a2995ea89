// The preferences notebook: dialog 400 with the pages General, Addresses, Display, Viewers
// and External that edit the options, and the ids its templates share with it.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

constexpr uint16_t DLG_PREFERENCES = 400, DID_PREF_NOTEBOOK = 401;
constexpr uint16_t DLG_PREF_GENERAL = 500, DLG_PREF_ADDRESSES = 600, DLG_PREF_DISPLAY = 700,
                   DLG_PREF_VIEWERS = 800, DLG_PREF_EXTERNAL = 900;

// General.
constexpr uint16_t DID_PREF_USEWORKINGDIR = 718, DID_PREF_LOADFROM = 716, DID_PREF_SAVETO = 714,
                   DID_PREF_LOADWILD = 516, DID_PREF_SAVEWILD = 517, DID_PREF_CACHING = 703,
                   DID_PREF_KEEPIMAGES = 704, DID_PREF_CACHEPAGES = 711,
                   DID_PREF_CACHEIMAGES = 712, DID_PREF_THREADS = 701;
// Addresses. The mail server entry is the one the engine sends mail through.
constexpr uint16_t DID_PREF_HOMEPAGE = 125, DID_PREF_RELOADHOME = 103, DID_PREF_GATEWAY = 603,
                   DID_PREF_USEPROXY = 605, DID_PREF_SOCKS = 604, DID_PREF_USESOCKS = 606,
                   DID_PREF_EMAIL = 608, DID_PREF_MAILSERVER = 609, DID_PREF_NEWSSERVER = 610,
                   DID_PREF_NEWSGRP = 1418, DID_PREF_NEWSSIG = 1417, DID_PREF_NEWSCFG = 1419;
// Display.
constexpr uint16_t DID_PREF_COLORTEXT = 502, DID_PREF_COLORLINKS = 503,
                   DID_PREF_COLORVISITED = 504, DID_PREF_COLORBACK = 505,
                   DID_PREF_COLORS = 506, DID_PREF_COLORNUMBER = 250,   // 250 to 253
                   DID_PREF_PALETTE = 801, DID_PREF_INTERNAL = 707, DID_PREF_UNDERLINE = 508,
                   DID_PREF_PREVIEW = 510, DID_PREF_IGNOREERRORS = 803,
                   DID_PREF_GIFPRECISE = 513, DID_PREF_GIFSMEARED = 514,
                   DID_PREF_SHOWQUICKLIST = 717, DID_PREF_PRESMODE = 1427,
                   DID_PREF_FOCUSWEB = 1428, DID_PREF_FOCUSURL = 1429,
                   DID_PREF_FOCUSURLFIRST = 1430, DID_PREF_FOCUSNONE = 1431;
// Viewers.
constexpr uint16_t DID_PREF_VIEWERLIST = 901, DID_PREF_VIEWERTYPE = 902,
                   DID_PREF_VIEWERPROGRAM = 903, DID_PREF_VIEWEREXT = 906,
                   DID_PREF_VIEWERFORMAT = 912, DID_PREF_VIEWERADD = 908,
                   DID_PREF_VIEWERREMOVE = 910, DID_PREF_VIEWERBROWSE = 913;
// External.
constexpr uint16_t DID_PREF_FUNCTIONS = 1902, DID_PREF_TOOLTITLE = 1906,
                   DID_PREF_TOOLPROGRAM = 1911, DID_PREF_TOOLPARAMS = 1420,
                   DID_PREF_TOOLALWAYS = 1912, DID_PREF_TOOLHINT = 1421,
                   DID_PREF_TOOLUPDATE = 1908, DID_PREF_TOOLBROWSE = 1909;

constexpr int32_t HELP_PREFERENCES = 5000;   // the pages' panels follow in steps of 10

// Runs the notebook modally over owner on `settings`: 1 when the user saved the pages
// General, Addresses and Display into the options (the caller then runs ApplySettings),
// 0 for Cancel. The Viewers and External pages change the options at once either way.
int32_t PreferencesDialog(pm::HWND owner);

// The colour number 0 to 15 of a value-set cell (row and column from 1) and back.
int32_t ColorNumberOfCell(int32_t row, int32_t column);
void CellOfColorNumber(int32_t number, int32_t* row, int32_t* column);
