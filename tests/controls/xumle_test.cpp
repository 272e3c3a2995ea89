// Multi-line entry transfers: texts larger than one transfer buffer go in and come out in
// the chunk sizes of the two directions, line breaks and insertion point intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/xuharness.h"
#include "controls/xumle.h"
#include "platform/ctl_mle.h"

namespace {

using namespace pm;

struct Transfer {
  uint32_t msg;
  int32_t asked;   // bytes the call asked for
  int32_t moved;   // bytes it moved
};
std::vector<Transfer> transfers;
WndProc mleProc = nullptr;

// Records the transfer messages on their way to the field.
MRESULT recordingProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg != MLM_IMPORT && msg != MLM_EXPORT) return mleProc(hwnd, msg, mp1, mp2);
  int32_t asked = msg == MLM_IMPORT ? static_cast<int32_t>(mp2) : *reinterpret_cast<int32_t*>(mp2);
  MRESULT moved = mleProc(hwnd, msg, mp1, mp2);
  transfers.push_back(Transfer{msg, asked, static_cast<int32_t>(moved)});
  return moved;
}

class XuMle : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = std::make_unique<xutest::Owner>(300, 200);
    field = createWindow(owner->hwnd, WC_MLE, "", WS_VISIBLE, 0, 0, 300, 200, owner->hwnd,
                         HWND_TOP, 5);
    ASSERT_NE(field, 0u);
    mleProc = subclassWindow(field, recordingProc);
    transfers.clear();
  }
  std::vector<int32_t> asked(uint32_t msg) const {
    std::vector<int32_t> out;
    for (const Transfer& t : transfers)
      if (t.msg == msg) out.push_back(t.asked);
    return out;
  }
  std::unique_ptr<xutest::Owner> owner;
  HWND field = 0;
};

// Numbered lines with CR LF, about bytes long; "é" makes some chunk ends fall inside a
// character and others between CR and LF.
std::string lines(size_t bytes) {
  std::string text;
  for (int n = 0; text.size() < bytes; ++n) text += "line " + std::to_string(n) + " caf\xC3\xA9\r\n";
  return text;
}

TEST_F(XuMle, LargeTextGoesInAndComesOutInChunks) {
  const std::string text = lines(150000);
  const auto length = static_cast<int32_t>(text.size());
  ASSERT_EQ(XuMleImport(field, text.data(), length), 1);
  EXPECT_EQ(asked(MLM_IMPORT), (std::vector<int32_t>{65535, 65535, length - 2 * 65535}));
  ASSERT_EQ(XuMleQueryLength(field), length);
  // In the field a line break is one byte.
  EXPECT_EQ(sendMsg(field, MLM_QUERYTEXTLENGTH),
            length - std::count(text.begin(), text.end(), '\r'));

  transfers.clear();
  std::string out(text.size(), '\0');
  ASSERT_EQ(XuMleExport(field, out.data(), length), 1);
  EXPECT_EQ(out, text);
  // Each call asks for the rest, at most one buffer; a line break that does not fit whole
  // waits for the next call.
  int32_t done = 0;
  ASSERT_GE(transfers.size(), 5u);
  for (const Transfer& t : transfers) {
    EXPECT_EQ(t.msg, MLM_EXPORT);
    EXPECT_EQ(t.asked, std::min(32768, length - done));
    EXPECT_GE(t.moved, t.asked - 1);
    done += t.moved;
  }
  EXPECT_EQ(done, length);
}

TEST_F(XuMle, ImportGoesToTheInsertionPointAndExportCanStopShort) {
  setWindowText(field, "AB");
  sendMsg(field, MLM_SETSEL, 1, 1);
  ASSERT_EQ(XuMleImport(field, "x\r\nyz", 5), 1);
  EXPECT_EQ(queryWindowText(field), "Ax\nyzB");
  char out[16] = "..............";
  ASSERT_EQ(XuMleExport(field, out, 4), 1);
  EXPECT_EQ(std::string(out, 5), "Ax\r\n.");
  // Asked for more than the field holds: what there is, and no endless asking.
  ASSERT_EQ(XuMleExport(field, out, 12), 1);
  EXPECT_EQ(std::string(out, 8), "Ax\r\nyzB.");
}

}  // namespace
