// The installer's process-wide state: the script read at start, the choices of the setup
// dialog and what the main thread and the worker share while files are copied.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/gpi.h"
#include "platform/pmtypes.h"

constexpr int32_t INSTALL_MAX_FILES = 100;
constexpr int32_t INSTALL_MAX_OBJECTS = 100;

struct InstallFileEntry {
  char name[80];       // relative to the source directory, "\" separating folders
  int32_t weight;      // its share of the progress bar
};

struct WpsObjectEntry {
  char objectClass[80];
  char title[80];
  char setup[80];
  char location[80];
};

struct InstallScript {
  char productName[260];
  char sourceDirectory[260];
  char targetDirectory[260];
  char bitmapFile[260];
  char informationFile[260];
  int32_t fileCount;
  int32_t totalWeight;
  int32_t objectCount;
  InstallFileEntry files[INSTALL_MAX_FILES];
  WpsObjectEntry objects[INSTALL_MAX_OBJECTS];
  char readmeFile[260];
};

// The main window's class and the resources of the installer (module 0).
inline constexpr const char* INSTALL_CLASS = "Ostrelinstaller 0.000";
constexpr uint16_t INSTALL_RES_ICON = 256;
constexpr uint16_t INSTALL_DLG_SETUP = 1300;
constexpr uint16_t INSTALL_DLG_PROGRESS = 300;
constexpr uint16_t INSTALL_CMD_SETUP = 999;

struct InstallState {
  InstallScript script;
  std::string directory;              // where INSTALL.DAT lies, with its final "/"
  bool workerEnded = false;           // the worker has ended and was waited for
  bool stopAsked = false;             // the user chose to stop; the worker is ending
  int32_t createObjects = 0;          // 1 when "Create WPS objects" was ticked
  std::atomic<int32_t> running{0};    // 1 while the worker may go on
  int workerThread = 0;
  pm::HBITMAP bitmap = nullptr;       // the main window's picture, nullptr for none
  pm::HWND mainWindow = 0;            // the client of the main frame
  pm::HWND progressDialog = 0;
  // The stop question holds the worker at its next check while it is open.
  std::mutex pauseMutex;
  std::condition_variable pauseChanged;
  bool paused = false;
};
extern InstallState install;

// Clears the script and every choice, as at the program's start.
void InstallResetState();
