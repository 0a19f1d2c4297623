/*
 * Owns a skin's frames through an array whose callback deletes them, and releases the info only
 * after the last frame is gone.
 */
#include "skin/SkinFrameList.h"

#include "skin/SkinFrame.h"
#include "skin/SkinInfo.h"

namespace {

void DestroyFrame(void* element) { delete *static_cast<SkinFrame**>(element); }

}  // namespace

SkinFrameList::SkinFrameList(SkinInfo* info) : info(info), m_frames(&DestroyFrame) {}

SkinFrameList::~SkinFrameList() {
  m_frames.Clear();
  if (info)
    info->Release();
}

bool SkinFrameList::Add(SkinContainer* container) {
  // The cast adjusts the address, as SkinContainer is not the first base of SkinFrame; FrameAt
  // casts the stored pointer straight back to SkinFrame.
  return container && m_frames.AppendKeeping(static_cast<SkinFrame*>(container));
}

int SkinFrameList::Count() { return m_frames.count; }

bool SkinFrameList::Get(int index, SkinContainer** out) {
  if (!out)
    return false;
  *out = nullptr;
  SkinFrame* frame = FrameAt(index);
  if (!frame)
    return false;
  *out = frame;
  return true;
}

SkinFrame* SkinFrameList::FrameAt(int index) const { return static_cast<SkinFrame*>(m_frames.At(index)); }
