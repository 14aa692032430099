/*
 * Checks the list model helpers behind a scrolling list: storing row text, trimming rows, and
 * turning keys, mouse positions and wheel turns into a row. listRowForKey, listRowAt and
 * listRowForWheel only compute a row. selectListRow applies a row and moves first so the selection
 * stays visible. Each test builds its own model, so no state passes between tests.
 */
#include "setup/ctrllist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup/controls.h"
#include "setup/ctrlpaint.h"

namespace {

using namespace ctl;

// Builds n rows with the texts "preset 0", "preset 1" and so on, leaving selection and first at
// their defaults.
ListModel rowsOf(int n) {
  ListModel m;
  for (int i = 0; i < n; ++i) setListItem(m, i, ("preset " + std::to_string(i)).c_str());
  return m;
}

TEST(ListItems, TextIsCutTo1023Characters) {
  ListModel m;
  // Lengths on both sides of the 1023 limit; the zero case checks that an empty string is still
  // accepted.
  const struct { size_t length, kept; } cases[] = {{0, 0}, {1022, 1022}, {1023, 1023}, {1024, 1023}, {5000, 1023}};
  for (auto c : cases) {
    const std::string text(c.length, 'x');
    ASSERT_TRUE(setListItem(m, 0, text.c_str()));
    EXPECT_EQ(listItem(m, 0).size(), c.kept) << c.length;
    char out[list::kItemBytes];
    // Filling with '?' first means strlen can only stop at a terminator that copyListItem wrote
    // itself.
    memset(out, '?', sizeof out);
    copyListItem(m, 0, out);
    EXPECT_EQ(strlen(out), c.kept);
  }
}

TEST(ListItems, IndexOutsideTheListIsRefused) {
  ListModel m = rowsOf(2);
  EXPECT_FALSE(setListItem(m, -1, "a"));
  EXPECT_FALSE(setListItem(m, list::kMaxRows, "a"));
  EXPECT_EQ(m.rows.size(), 2u);
  EXPECT_TRUE(setListItem(m, list::kMaxRows - 1, "last"));
  EXPECT_EQ(m.rows.size(), size_t(list::kMaxRows));
  EXPECT_EQ(listItem(m, list::kMaxRows - 1), "last");
  EXPECT_EQ(listItem(m, 500), "");  // rows between read as empty
  EXPECT_EQ(listItem(m, list::kMaxRows), "");
  char out[list::kItemBytes];
  // A negative index still gives an empty, terminated string in out.
  copyListItem(m, -7, out);
  EXPECT_STREQ(out, "");
}

TEST(ListItems, NullClearsARowAndClearEmptiesTheList) {
  ListModel m = rowsOf(3);
  m.selection = 2;
  m.first = 1;
  EXPECT_TRUE(setListItem(m, 1, nullptr));
  EXPECT_EQ(listItem(m, 1), "");
  EXPECT_EQ(m.rows.size(), 3u);
  clearList(m);
  EXPECT_TRUE(m.rows.empty());
  EXPECT_EQ(m.selection, -1);
  EXPECT_EQ(m.first, 0);
}

TEST(ListItems, LastRowEndsTheList) {
  ListModel m = rowsOf(10);
  m.selection = 9;
  m.first = 8;
  EXPECT_FALSE(setListLastRow(m, 0));
  EXPECT_FALSE(setListLastRow(m, list::kMaxRows));
  EXPECT_EQ(m.rows.size(), 10u);
  // Cutting after row 4 keeps rows 0 to 4, pulls the selection from 9 down to 4 and keeps first no
  // later than row 4.
  EXPECT_TRUE(setListLastRow(m, 4));
  EXPECT_EQ(m.rows.size(), 5u);
  EXPECT_EQ(m.selection, 4);
  EXPECT_LE(m.first, 4);
  EXPECT_TRUE(setListLastRow(m, 20));  // no blank rows are added
  EXPECT_EQ(m.rows.size(), 5u);
  EXPECT_EQ(listItem(m, 3), "preset 3");
  ListModel one;  // a limit set before filling leaves a one-row list at one row
  setListLastRow(one, 9999);
  setListItem(one, 0, "only");
  EXPECT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(listRowForKey(one, key::kEnd, 10), 0);
}

TEST(ListKeys, MovesStayInsideTheList) {
  // With 50 rows, row 20 selected and a page of 10, PageUp gives 10 and PageDown 30. Keys the list
  // does not handle give -2, and an empty list gives -1.
  const ListModel m = [] { ListModel l = rowsOf(50); l.selection = 20; return l; }();
  const struct { int key, row; } cases[] = {
      {key::kUp, 19},   {key::kDown, 21},  {key::kPrior, 10}, {key::kNext, 30},
      {key::kHome, 0},  {key::kEnd, 49},   {key::kSpace, -2}, {key::kLeft, -2},
  };
  for (auto c : cases) EXPECT_EQ(listRowForKey(m, c.key, 10), c.row) << c.key;

  ListModel top = rowsOf(50);
  top.selection = 3;
  // Paging stops at the ends: 3 - 10 gives 0, and 45 + 10 gives 49.
  EXPECT_EQ(listRowForKey(top, key::kPrior, 10), 0);
  EXPECT_EQ(listRowForKey(top, key::kUp, 10), 2);
  top.selection = 45;
  EXPECT_EQ(listRowForKey(top, key::kNext, 10), 49);
  ListModel none = rowsOf(5);
  EXPECT_EQ(listRowForKey(none, key::kDown, 10), 0);  // the first key selects the first row
  EXPECT_EQ(listRowForKey(none, key::kUp, 10), 0);
  ListModel empty;
  EXPECT_EQ(listRowForKey(empty, key::kEnd, 10), -1);
  EXPECT_EQ(listRowForKey(empty, key::kDown, 10), -1);
}

TEST(ListSelection, ScrollsToKeepTheSelectionVisible) {
  ListModel m = rowsOf(100);
  const int page = listPageRows(307, 18);  // the Presets page's list
  // 307 / 18 is 17.05, so 17 whole rows fit; the 5-pixel case below shows the count never drops
  // under one.
  EXPECT_EQ(page, 17);
  EXPECT_TRUE(selectListRow(m, 40, page));
  // Row 40 lies below the first page, so the view scrolls just far enough to make it the last
  // visible row: first = 40 - 17 + 1 = 24.
  EXPECT_EQ(m.first, 40 - page + 1);
  EXPECT_FALSE(selectListRow(m, 40, page));  // same row: no change to announce
  EXPECT_TRUE(selectListRow(m, 30, page));
  EXPECT_EQ(m.first, 40 - page + 1);           // still visible: no scroll
  EXPECT_TRUE(selectListRow(m, 5, page));
  EXPECT_EQ(m.first, 5);
  EXPECT_TRUE(selectListRow(m, 1000, page));  // clamped to the last row
  EXPECT_EQ(m.selection, 99);
  EXPECT_EQ(m.first, 100 - page);
  ListModel small = rowsOf(3);
  selectListRow(small, 2, page);
  EXPECT_EQ(small.first, 0);  // a short list never scrolls
  EXPECT_EQ(listPageRows(5, 18), 1);
}

TEST(ListMouse, RowsUnderTheMouseAndTheWheel) {
  ListModel m = rowsOf(30);
  m.first = 10;
  // With first = 10 and 18-pixel rows, y 0 to 17 is row 10 and y 359 is the last row, 29. y 360
  // would be row 30, past the end, so it gives -1.
  const struct { int y, row; } cases[] = {{0, 10}, {17, 10}, {18, 11}, {19 * 18 + 17, 29}, {20 * 18, -1}, {-1, -1}};
  for (auto c : cases) EXPECT_EQ(listRowAt(m, c.y), c.row) << c.y;
  // 18 * 144 / 96 = 27, so each row is now 27 pixels tall.
  m.rowHeight = scaleForDpi(18, 144);  // 27 pixels at 150 %
  EXPECT_EQ(listRowAt(m, 26), 10);
  EXPECT_EQ(listRowAt(m, 27), 11);
  EXPECT_EQ(scaleForDpi(18, 96), 18);
  EXPECT_EQ(scaleForDpi(36, 192), 72);
  EXPECT_EQ(scaleForDpi(18, 72), 18);  // never smaller than at 96 DPI

  m.selection = 12;
  // Any positive delta moves up one row and any negative delta down one, whatever its size; 0
  // keeps the selection.
  const struct { int delta, row; } wheel[] = {{120, 11}, {240, 11}, {30, 11}, {-120, 13}, {-30, 13}, {0, 12}};
  for (auto w : wheel) EXPECT_EQ(listRowForWheel(m, w.delta), w.row) << w.delta;
  m.selection = 0;
  EXPECT_EQ(listRowForWheel(m, 120), 0);
  m.selection = 29;
  EXPECT_EQ(listRowForWheel(m, -120), 29);
}

}  // namespace
