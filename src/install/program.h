// The installer's windows: the main window with the product's picture, the setup dialog
// (1300) and the progress dialog (300), and the program's start and end.
#pragma once
#include <string>

#include "platform/pmtypes.h"

// Reads directory + "INSTALL.DAT" (directory ends in "/"), then opens the main frame,
// whose client asks for the setup at once. False, after the fatal message, when the
// script is missing or cannot be used; nothing is shown then.
bool InstallOpen(const char* directory);
// Releases the picture and the windows after the message loop.
void InstallClose();
// The program: the layer, InstallOpen on the program's directory, the message loop,
// InstallClose. Returns the process's exit status.
int InstallMain();

// A file the script names, from the installer's directory unless its name is absolute.
std::string InstallScriptFile(const char* name);

pm::MRESULT InstallWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
pm::MRESULT SetupDlgProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
pm::MRESULT ProgressDlgProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);

// The text of "Installation cancelled.\n%s is NOT installed." for the product.
std::string InstallCancelledText();
