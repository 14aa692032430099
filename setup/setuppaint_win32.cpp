// The setup window's own picture: black, the two banners and the web address; drawn
// double-buffered.
#include <windows.h>

#include <cstring>
#include <vector>

#include "setup/setupstate_win32.h"

namespace {

// Pictures grow by whole source pixels (nearest neighbour), never blurred: at 200 % each
// pixel becomes a 2 x 2 block.
void drawImage(const SetupState& s, HDC dc, const aBitmap& img, int x, int y) {
  if (s.dpi == setupdpi::kBaseDpi) {
    img.drawTo(dc, x, y);
    return;
  }
  const int w = img.width(), h = img.height();
  if (w <= 0 || h <= 0) return;
  std::vector<uint32_t> bits(size_t(w) * size_t(h));
  abmDibPixels(img, bits.data());
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up rows, as abmDibPixels gives them
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  const int old = SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, x, y, px(s, w), px(s, h), 0, 0, w, h, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, old);
}

}  // namespace

void paintSetup(const SetupState& s, HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT rc;
  GetClientRect(w, &rc);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(mem, bmp);
  FillRect(mem, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  drawImage(s, mem, s.header, 0, 0);
  drawImage(s, mem, s.footer, 0, px(s, kSetupHeight - kBannerHeight));
  HGDIOBJ font = SelectObject(mem, s.guiFont);
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(255, 255, 255));
  SetTextAlign(mem, TA_RIGHT | TA_TOP);
  TextOutA(mem, px(s, 485), px(s, 529 - 8), kProductAddress, int(std::strlen(kProductAddress)));
  SelectObject(mem, font);
  BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  EndPaint(w, &ps);
}
