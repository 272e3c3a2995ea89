// The state of the browser window of this process: command line, windows and control
// blocks, the document shown, navigation, and the working copies of the options.
#pragma once
#include <cstdint>

#include "controls/xubuttonbar.h"
#include "controls/xucontainer.h"
#include "controls/xucontrolbar.h"
#include "controls/xucontrolwindow.h"
#include "controls/xuhelp.h"
#include "controls/xuhoverbox.h"
#include "controls/xusplitbar.h"
#include "controls/xustatusbar.h"
#include "engine/wxview.h"
#include "platform/pmtypes.h"
#include "platform/system.h"

constexpr int32_t BROWSER_ARGUMENTS = 10;
constexpr int32_t BROWSER_HISTORY = 2000;

// Every field starts at zero (the record has static lifetime); the main thread owns it.
struct BrowserState {
  // Command line and program.
  int32_t argumentCount;
  char arguments[BROWSER_ARGUMENTS][255];
  char programPath[260];
  char profileFile[260];
  int32_t handOff, startPresentation;
  char startWindowMode;
  char engineLibraryPath[260];
  int32_t engineLibrarySize;
  int32_t docPosAvailable;
  void* docPosEntry;
  char buttonBarOrder[33];

  // Windows and control blocks.
  uintptr_t anchorBlock;
  pm::HWND frameWindow, clientWindow;
  pm::HWND viewWindow;
  pm::HWND pageWindow;
  pm::WndProc pagePreviousProc;
  pm::HWND quickListFrame, quickListClient;
  pm::HWND quickListWindow, quickListListWindow;
  pm::HWND buttonBarWindow;
  pm::HWND urlBarWindow, urlCombo;
  pm::HWND animationWindow;
  pm::HWND splitBarWindow;
  XuStatusBar statusBar, quickListStatusBar;
  XuButtonBar buttonBar;
  XuControlBar urlBar;
  XuSplitBar splitBar;
  XuControlWindow animation;
  XuContainer quickList;
  XuHoverBox hoverBox;
  XuHelp help;

  // Document and navigation.
  char currentUrl[260], documentTitle[260];
  char loadingUrl[260];
  char deferredUrl[260];
  int32_t deferredPending;
  char typedUrl[260];
  int32_t typedPending;
  int32_t requestSize;
  WXLoadRequest request;
  WXLinkRef lastClickLink;
  char lastClickUrl[256];
  char hoverUrl[256];
  int32_t lastPointerX, lastPointerY;
  int32_t currentVisit;
  int32_t historyStack[BROWSER_HISTORY];
  int32_t historyPosition, historyTop;
  int32_t pageShown;
  int32_t historyNavigation;
  int32_t firstLoadSeen;
  int32_t downloadUnderway;
  int32_t downloadStart, downloadShownSecond;
  int32_t suppressEngineMessage;
  int32_t loadProgress;
  int32_t pageOverTls;   // 1 while the page shown came over TLS
  int32_t threadProgress[8];
  char statusText[256];
  int32_t tagCheckPending, tagScanRunning;
  int32_t foundAppletOrObject, foundFrameset, foundScript;
  pm::EventSem documentEvent;

  // Window and option working copies.
  int32_t presentationMode;
  pm::SWP savedFramePosition;
  int32_t animationSize;
  char openDirectory[260], saveDirectory[260];
  int32_t fontItem, fontSizeItem;
  int32_t showHover, beepAtLoad, showButtonBar, showStatusBar, showUrlBar, showAnimWindow,
      quickListShown, useAnimation, useWXAnimation, markUrlText;
  int32_t quickListPosition;
  int32_t autoloadGraphics;
  int32_t findWrap, findForward;
};

// The one record of the process.
extern BrowserState browserState;
