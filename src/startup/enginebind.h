// The program's binding to the engine library: loaded at run time once the main frame is on
// the screen, with every entry of the engine's interface forwarded to it.
#pragma once
#include <string>

// The library's file beside the program.
std::string EngineLibraryFile();
// Loads the library, unless it is loaded already, and probes for the optional
// wxViewQueryDocPos (docPosAvailable, docPosEntry); false with the reason when it
// cannot be loaded.
bool BindEngine(std::string* failure);
