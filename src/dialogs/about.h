// The About box 1200: the moving banner, the program icon, the build label and the lines
// on the rendering engine and the profile layout.
#pragma once
#include <cstdint>

#include "controls/xucontrolwindow.h"
#include "platform/pmtypes.h"

constexpr uint16_t DLG_ABOUT = 1200, DID_ABOUT_ICON = 1201, DID_ABOUT_NAME = 1202,
                   DID_ABOUT_NOTICE1 = 1203, DID_ABOUT_NOTICE2 = 1204, DID_ABOUT_ENGINE = 1205,
                   DID_ABOUT_LINE = 1206, DID_ABOUT_BUILD = 1207, DID_ABOUT_PROFILE = 1209,
                   DID_ABOUT_WEBKIT = 1210;
constexpr int32_t HELP_ABOUT = 5220;

constexpr const char* KORVID_RELEASE = "2.1B1";
constexpr const char* KORVID_BUILD = "Beta 1 (2.440) - July 28, 1998";

// The banner's block, kept for the run and made anew by each showing.
extern XuControlWindow AboutBanner;

// The release that an engine library of that many bytes belongs to; "?.??" for a size in
// no row (-1 included).
const char* EngineReleaseName(int32_t librarySize);

// Shows the box modally over owner; always 1.
int32_t AboutDialog(pm::HWND owner);
// The dialog procedure of template 1200.
pm::MRESULT AboutDialogProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
