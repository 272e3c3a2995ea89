// The page's font, font size and image loading: one field of the engine's display options
// changed at a time. Main thread only.
#pragma once
#include <cstdint>

void SetPageFontSize(int32_t size);        // 0 to 3
void SetPageFont(int32_t command);         // 4180 to 4182; others leave the face
void SetImageLoading(int32_t load);        // 0 or 1
// The Autoload graphics state: menu items 3040 and 4210, button 122, autoloadGraphics.
void SetAutoloadGraphics(int32_t on);
