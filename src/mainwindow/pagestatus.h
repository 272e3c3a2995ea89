// The status text, the page-status field with its progress bars and tag marks, and the
// animation's frames.
#pragma once
#include <cstdint>

#include "platform/gpi.h"

// Main thread or a worker with a message queue (the tag scan).
void ShowStatusText(const char* text);
// Only as the answer to XUM_DRAWSTATUSFIELD, into the status bar's recorded space.
void PaintPageStatus();
// Asks the status bar to repaint the page-status field (field 2); any thread with a queue.
void InvalidatePageStatus();
void LoadDefaultAnimation();
// WXM_ANIMCOUNT and WXM_ANIMFRAME: the engine's own frames, when useWXAnimation is 1.
void OnAnimationCount(int32_t count);
void OnAnimationFrame(pm::HBITMAP frame);
