// Receives the events of skin elements (clicks, slider moves, ...).
#pragma once

#include <cstdint>

class SkinElement;

class SkinListener {
 public:
  virtual ~SkinListener() {}
  // sender is the element that fired the event; the result is not used.
  virtual int OnElementEvent(SkinElement* sender, int code, int value, int extra) { return 0; }
  // Events whose value or extra may carry a pointer, which an int cannot
  // hold on this host; listeners that know such events override it. By
  // default the event goes to OnElementEvent.
  virtual intptr_t OnElementEventWide(SkinElement* sender, int code, intptr_t value, intptr_t extra) {
    return OnElementEvent(sender, code, static_cast<int>(value), static_cast<int>(extra));
  }
};

// Event codes of the built-in kinds.
enum SkinEventCode {
  kSkinEventClick = 0,          // button released inside itself (after kSkinEventRelease)
  kSkinEventPress = 1,          // button pressed; extra = lParam of the press
  kSkinEventRelease = 2,        // button released; extra = lParam of the release
  kSkinEventSliderRelease = 20, // value = slider value
  kSkinEventSliderChange = 21,  // value = new slider value
};
