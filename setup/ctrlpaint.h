// The arithmetic behind the setup controls' pictures that needs no window: colour scaling,
// animation progress, the framed button's brackets and the slider's position and marker.
#pragma once
#include <cstdint>

namespace ctl {

// Virtual-key codes the controls answer (the system's numbering).
namespace key {
enum : int {
  kTab = 0x09, kEnter = 0x0D, kSpace = 0x20, kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24,
  kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
};
}

// Colours here are COLORREF values (0x00BBGGRR); the helpers treat the channels alike.
// Each channel shifted right by one: how a disabled control draws.
uint32_t halfIntensity(uint32_t colour);
// Each channel times f (clamped to 0..1), truncated.
uint32_t scaleColour(uint32_t colour, double f);
// Each channel plus add, capped at 255.
uint32_t brighten(uint32_t colour, int add);

// One animation of a control: its progress runs from 0 to 1 in fixed steps, one per timer
// tick. Running is false once it has passed 1 (the timer is then stopped).
struct Animation {
  double progress = 0;
  bool running = false;
};
void startAnimation(Animation& a);
// Advances by step; returns true while the animation still runs (its timer keeps going).
bool stepAnimation(Animation& a, double step);

// Steps and tick lengths of the controls' animations.
constexpr double kButtonStep = 1.0 / 24;  // framed button and slider hover and click
constexpr int kButtonTickMs = 15;
constexpr double kBoxHoverStep = 1.0 / 16;  // check box and edit frame hover
constexpr double kBoxClickStep = 1.0 / 8;   // check box click
constexpr int kBoxTickMs = 10;

// A plain rectangle (right and bottom exclusive, as the system draws outlines).
struct Box {
  int left, top, right, bottom;
};

// One corner bracket: a corner point and two arms pointing into the button.
struct Bracket {
  int x, y;        // corner pixel
  int armX, armY;  // arm lengths, signed: positive runs right/down, negative left/up
  uint32_t colour;
};

// What the framed text button draws for its state.
struct ButtonState {
  Animation hoverIn, hoverOut, click;
  bool hot = false;      // the mouse rests on it
  bool focused = false;
  bool pressed = false;  // left button held down on it
};
struct ButtonPicture {
  Box outer;
  uint32_t outerColour;
  bool hasInner;
  Box inner;
  uint32_t innerColour;
  Bracket brackets[4];  // the two corner brackets, then the sliding pair while hovering in
  int bracketCount;
  uint32_t textColour;
};
ButtonPicture buttonPicture(int width, int height, const ButtonState& s, uint32_t colour);

// The progress strip's block at animation step `step`: a fifth of the inner width (inside a
// 2-pixel inset), gliding from the left end to the right end and back in kProgressSteps
// steps, slowing at the ends.
constexpr int kProgressSteps = 64;
Box progressBlock(int width, int height, unsigned step);

// Slider: the position the mouse at (x, y) selects, clamped to 0..255.
int sliderPositionFromMouse(bool vertical, int x, int y, int width, int height);
// The position a key leads to (virtual-key code), or -1 when the key is not the slider's.
int sliderPositionFromKey(int key, int position);
// Where the slider's marker goes, in client pixels. A bar on a vertical slider is striped:
// only every second line of it, counted from its bottom line, is filled.
struct SliderMarker {
  bool frame;
  Box frameBox;
  Box marker;
  bool striped;
};
SliderMarker sliderMarker(uint32_t style, int position, int width, int height);

}  // namespace ctl
