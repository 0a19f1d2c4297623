// Scroll-bar geometry: square arrows at both ends, the thumb as long as the
// page is of the range (never shorter than an arrow) in the track between.

#include "user/ScrollBarLayout.h"

#include <algorithm>

namespace platform::user {

// With range 0..99 and a page of 10 the result is 99 - 10 + 1 = 90: at 90 the last page ends
// exactly at max.
int HighestScrollPosition(const ScrollBarState& state) {
  if (state.page == 0)
    return state.max;
  // Widened before the subtraction, so that a page larger than max gives a negative number and
  // does not wrap.
  long long highest = static_cast<long long>(state.max) - state.page + 1;
  // A page longer than the range would land below min; min wins, the span becomes 0 and the
  // constructor leaves the bar disabled.
  return static_cast<int>(std::max<long long>(state.min, highest));
}

ScrollBarLayout::ScrollBarLayout(const RECT& band, bool vertical, const ScrollBarState& state)
    : m_band(band), m_vertical(vertical), m_state(state) {
  if (state.dragging)
    m_state.pos = state.trackPos;
  const int thickness = vertical ? band.right - band.left : band.bottom - band.top;
  const int length = vertical ? band.bottom - band.top : band.right - band.left;
  // On a bar shorter than two full arrows each arrow takes half: 16 thick and 20 long gives arrows
  // of 10, which meet but never overlap.
  const int arrow = std::min(thickness, length / 2);
  if (vertical) {
    m_lessArrow = RECT{band.left, band.top, band.right, band.top + arrow};
    m_moreArrow = RECT{band.left, band.bottom - arrow, band.right, band.bottom};
  } else {
    m_lessArrow = RECT{band.left, band.top, band.left + arrow, band.bottom};
    m_moreArrow = RECT{band.right - arrow, band.top, band.right, band.bottom};
  }
  // The arrows must be set by now: TrackLength measures the gap between them, and ThumbLength
  // builds on TrackLength.
  const int span = HighestScrollPosition(m_state) - m_state.min;
  const int track = TrackLength();
  const int thumb = ThumbLength();
  // A positive span also keeps the division below from dividing by zero.
  m_enabled = span > 0 && track > thumb;
  if (!m_enabled)
    return;
  const int position = std::clamp(m_state.pos, m_state.min, m_state.min + span);
  // Maps the span onto the free part of the track. Span 90, track 200, thumb 20: position 45
  // starts at 45 * 180 / 90 = 90, and the last position at 180, where the thumb touches the far
  // arrow.
  const int start = static_cast<int>(static_cast<long long>(position - m_state.min) * (track - thumb) / span);
  if (vertical)
    m_thumb = RECT{band.left, m_lessArrow.bottom + start, band.right, m_lessArrow.bottom + start + thumb};
  else
    m_thumb = RECT{m_lessArrow.right + start, band.top, m_lessArrow.right + start + thumb, band.bottom};
}

int ScrollBarLayout::TrackLength() const {
  return m_vertical ? m_moreArrow.top - m_lessArrow.bottom : m_moreArrow.left - m_lessArrow.right;
}

int ScrollBarLayout::ThumbLength() const {
  const int minimum = m_vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
  const long long range = static_cast<long long>(m_state.max) - m_state.min + 1;
  if (range <= 0 || m_state.page == 0)
    return minimum;
  // A page of 10 in a range of 100 on a track of 200 gives 20. Capping the page at the range keeps
  // this share within the track.
  const long long proportional = TrackLength() * std::min<long long>(m_state.page, range) / range;
  return static_cast<int>(std::max<long long>(minimum, proportional));
}

// The arrows are tested before m_enabled, so a disabled bar still reports them, but nothing
// between them.
ScrollPart ScrollBarLayout::PartAt(POINT point) const {
  if (!PtInRect(&m_band, point))
    return ScrollPart::None;
  if (PtInRect(&m_lessArrow, point))
    return ScrollPart::LessArrow;
  if (PtInRect(&m_moreArrow, point))
    return ScrollPart::MoreArrow;
  if (!m_enabled)
    return ScrollPart::None;
  if (PtInRect(&m_thumb, point))
    return ScrollPart::Thumb;
  const bool before = m_vertical ? point.y < m_thumb.top : point.x < m_thumb.left;
  return before ? ScrollPart::LessPage : ScrollPart::MorePage;
}

int ScrollBarLayout::PositionAfterDrag(int startPosition, int delta) const {
  const int span = HighestScrollPosition(m_state) - m_state.min;
  const int free = TrackLength() - ThumbLength();
  if (span <= 0 || free <= 0)
    return startPosition;
  const long long moved = static_cast<long long>(delta) * span;
  // Rounds to the nearest position, halves away from zero, so both directions behave alike. With
  // span 90 and 180 free pixels, delta 1 gives (90 + 90) / 180 = 1 and delta -1 gives -1.
  const long long steps = (moved >= 0 ? moved + free / 2 : moved - free / 2) / free;
  return static_cast<int>(std::clamp<long long>(startPosition + steps, m_state.min, m_state.min + span));
}

// The bands lie just outside the client area and stop at its edges, so with both bars present the
// corner square belongs to neither. On false, band is left untouched.
bool ScrollBandLocked(const Window& window, int bar, RECT* band) {
  const RECT client = ClientAreaLocked(window);
  if (bar == SB_VERT && (window.style & WS_VSCROLL)) {
    *band = RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
    return true;
  }
  if (bar == SB_HORZ && (window.style & WS_HSCROLL)) {
    *band = RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    return true;
  }
  return false;
}

}  // namespace platform::user
