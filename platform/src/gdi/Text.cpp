// Text: measuring and drawing with the DC's font, text colour and
// background mode. Glyph coverage blends the text colour into the target
// (grey anti-aliasing).
#include "gdi/DeviceContext.h"
#include "gdi/Font.h"

#include <string>
#include <vector>

namespace gdi {

namespace {

const int kTabColumns = 8;
const char16_t kEllipsis[] = u"...";

// The width is the measured width of the text in pixels and has to be measured again whenever the
// text changes.
struct TextLine {
  std::u16string text;
  int width = 0;
};

// A negative length means the text ends at its first zero unit.
int TextLength(LPCWSTR text, int length) {
  if (length >= 0)
    return length;
  int n = 0;
  while (text[n])
    ++n;
  return n;
}

// Code point at i of UTF-16 text; advances i past it.
uint32_t NextCodePoint(const char16_t* text, int length, int* i) {
  const uint32_t unit = text[(*i)++];
  // A high surrogate joins the next unit only if that is a low one within the length: D83D DE00
  // gives 0x1F600. An unpaired surrogate is returned as it stands.
  if (unit >= 0xD800 && unit < 0xDC00 && *i < length && text[*i] >= 0xDC00 && text[*i] < 0xE000)
    return 0x10000 + ((unit - 0xD800) << 10) + (text[(*i)++] - 0xDC00);
  return unit;
}

// An expanded tab has a fixed width and does not align to a tab stop: with an average width of 6
// it takes 48 pixels wherever it starts.
int Advance(Font& font, uint32_t codePoint, bool expandTabs) {
  if (codePoint == '\t' && expandTabs)
    return kTabColumns * font.AverageWidth();
  return font.GlyphOf(codePoint).advance;
}

int MeasureText(Font& font, const std::u16string& text, bool expandTabs) {
  int width = 0;
  for (int i = 0; i < static_cast<int>(text.size());)
    width += Advance(font, NextCodePoint(text.data(), static_cast<int>(text.size()), &i), expandTabs);
  return width;
}

// "&&" shows one ampersand; a single "&" only marks the next character.
std::u16string StripPrefixes(const char16_t* text, int length) {
  std::u16string out;
  for (int i = 0; i < length; ++i) {
    // The character after the mark is copied without a test, which is how "A&&B" becomes "A&B". A
    // mark at the very end has nothing to show and is dropped.
    if (text[i] == u'&' && i + 1 < length) {
      ++i;
      out += text[i];
    } else if (text[i] != u'&') {
      out += text[i];
    }
  }
  return out;
}

void AddWrappedLines(Font& font, const std::u16string& paragraph, int maxWidth, bool expandTabs,
                     std::vector<TextLine>* lines) {
  size_t start = 0;
  while (true) {
    // Take words while they fit; a word wider than the line stands alone.
    size_t end = start;
    // Stays npos until the first word is taken, which is what lets an overlong first word through.
    // With 10 pixels per character and a limit of 55, "aa bb cc" fits up to index 5 (50 pixels);
    // adding "cc" needs 80, so it starts the next line.
    size_t lastFit = std::u16string::npos;
    while (end <= paragraph.size()) {
      size_t wordEnd = paragraph.find(u' ', end);
      if (wordEnd == std::u16string::npos)
        wordEnd = paragraph.size();
      const int width = MeasureText(font, paragraph.substr(start, wordEnd - start), expandTabs);
      if (width > maxWidth && lastFit != std::u16string::npos)
        break;
      lastFit = wordEnd;
      end = wordEnd + 1;
      if (wordEnd == paragraph.size() || width > maxWidth)
        break;
    }
    TextLine line;
    line.text = paragraph.substr(start, lastFit - start);
    line.width = MeasureText(font, line.text, expandTabs);
    lines->push_back(line);
    // The spaces at a break belong to neither line. If only spaces remain, no further line is
    // made.
    start = lastFit + 1;
    while (start < paragraph.size() && paragraph[start] == u' ')
      ++start;
    if (start >= paragraph.size())
      return;
  }
}

// Returns at least one line, even for empty text, and a final newline adds an empty one: "a\n"
// counts as two lines in the height. With DT_SINGLELINE newlines are left in the text.
std::vector<TextLine> BreakLines(Font& font, const std::u16string& text, const RECT& rect, UINT format) {
  const bool expandTabs = (format & DT_EXPANDTABS) != 0;
  std::vector<TextLine> lines;
  if (format & DT_SINGLELINE) {
    TextLine line;
    line.text = text;
    line.width = MeasureText(font, text, expandTabs);
    lines.push_back(line);
    return lines;
  }
  size_t start = 0;
  while (true) {
    size_t end = text.find(u'\n', start);
    std::u16string paragraph = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == u'\r')
      paragraph.pop_back();
    // An empty paragraph goes the other way and keeps its place as a blank line.
    if ((format & DT_WORDBREAK) && !paragraph.empty()) {
      AddWrappedLines(font, paragraph, rect.right - rect.left, expandTabs, &lines);
    } else {
      TextLine line;
      line.text = paragraph;
      line.width = MeasureText(font, paragraph, expandTabs);
      lines.push_back(line);
    }
    if (end == std::u16string::npos)
      return lines;
    start = end + 1;
  }
}

void ShortenWithEllipsis(Font& font, TextLine* line, int maxWidth, bool expandTabs) {
  if (line->width <= maxWidth)
    return;
  const int ellipsisWidth = MeasureText(font, kEllipsis, false);
  // Characters go from the end until the rest and the dots fit. In a very narrow rectangle only
  // the dots remain, even if they are wider than the limit.
  while (!line->text.empty() && MeasureText(font, line->text, expandTabs) + ellipsisWidth > maxWidth)
    line->text.pop_back();
  line->text += kEllipsis;
  line->width = MeasureText(font, line->text, expandTabs);
}

// The clip is a piece that ForEachDrawable has already delivered, so intersecting with it is
// enough. The target must not be null.
void FillClipped(DeviceContext& dc, const RECT& rect, const RECT& clip, COLORREF color) {
  RECT visible;
  if (!IntersectRects(rect, clip, &visible))
    return;
  Dib& target = *dc.target;
  for (int y = visible.top; y < visible.bottom; ++y)
    target.Ops().fillRow(target, visible.left + dc.originX, y + dc.originY, visible.right - visible.left, color);
}

// Adding 127 rounds to nearest. Coverage 0 returns dst and 255 returns text exactly; black on
// white at 128 gives (255 * 127 + 127) / 255 = 127.
inline int BlendChannel(int text, int dst, int coverage) { return (text * coverage + dst * (255 - coverage) + 127) / 255; }

void BlendGlyph(DeviceContext& dc, const Glyph& glyph, int penX, int baseline, const RECT& clip, COLORREF color) {
  Dib& target = *dc.target;
  const int left = penX + glyph.left;
  const int x0 = left > clip.left ? left : clip.left;
  const int x1 = left + glyph.width < clip.right ? left + glyph.width : clip.right;
  if (x1 <= x0)
    return;
  // A fixed buffer avoids an allocation per glyph; wider glyphs are handled in runs of 512 pixels.
  COLORREF row[512];
  for (int gy = 0; gy < glyph.rows; ++gy) {
    const int y = baseline - glyph.top + gy;
    if (y < clip.top || y >= clip.bottom)
      continue;
    const uint8_t* coverage = glyph.coverage.data() + static_cast<size_t>(gy) * glyph.width;
    for (int start = x0; start < x1; start += 512) {
      const int count = x1 - start < 512 ? x1 - start : 512;
      target.Ops().readRow(target, start + dc.originX, y + dc.originY, count, row);
      for (int i = 0; i < count; ++i) {
        // Coverage is indexed from the glyph's own left edge, not the clipped one: with left = 10
        // and the clip starting at 13, the first value read is number 3.
        const int c = coverage[start + i - left];
        if (c == 0)
          continue;
        row[i] = RGB(BlendChannel(GetRValue(color), GetRValue(row[i]), c),
                     BlendChannel(GetGValue(color), GetGValue(row[i]), c),
                     BlendChannel(GetBValue(color), GetBValue(row[i]), c));
      }
      target.Ops().writeRow(target, start + dc.originX, y + dc.originY, count, row);
    }
  }
}

void DrawLine(DeviceContext& dc, Font& font, const TextLine& line, int x, int top, const RECT& clip, bool expandTabs) {
  // The background of the whole line is filled before any glyph, so it cannot erase a part of a
  // glyph that reaches into its neighbour's space.
  if (dc.bkMode == OPAQUE)
    FillClipped(dc, RECT{x, top, x + line.width, top + font.Height()}, clip, dc.bkColor);
  const int baseline = top + font.Ascent();
  int penX = x;
  const int length = static_cast<int>(line.text.size());
  for (int i = 0; i < length;) {
    const uint32_t codePoint = NextCodePoint(line.text.data(), length, &i);
    if (codePoint == '\t' && expandTabs) {
      penX += Advance(font, codePoint, true);
      continue;
    }
    const Glyph& glyph = font.GlyphOf(codePoint);
    BlendGlyph(dc, glyph, penX, baseline, clip, dc.textColor);
    penX += glyph.advance;
  }
  if (font.LogFont().lfUnderline)
    FillClipped(dc, RECT{x, baseline + 1, x + line.width, baseline + 2}, clip, dc.textColor);
}

}  // namespace

}  // namespace gdi

using namespace gdi;

int DrawTextW(HDC hdc, LPCWSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  if (!dc || !text || !rect)
    return 0;
  Font& font = *dc->SelectedFont();
  length = TextLength(text, length);
  const std::u16string visible =
      (format & DT_NOPREFIX) ? std::u16string(text, length) : StripPrefixes(text, length);
  std::vector<TextLine> lines = BreakLines(font, visible, *rect, format);
  const bool expandTabs = (format & DT_EXPANDTABS) != 0;
  // Measuring skips the shortening, so DT_CALCRECT reports the width the full text needs.
  if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT)) {
    for (TextLine& line : lines)
      ShortenWithEllipsis(font, &line, rect->right - rect->left, expandTabs);
  }
  const int lineHeight = font.Height();
  const int totalHeight = lineHeight * static_cast<int>(lines.size());
  // Comes before the target check, so text can be measured on a DC that has nothing to draw into.
  // Only right and bottom change; with DT_WORDBREAK the width passed in has already set the line
  // breaks.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const TextLine& line : lines)
      widest = line.width > widest ? line.width : widest;
    rect->right = rect->left + widest;
    rect->bottom = rect->top + totalHeight;
    return totalHeight;
  }
  if (!dc->target)
    return totalHeight;
  RECT clip = dc->DrawableRect();
  if (!(format & DT_NOCLIP) && !IntersectRects(clip, *rect, &clip))
    return totalHeight;
  int firstTop = rect->top;
  // Vertical placement applies to single lines only. For top 10, bottom 50 and a line height of
  // 16, DT_VCENTER gives 10 + (40 - 16) / 2 = 22.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      firstTop = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      firstTop = rect->bottom - lineHeight;
  }
  // All lines are laid out again for each visible piece, with the piece as clip. Pieces must not
  // overlap, since a glyph edge blended twice would come out heavier.
  dc->ForEachDrawable(clip, [&](const RECT& piece) {
    int top = firstTop;
    for (const TextLine& line : lines) {
      int x = rect->left;
      if (format & DT_CENTER)
        x = rect->left + (rect->right - rect->left - line.width) / 2;
      else if (format & DT_RIGHT)
        x = rect->right - line.width;
      DrawLine(*dc, font, line, x, top, piece, expandTabs);
      top += lineHeight;
    }
  });
  return totalHeight;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int length, int maxExtent, LPINT fit, LPINT extents, LPSIZE size) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  if (!dc || (!text && length > 0) || length < 0 || !size)
    return FALSE;
  Font& font = *dc->SelectedFont();
  int width = 0;
  int fitting = 0;
  for (int i = 0; i < length;) {
    const int first = i;
    width += Advance(font, NextCodePoint(text, length, &i), false);
    // Both halves of a surrogate pair get the extent after the whole character, so a pair fits
    // completely or not at all.
    for (int unit = first; unit < i; ++unit) {
      if (extents)
        extents[unit] = width;
      // Counting goes on only while every earlier unit fitted. Advances of 6, 6, 6 with a limit of
      // 13 give extents 6, 12, 18 and a fit of 2; the extents and the size still cover the full
      // text.
      if (width <= maxExtent && fitting == unit)
        ++fitting;
    }
  }
  if (fit)
    *fit = fitting;
  size->cx = width;
  size->cy = font.Height();
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE size) {
  return GetTextExtentExPointW(hdc, text, length, 0, nullptr, nullptr, size);
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  if (!dc || !metrics)
    return FALSE;
  Font& font = *dc->SelectedFont();
  *metrics = TEXTMETRICW{};
  metrics->tmHeight = font.Height();
  metrics->tmAscent = font.Ascent();
  metrics->tmDescent = font.Descent();
  metrics->tmAveCharWidth = font.AverageWidth();
  // An estimate from the average, not a measured maximum, so single glyphs may be wider.
  metrics->tmMaxCharWidth = font.AverageWidth() * 2;
  // A weight of 0 in the LOGFONTW means "don't care" and is reported as normal.
  metrics->tmWeight = font.LogFont().lfWeight ? font.LogFont().lfWeight : FW_NORMAL;
  metrics->tmItalic = font.LogFont().lfItalic;
  metrics->tmUnderlined = font.LogFont().lfUnderline;
  metrics->tmPitchAndFamily = font.LogFont().lfPitchAndFamily;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFFFC;
  metrics->tmDefaultChar = u'?';
  metrics->tmBreakChar = u' ';
  metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = 96;
  return TRUE;
}
