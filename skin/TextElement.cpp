/*
 * Shows a text in its own layer and moves it sideways when it is too wide. SetText measures the
 * text once, and Scroll works from that width to set m_offset, the left edge Draw uses. The
 * marquee timer and the dragging pointer both move the text through Scroll. A press stops the
 * timer and the release starts it again, unless the marquee has been switched off by a tap.
 */
#include "skin/TextElement.h"

#include "skin/SkinAttributes.h"
#include "skin/SkinCanvas.h"
#include "skin/SkinContainer.h"

#include <cstring>

namespace {

const char kFontAttr[] = "font";
const char kSizeAttr[] = "size";
const char kWeightAttr[] = "weight";
const char kColorAttr[] = "color";
const char kClearTypeAttr[] = "cleartype";
const char kScrollingAttr[] = "scrolling";

struct AlignmentFlag {
  const char* attribute;
  UINT flag;
};
const AlignmentFlag kAlignmentFlags[] = {{"center", TextElement::kAlignCenter},
                                         {"right", TextElement::kAlignRight},
                                         {"vcenter", TextElement::kAlignVCenter},
                                         {"bottom", TextElement::kAlignBottom}};

const int kDefaultCellHeight = 12;
const int kDefaultWeight = 400;
const int kStepPixels = 3;
// Ticks the marquee waits at either end (counted from 10 down to 1).
const int kPause = 10;
// A release this soon after the press is a tap that toggles the marquee.
const DWORD kTapMilliseconds = 100;

HFONT MakeFont(const SkinNode* node, const char* face) {
  LOGFONTW font = {};
  int size = 0;
  // GDI takes a negative height as the character height and a positive one as the cell height, so
  // the skin's size and the default are measured differently.
  font.lfHeight = FindSkinInt(node, kSizeAttr, &size) ? -size : kDefaultCellHeight;
  int weight = kDefaultWeight;
  FindSkinInt(node, kWeightAttr, &weight);
  font.lfWeight = weight;
  font.lfQuality = HasSkinFlag(node, kClearTypeAttr) ? CLEARTYPE_QUALITY : DEFAULT_QUALITY;
  // Create has already refused names of LF_FACESIZE bytes or more, so the name fits here with its
  // terminating zero.
  MultiByteToWideChar(CP_ACP, 0, face, -1, font.lfFaceName, LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

COLORREF ReadColor(const SkinNode* node) {
  const int* rgb = nullptr;
  int count = 0;
  // A list without exactly three numbers counts as no color, and the text is black.
  if (!FindSkinList(node, kColorAttr, &rgb, &count) || count != 3)
    return RGB(0, 0, 0);
  // Only the low eight bits count, so values wrap instead of being limited: 256 becomes 0.
  return RGB(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
}

}  // namespace

SkinElementType* GetTextElementType() {
  static SkinElementType s_type("text", &TextElement::HandleMessage, &TextElement::Create);
  return &s_type;
}

TextElement::TextElement(SkinContext* context, SkinContainer* container)
    : SkinElement(context, container),
      m_text(),
      m_textWidth(0),
      m_pressed(0),
      m_font(nullptr),
      m_color(0),
      m_scrolling(0),
      m_scrollingOn(0),
      m_pressTime(0),
      m_timerId(0),
      m_offset(0),
      m_pause(0),
      m_lastX(0),
      m_width(0),
      m_height(0),
      m_alignment(0) {}

TextElement::~TextElement() {
  // The timer has to go first, or it could still fire for a deleted element.
  StopMarquee();
  if (m_font)
    DeleteObject(m_font);
}

bool TextElement::Create(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container,
                         SkinElement* parent, SkinElement* previous, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  if (!container)
    return false;
  TextElement* text =
      NewSkinElement<TextElement>(GetTextElementType(), context, container, parent, SkinElementName(node));
  if (!text)
    return false;
  SkinPosition position;
  const char* face = FindSkinString(node, kFontAttr);
  // MakeFont comes last in the condition, so no font is created for a node that is refused anyway.
  if (!FindSkinPosition(node, &position) || !face || strlen(face) >= LF_FACESIZE || !(text->m_font = MakeFont(node, face))) {
    text->Destroy();
    return false;
  }
  text->AddOwnLayer(SkinRect(position.x, position.y, position.width, position.height), nullptr);
  text->m_width = position.width;
  text->m_height = position.height;
  text->m_color = ReadColor(node);
  text->m_scrolling = HasSkinFlag(node, kScrollingAttr);
  text->m_scrollingOn = text->m_scrolling;
  for (const AlignmentFlag& alignment : kAlignmentFlags) {
    if (HasSkinFlag(node, alignment.attribute))
      text->m_alignment |= alignment.flag;
  }
  if (text->IsSameKind(previous)) {
    const TextElement* old = static_cast<const TextElement*>(previous);
    // SetText needs the font, the box size, the scrolling flag and the alignment, so it can run
    // only after all of them are set.
    text->SetText(old->m_text);
    text->m_textWidth = old->m_textWidth;
    text->m_pressed = old->m_pressed;
  }
  // Last: a hidden element stops the marquee its text may have started.
  text->TakeOverCommon(previous);
  *out = text;
  return true;
}

// A text too long for the element is ignored whole: the old one stays and
// nothing is redrawn.
void TextElement::SetText(const WCHAR* text) {
  if (text && wcslen(text) > static_cast<size_t>(kMaxTextChars))
    return;
  m_text[0] = 0;
  m_textWidth = 0;
  if (text && *text) {
    wcscpy(m_text, text);
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, m_font);
    SIZE size = {0, 0};
    // The width depends on the font, which is why it is selected first. The old one is put back
    // before the DC is released.
    GetTextExtentExPointW(screen, m_text, static_cast<int>(wcslen(m_text)), 0, nullptr, nullptr, &size);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    m_textWidth = size.cx + 1;
  }
  if (m_scrolling) {
    if (IsWiderThanBox())
      StartMarquee();
    else
      StopMarquee();
  }
  // Puts the new text at its starting place, restarts the pause and redraws, also when the text is
  // empty.
  Scroll(0);
}

void TextElement::Show(int cmd) {
  if (m_scrolling) {
    if (cmd != SW_SHOW)
      StopMarquee();
    else if (IsWiderThanBox())
      StartMarquee();
  }
  SkinElement::Show(cmd);
}

// Calling this while a timer runs keeps that timer, so callers need not check.
void TextElement::StartMarquee() {
  if (!m_timerId)
    m_timerId = Container()->AddTimer(this, kSkinSharedTimerInterval);
  if (m_timerId == kSkinSharedTimerInterval)
    m_timerId = 0;  // no timer could be had
}

void TextElement::StopMarquee() {
  if (!m_timerId)
    return;
  Container()->RemoveTimer(m_timerId);
  m_timerId = 0;
}

// A step of 0 resets the position, a negative one moves the text left and a positive one right.
// The timer passes m_pause itself, which is thus both countdown and direction: from -10 it counts
// up to -1, then each tick moves 3 pixels left. At the far end it becomes 10, counts down to 1 and
// moves right.
void TextElement::Scroll(int step) {
  const int overhang = m_textWidth - m_width;
  if (step == 0) {
    // A text of 60 in a box of 100 has an overhang of -40, which centers it at 20 or puts it at 40
    // when aligned right.
    if (m_alignment & kAlignCenter)
      m_offset = -(overhang / 2);
    else if (m_alignment & kAlignRight)
      m_offset = m_width - m_textWidth;
    else
      m_offset = 0;
    m_pause = -kPause;
  } else if (step < 0) {
    if (m_pause < -1) {
      ++m_pause;
      return;
    }
    m_offset -= kStepPixels;
    if (overhang <= 0)
      m_offset = 0;
    // With a text of 130 in a box of 100 the offset runs from 0 to -30. The next step would give
    // -33, so it is held at -30 and the direction turns.
    if (m_offset < -overhang) {
      m_offset = -overhang;
      m_pause = kPause;
    }
  } else {
    if (m_pause > 1) {
      --m_pause;
      return;
    }
    m_offset += kStepPixels;
    if (m_offset > 0) {
      m_offset = 0;
      m_pause = -kPause;
    }
  }
  Invalidate(nullptr);
}

void TextElement::Draw() {
  SkinCanvas* canvas = Container()->canvas;
  if (!canvas || !m_text[0])
    return;
  HDC dc = canvas->GetDC();
  SetTextColor(dc, m_color);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previous = SelectObject(dc, m_font);
  // A file name's "&" is shown as it is, as it was measured.
  UINT format = DT_NOPREFIX;
  // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE. Horizontal
  // alignment needs no flag, as m_offset already contains it.
  if (m_alignment & kAlignVCenter)
    format |= DT_SINGLELINE | DT_VCENTER;
  else if (m_alignment & kAlignBottom)
    format |= DT_SINGLELINE | DT_BOTTOM;
  const RECT box = {m_offset, 0, m_width, m_height};
  canvas->DrawText(this, m_text, -1, &box, format);
  // GDI cannot properly delete a font that is still selected into a DC, and the destructor deletes
  // this one.
  SelectObject(dc, previous);
}

void TextElement::OnPress(int x) {
  if (!AcceptsPointer())
    return;
  Container()->SetCapture(this);
  m_pressed = 1;
  if (m_scrolling) {
    // The marquee rests while the pointer is down, so that timer and drag do not both move the
    // text.
    StopMarquee();
    m_pressTime = GetTickCount();
  }
  m_lastX = x;
}

void TextElement::OnMove(int x) {
  if (!AcceptsPointer() || !m_pressed)
    return;
  // Only the direction counts: each move event scrolls one step, however far the pointer went.
  if (x > m_lastX)
    Scroll(1);
  else if (x < m_lastX)
    Scroll(-1);
  m_lastX = x;
}

void TextElement::OnRelease(bool tapEnds) {
  if (!m_pressed)
    return;
  // Let go also when a new, narrower text came meanwhile: the frame must
  // not stay captured.
  Container()->ReleaseCapture();
  m_pressed = 0;
  if (!AcceptsPointer() || !m_scrolling)
    return;
  // Unsigned subtraction stays right when the tick count wraps around. A tap of 60 ms toggles the
  // marquee; a drag of 500 ms leaves the setting alone, and the marquee resumes if it was on.
  if (tapEnds && GetTickCount() - m_pressTime < kTapMilliseconds)
    m_scrollingOn = !m_scrollingOn;
  if (m_scrollingOn)
    StartMarquee();
}

bool TextElement::HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
  TextElement* text = static_cast<TextElement*>(element);
  switch (msg) {
    case WM_TIMER:
      // Ticks of other timers are ignored, and so is a late one after StopMarquee has cleared the
      // id.
      if (text->m_timerId && wParam == text->m_timerId)
        text->Scroll(text->m_pause);
      return true;
    case WM_LBUTTONDOWN:
      text->OnPress(SkinPointX(lParam));
      return true;
    case WM_MOUSEMOVE:
      text->OnMove(SkinPointX(lParam));
      return true;
    case WM_LBUTTONUP:
      text->OnRelease(true);
      return true;
    case WM_CANCELMODE:
      text->OnRelease(false);  // no tap: the stylus was taken away
      return true;
    case kSkinDrawMessage:
      text->Draw();
      return true;
    default:
      return false;
  }
}
