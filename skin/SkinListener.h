// Receives the events of skin elements (clicks, slider moves, ...).
#pragma once

class SkinElement;

class SkinListener {
 public:
  virtual ~SkinListener() {}
  // sender is the element that fired the event; the result is not used.
  virtual int OnElementEvent(SkinElement* sender, int code, int value, int extra) { return 0; }
};

// Event codes of the built-in kinds.
enum SkinEventCode {
  kSkinEventClick = 0,          // button released inside itself (after kSkinEventRelease)
  kSkinEventPress = 1,          // button pressed; extra = lParam of the press
  kSkinEventRelease = 2,        // button released; extra = lParam of the release
  kSkinEventSliderRelease = 20, // value = slider value
  kSkinEventSliderChange = 21,  // value = new slider value
};
