// The browser's accelerator table (resource 256).
#include "platform/pmtypes.h"
#include "platform/resources.h"

namespace {

const pm::ACCEL kBrowserAccels[] = {
    {pm::AF_VIRTUALKEY, pm::vkF(3), 1060},   // Exit program
};

const bool registered =
    pm::registerAccelTable(0, 256, kBrowserAccels, sizeof kBrowserAccels / sizeof kBrowserAccels[0]);

}  // namespace
