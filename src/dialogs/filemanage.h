// The file shown, when it is local: copy, move and rename through dialog 2400, and delete;
// and the question before a file is replaced.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pmtypes.h"

// The modes of dialog 2400.
constexpr int32_t FILE_COPY = 1, FILE_MOVE = 2, FILE_RENAME = 3;

// The test before every file command: true when the page shown is a "file:" page;
// otherwise "The file must be local !" in a box over owner. Main thread.
bool ShownFileIsLocal(pm::HWND owner);

// Dialog 2400 for the file shown, modal over owner: a copy (replacing the target after a
// question), a move (the copy, then the file shown removed) or a rename within the file's
// folder; a move or a rename then shows the file under its new name. Every failure says so
// and leaves the files as they were; a failed removal after a move leaves both. 1 after OK,
// 0 after Cancel or when the dialog could not be shown. Main thread.
int32_t FileManageDialog(pm::HWND owner, int32_t mode);

// Asks whether the file shown is to be removed (No preselected); on Yes removes it and
// follows the home page, or says "Could not remove file !". Main thread.
void DeleteShownFile(pm::HWND owner);

// True when nothing is at path yet, or when the user, asked over owner in a box titled
// title (No preselected), agreed to replace what is there. Main thread.
bool MayReplaceFile(pm::HWND owner, const char* title, const std::string& path);
