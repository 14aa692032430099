/* set-edid OUTPUT FILE
 * Gives a RandR output of the X server named by DISPLAY the EDID block read from FILE, as
 * a monitor's driver would: the output property EDID (INTEGER, 8-bit). Wine copies it into
 * the registry where a Windows program finds its monitor's EDID. An empty FILE removes it.
 */
#include <stdio.h>
#include <string.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

int main(int argc, char** argv) {
  static unsigned char block[32768];
  if (argc != 3) {
    fprintf(stderr, "usage: set-edid OUTPUT FILE\n");
    return 2;
  }
  FILE* f = fopen(argv[2], "rb");
  if (!f) {
    perror(argv[2]);
    return 1;
  }
  size_t n = fread(block, 1, sizeof block, f);
  fclose(f);
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "set-edid: cannot open the display\n");
    return 1;
  }
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
  RROutput found = None;
  for (int i = 0; res && i < res->noutput && found == None; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
    if (info && strcmp(info->name, argv[1]) == 0) found = res->outputs[i];
    XRRFreeOutputInfo(info);
  }
  if (res) XRRFreeScreenResources(res);
  if (found == None) {
    fprintf(stderr, "set-edid: no output %s\n", argv[1]);
    XCloseDisplay(dpy);
    return 1;
  }
  Atom edid = XInternAtom(dpy, "EDID", False);
  if (n == 0)
    XRRDeleteOutputProperty(dpy, found, edid);
  else
    XRRChangeOutputProperty(dpy, found, edid, XA_INTEGER, 8, PropModeReplace, block, (int)n);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return 0;
}
