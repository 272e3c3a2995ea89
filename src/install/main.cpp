// korvid-install: installs the product that INSTALL.DAT beside it describes. It takes no
// arguments.
#include "install/program.h"

int main() { return InstallMain(); }
