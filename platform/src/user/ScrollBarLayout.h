// Where the parts of a window's scroll bar lie: the frame draws them, the
// stylus hits them, from the same sums.
#pragma once

#include "user/user_private.h"

namespace platform::user {

enum class ScrollPart { None, LessArrow, LessPage, Thumb, MorePage, MoreArrow };

class ScrollBarLayout {
 public:
  // band: the bar's rectangle; the state gives range, page and position
  // (the track position while the thumb is dragged).
  ScrollBarLayout(const RECT& band, bool vertical, const ScrollBarState& state);

  const RECT& Band() const { return m_band; }
  const RECT& LessArrow() const { return m_lessArrow; }
  const RECT& MoreArrow() const { return m_moreArrow; }
  // Empty while the bar is disabled (nothing to scroll).
  const RECT& Thumb() const { return m_thumb; }
  bool Enabled() const { return m_enabled; }
  bool Vertical() const { return m_vertical; }

  ScrollPart PartAt(POINT point) const;
  // The position a thumb moved by delta pixels along the bar stands for.
  int PositionAfterDrag(int startPosition, int delta) const;

 private:
  int TrackLength() const;
  int ThumbLength() const;

  RECT m_band;
  bool m_vertical;
  ScrollBarState m_state;
  RECT m_lessArrow = {};
  RECT m_moreArrow = {};
  RECT m_thumb = {};
  bool m_enabled = false;
};

// The highest position a scroll bar takes: max - page + 1 (max with no page).
int HighestScrollPosition(const ScrollBarState& state);

// The band of the window's bar in window coordinates; false when the window
// has no such bar.
bool ScrollBandLocked(const Window& window, int bar, RECT* band);

}  // namespace platform::user
