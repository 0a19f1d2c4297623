/*
 * Draws one of up to three durations as pictures cut from a glyph strip, and switches to the next
 * on a tap. Create reads the x positions of digits and separators from the skin node and takes
 * over the durations of a previous element of the same kind; OnChildrenCreated then finds the
 * strip and its glyph size. SetTime splits a duration into decimal places once and keeps them, so
 * Draw works from the stored digits of the current duration. Setting or selecting a duration just
 * invalidates the element; the drawing happens when kSkinDrawMessage arrives.
 */
#include "skin/TimeElement.h"

#include "skin/SkinAttributes.h"
#include "skin/SkinCanvas.h"
#include "skin/SkinContainer.h"
#include "skin/SpriteElement.h"

#include <cstring>

namespace {

const char kDigitsAttr[] = "digits";
const char kTicksAttr[] = "ticks";
const int kGlyphCount = 12;
const int kMinusGlyph = 10;
const int kSeparatorGlyph = 11;
// Fade for pictures that carry no part of the number; those that do are drawn with 0.
const int kDimmed = 180;

// The eight decimal places of a duration: seconds, tens of seconds,
// minutes, tens of minutes, then hours from units to thousands.
void DigitsOf(int milliseconds, BYTE* places, BYTE* negative) {
  // Division drops the part below a second towards zero, so -999 ms counts as 0 and gets no minus.
  // 3725000 ms gives 3725 s, that is 1:02:05, stored lowest place first as 5, 0, 2, 0, 1, 0, 0, 0.
  long long seconds = milliseconds / 1000;
  *negative = seconds < 0;
  if (seconds < 0)
    seconds = -seconds;
  const long long hours = seconds / 3600;
  const long long minutes = (seconds % 3600) / 60;
  const long long rest = seconds % 60;
  places[0] = static_cast<BYTE>(rest % 10);
  places[1] = static_cast<BYTE>(rest / 10 % 10);
  places[2] = static_cast<BYTE>(minutes % 10);
  places[3] = static_cast<BYTE>(minutes / 10 % 10);
  long long h = hours;
  for (int i = 4; i < TimeElement::kMaxPlaces; ++i, h /= 10)
    places[i] = static_cast<BYTE>(h % 10);
}

}  // namespace

SkinElementType* GetTimeElementType() {
  static SkinElementType s_type("time", &TimeElement::HandleMessage, &TimeElement::Create);
  return &s_type;
}

TimeElement::TimeElement(SkinContext* context, SkinContainer* container)
    : SkinElement(context, container),
      m_width(0),
      m_height(0),
      m_placeX(),
      m_placeCount(0),
      m_separatorX(),
      m_separatorCount(0),
      m_digits(),
      m_durations(),
      m_negative(),
      m_count(0),
      m_current(0),
      m_imageId(0),
      m_glyphWidth(0),
      m_glyphHeight(0) {}

bool TimeElement::Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                         SkinElement* parent, SkinElement* previous, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  if (!context || !container || !document || !node)
    return false;
  TimeElement* time =
      NewSkinElement<TimeElement>(GetTimeElementType(), context, container, parent, SkinElementName(node));
  if (!time)
    return false;
  const int* digits = nullptr;
  const int* ticks = nullptr;
  int digitCount = 0;
  int tickCount = 0;
  SkinPosition position;
  // "digits" needs two entries or more because the last one is kept for the minus. The upper
  // limits protect the fixed arrays that the memcpy calls below fill.
  if (!FindSkinList(node, kDigitsAttr, &digits, &digitCount) || digitCount < 2 || digitCount > kMaxPlaces ||
      !FindSkinList(node, kTicksAttr, &ticks, &tickCount) || tickCount > 2 || !FindSkinPosition(node, &position)) {
    time->Destroy();
    return false;
  }
  memcpy(time->m_placeX, digits, sizeof(int) * digitCount);
  // The spare last entry is copied but not counted: seven entries give six digit places, and
  // m_placeX[m_placeCount] is still a valid position.
  time->m_placeCount = digitCount - 1;
  memcpy(time->m_separatorX, ticks, sizeof(int) * tickCount);
  time->m_separatorCount = tickCount;
  time->m_width = position.width;
  time->m_height = position.height;
  time->AddOwnLayer(SkinRect(position.x, position.y, position.width, position.height), nullptr);
  time->TakeOverCommon(previous);
  // A reloaded skin goes on showing the same times. Positions come from the new node and the glyph
  // strip from the new children, so neither is copied.
  if (time->IsSameKind(previous)) {
    const TimeElement* old = static_cast<const TimeElement*>(previous);
    memcpy(time->m_digits, old->m_digits, sizeof time->m_digits);
    memcpy(time->m_durations, old->m_durations, sizeof time->m_durations);
    memcpy(time->m_negative, old->m_negative, sizeof time->m_negative);
    time->m_count = old->m_count;
    time->m_current = old->m_current;
  }
  *out = time;
  return true;
}

void TimeElement::OnChildrenCreated() {
  SkinContainer* container = Container();
  for (SkinElement* child = container->GetRelative(this, kSkinFirstChild); child;
       child = container->GetRelative(child, kSkinNextSibling)) {
    if (!IsSpriteElement(child))
      continue;
    m_imageId = static_cast<SpriteElement*>(child)->GetImageId();
    SIZE size = {0, 0};
    if (container->canvas)
      container->canvas->GetImageSize(m_imageId, &size);
    // The strip is cut into equal columns: 120 pixels give glyphs 10 wide, and a remainder is
    // dropped. The loop goes on after a hit, so a later sprite replaces an earlier one.
    m_glyphWidth = size.cx / kGlyphCount;
    m_glyphHeight = size.cy;
  }
  // Without a digit sprite the element draws nothing; the rest of the skin
  // works on.
}

void TimeElement::SetTime(int index, int milliseconds) {
  if (index < 0 || index >= kMaxDurations)
    return;
  // The index test matters for a slot not set yet: it already holds 0, and setting it to 0 must
  // still raise m_count.
  if (m_durations[index] == milliseconds && index < m_count)
    return;
  BYTE places[kMaxPlaces];
  BYTE negative = 0;
  DigitsOf(milliseconds, places, &negative);
  // Compares digits, not milliseconds, so going from 5200 to 5900 stores the value without a
  // redraw.
  const bool changed = memcmp(places, m_digits[index], kMaxPlaces) != 0 || negative != m_negative[index];
  m_durations[index] = milliseconds;
  memcpy(m_digits[index], places, kMaxPlaces);
  m_negative[index] = negative;
  // Setting index 2 first makes the count 3; slots 0 and 1 can then be selected and show zero.
  if (m_count < index + 1)
    m_count = index + 1;
  if (index == m_current && changed)
    Invalidate(nullptr);
}

void TimeElement::SelectTime(int index) {
  if (index < 0 || index >= m_count || index == m_current)
    return;
  m_current = index;
  Invalidate(nullptr);
}

void TimeElement::DrawGlyph(int x, int glyph, int fade) {
  const RECT area = {x, 0, SkinAdd(x, m_glyphWidth), m_glyphHeight};
  const POINT source = {glyph * m_glyphWidth, 0};
  Container()->canvas->DrawImage(this, m_imageId, &area, &source, fade);
}

void TimeElement::Draw() {
  if (!Container()->canvas || !m_imageId)
    return;
  const BYTE* digits = m_digits[m_current];
  // Highest place with a nonzero digit; it stays -1 for a zero duration, which leaves every place
  // to the dimmed zeros.
  int top = -1;
  for (int place = kMaxPlaces - 1; place >= 0; --place) {
    if (digits[place]) {
      top = place;
      break;
    }
  }
  const bool overflow = top >= m_placeCount;  // the number does not fit: all nines
  if (overflow)
    top = m_placeCount - 1;
  // Separator i is lit once the number reaches past the pair of places below it: 0:45 has top 1
  // and dims both, 1:05 has top 2 and lights the first, and the second needs top 4.
  for (int i = 0; i < m_separatorCount; ++i)
    DrawGlyph(m_separatorX[i], kSeparatorGlyph, top < 2 * (i + 1) ? kDimmed : 0);
  for (int place = top; place >= 0; --place)
    DrawGlyph(m_placeX[place], overflow ? 9 : digits[place], 0);
  if (m_negative[m_current]) {
    // The minus stands in the place after the number: the last entry of
    // "digits" when the number fills every place.
    DrawGlyph(m_placeX[top + 1], kMinusGlyph, 0);
    // Counts the minus as a used place so that no dimmed zero is drawn over it. For -1:05 top is
    // 2, the minus goes to place 3 and the zeros start at place 4.
    ++top;
  }
  for (int place = m_placeCount - 1; place > top; --place)
    DrawGlyph(m_placeX[place], 0, kDimmed);
}

bool TimeElement::HandleMessage(SkinElement* element, UINT msg, WPARAM, LPARAM, LRESULT*) {
  TimeElement* time = static_cast<TimeElement*>(element);
  switch (msg) {
    case WM_LBUTTONDOWN:
      // With fewer than two durations there is nothing to switch to, and the test also keeps the
      // remainder from dividing by zero. The tap is reported as handled either way.
      if (time->m_count > 1)
        time->SelectTime((time->m_current + 1) % time->m_count);
      return true;
    case kSkinDrawMessage:
      time->Draw();
      return true;
    default:
      return false;
  }
}
