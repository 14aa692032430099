// Display records from XRandR: each active output's place on the root window, its name,
// its EDID block and its largest mode.
#include "display/monitors.h"
#include "display/monitors_x11.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>

namespace {

// Reads the output's EDID property into the record; nothing when the output has none.
void readEdid(Display* display, RROutput output, DisplayRecord& r) {
  const Atom edidAtom = XInternAtom(display, "EDID", True);
  if (edidAtom == None) return;
  unsigned char* data = nullptr;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  // 256 bytes are the base block and one extension; only the base block is decoded.
  if (XRRGetOutputProperty(display, output, edidAtom, 0, 64, False, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
      data && format == 8 && items > 0) {
    ApplyEdid(r, data, unsigned(items));
  }
  if (data) XFree(data);
}

// The largest mode the output offers stands for its native size when its EDID has none.
void largestMode(const XRRScreenResources* res, const XRROutputInfo* info, DisplayRecord& r) {
  int bestW = 0, bestH = 0;
  for (int i = 0; i < info->nmode; ++i)
    for (int m = 0; m < res->nmode; ++m)
      if (res->modes[m].id == info->modes[i] && int(res->modes[m].width) > bestW) {
        bestW = int(res->modes[m].width);
        bestH = int(res->modes[m].height);
      }
  r.native_width = bestW;
  r.native_height = bestH;
}

void copyName(wchar_t* out, size_t cap, const char* name, int length) {
  size_t n = 0;
  for (; n + 1 < cap && int(n) < length && name[n]; ++n) out[n] = wchar_t(static_cast<unsigned char>(name[n]));
  out[n] = 0;
}

// Fills a record for an output that drives a CRTC; false for one that shows nothing.
bool fillRecord(Display* display, XRRScreenResources* res, int index, RROutput primary,
                DisplayRecord& r) {
  XRROutputInfo* info = XRRGetOutputInfo(display, res, res->outputs[index]);
  if (!info) return false;
  bool shown = false;
  if (info->crtc != None && info->connection != RR_Disconnected) {
    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, info->crtc)) {
      if (crtc->width > 0 && crtc->height > 0) {
        std::memset(&r, 0, sizeof r);
        // Any non-null value: the record has a monitor on the desktop.
        r.monitor = reinterpret_cast<void*>(uintptr_t(res->outputs[index]));
        r.device_number = index;
        r.state_flags = kDisplayAttachedToDesktop | (res->outputs[index] == primary ? kDisplayPrimary : 0);
        r.monitor_rect = {crtc->x, crtc->y, crtc->x + int(crtc->width), crtc->y + int(crtc->height)};
        r.work_rect = r.monitor_rect;
        r.width_px = int(crtc->width);
        r.height_px = int(crtc->height);
        copyName(r.device_name, 32, info->name, info->nameLen);
        copyName(r.monitor_string, 128, info->name, info->nameLen);
        readEdid(display, res->outputs[index], r);
        if (r.native_width == 0 || r.native_height == 0) largestMode(res, info, r);
        UpdateDensities(r);
        r.effective_dpi = edid::kDefaultDensity;
        shown = true;
      }
      XRRFreeCrtcInfo(crtc);
    }
  }
  XRRFreeOutputInfo(info);
  return shown;
}

bool haveRandr(Display* display) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 3));
}

void wholeScreen(Display* display, MonitorTable& t) {
  const int s = DefaultScreen(display);
  t.count = 1;
  t.primary = 0;
  t.multi_display = false;
  t.rects[0] = {0, 0, DisplayWidth(display, s), DisplayHeight(display, s)};
  t.virtual_desktop = t.rects[0];
}

}  // namespace

void BuildMonitorTableX11(Display* display, MonitorTable& t) {
  ResetMonitorTable(t);
  if (!display) return;
  if (!haveRandr(display)) {
    wholeScreen(display, t);
    return;
  }
  const Window root = RootWindow(display, DefaultScreen(display));
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
  if (!res) {
    wholeScreen(display, t);
    return;
  }
  const RROutput primary = XRRGetOutputPrimary(display, root);
  DisplayRecord rec;
  // The primary first, as the system lists it first on Windows; then the others in order.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < res->noutput && t.count < kMaxMonitors; ++i) {
      const bool isPrimary = res->outputs[i] == primary;
      if ((pass == 0) != isPrimary) continue;
      if (fillRecord(display, res, i, primary, rec)) AddDisplay(t, rec);
    }
  XRRFreeScreenResources(res);
  KpRect desktop = EmptyDesktopRect();
  for (int i = 0; i < t.count; ++i) WidenRect(desktop, t.rects[i]);
  t.virtual_desktop = desktop;
  t.multi_display = t.count > 0 && !RectIsEmpty(desktop);
  if (!t.multi_display) wholeScreen(display, t);
}

int CountMonitorsX11(Display* display) {
  MonitorTable* t = new MonitorTable;
  BuildMonitorTableX11(display, *t);
  const int n = t->count > 0 ? t->count : 1;
  delete t;
  return n;
}
