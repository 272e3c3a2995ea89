// The browser's accelerator table (resource 256). A character entry with the Control
// modifier stands for the upper- and the lower-case letter alike.
#include "platform/pmtypes.h"
#include "platform/resources.h"

namespace {

constexpr uint16_t kCtrl = pm::AF_CHAR | pm::AF_CONTROL;
constexpr uint16_t kKey = pm::AF_VIRTUALKEY;

const pm::ACCEL kBrowserAccels[] = {
    {kCtrl, 'D', 1010},  // Open document (URL)
    {kCtrl, 'O', 1012},  // Open file
    {kCtrl, 'B', 2010},  // Backward
    {kCtrl, 'F', 2011},  // Forward
    {kCtrl, 'H', 2013},  // Home page
    {kCtrl, 'S', 2015},  // Find in document
    {kCtrl, 'P', 3060},  // Presentation mode
    {kKey, pm::VK_ESC, 1050},   // Halt loading
    {kCtrl, 'L', 3040},  // Load graphics now
    {kCtrl, 'T', 3010},  // QuickList window to top
    {kCtrl, 'A', 5010},  // Add current document
    {kCtrl, 'Q', 5020},  // Show QuickList
    {kKey, pm::vkF(2), 1014},   // Save as
    {kKey, pm::vkF(3), 1060},   // Exit program
    {kKey, pm::vkF(4), 1015},   // Save to disk
    {kKey, pm::vkF(5), 1013},   // Reload document
};

const bool registered =
    pm::registerAccelTable(0, 256, kBrowserAccels, sizeof kBrowserAccels / sizeof kBrowserAccels[0]);

}  // namespace
