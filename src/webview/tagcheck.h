// The check of a loaded page for tags the engine does not show, and the HTML source view;
// both run on worker threads that wait for an engine save through documentEvent.
#pragma once

// Thread entries for pm::beginThread: the scan takes no argument (stack 32768); the source
// view takes the temporary file name from TempFileName as a TempFile made with new, which
// it owns: it discards the file and deletes the record (8192).
void TagScanThread(void* unused);
void SourceViewThread(void* tempName);
