// A child window given another parent keeps its children and their controls working: the
// QuickList's tree moves so between the main window and the floating one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/ctl_container.h"
#include "platform/ctl_entry.h"
#include "platform/internal.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "support/pump.h"

using namespace pm;

namespace {

// Builds a frame holding a container and an entry field under one top-level window, moves it to a
// second one and then back. A record is inserted before the first move and selected after it, so
// the container must still know its contents. The GTK widget pointers show whether the widgets
// themselves travelled or were built anew.
TEST(Reparent, AChildKeepsItsControlsWhenItMovesToAnotherWindow) {
  registerClass("ReparentTestWindow", defWindowProc, 0, 4);
  HWND first = createWindow(HWND_DESKTOP, "ReparentTestWindow", "", WS_VISIBLE, 10, 10, 200, 200, 0, HWND_TOP, 0);
  HWND second = createWindow(HWND_DESKTOP, "ReparentTestWindow", "", WS_VISIBLE, 300, 10, 200, 200, 0, HWND_TOP, 0);
  HWND frame = createWindow(first, "ReparentTestWindow", "", WS_VISIBLE, 0, 0, 150, 150, first, HWND_TOP, 0);
  HWND tree = createWindow(frame, WC_CONTAINER, "", CCS_SINGLESEL | WS_VISIBLE, 1, 1, 140, 140, frame, HWND_TOP, 7);
  HWND entry = createWindow(frame, WC_ENTRYFIELD, "typed", WS_VISIBLE, 1, 1, 100, 20, frame, HWND_TOP, 8);
  testsupport::pumpFor(50);
  auto* record = reinterpret_cast<RECORDCORE*>(sendMsg(tree, CM_ALLOCRECORD, 0, 1));
  RECORDINSERT ri{sizeof(RECORDINSERT), cmaMarker(CMA_END), nullptr, 1, CMA_TOP, 1};
  ASSERT_NE(sendMsg(tree, CM_INSERTRECORD, reinterpret_cast<MPARAM>(record), reinterpret_cast<MPARAM>(&ri)), 0);
  // Kept to compare after the move: an equal pointer means the same widget, not a rebuilt one with
  // the same contents.
  GtkWidget* treeWidget = detail::find(tree)->inner;

  ASSERT_TRUE(setParent(frame, second));
  testsupport::pumpFor(50);
  EXPECT_EQ(queryWindow(frame, QW_PARENT), second);
  EXPECT_EQ(detail::find(tree)->inner, treeWidget);
  EXPECT_TRUE(gtk_widget_is_ancestor(treeWidget, detail::find(second)->widget));
  EXPECT_TRUE(sendMsg(tree, CM_SETRECORDEMPHASIS, reinterpret_cast<MPARAM>(record), mpFrom2Short(1, CRA_SELECTED)));
  // The search for the first selected record returns its pointer, so it must match the record
  // allocated before the move.
  EXPECT_EQ(sendMsg(tree, CM_QUERYRECORDEMPHASIS, reinterpret_cast<MPARAM>(cmaMarker(CMA_FIRST)), CRA_SELECTED),
            reinterpret_cast<MRESULT>(record));
  EXPECT_EQ(queryWindowText(entry), "typed");
  EXPECT_TRUE(isWindowVisible(entry));

  // And back again.
  ASSERT_TRUE(setParent(frame, first));
  EXPECT_TRUE(gtk_widget_is_ancestor(detail::find(tree)->inner, detail::find(first)->widget));
  // The frame is a child of this window again, so it and its controls end here too.
  destroyWindow(first);
  destroyWindow(second);
}

}  // namespace
