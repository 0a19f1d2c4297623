// The frames built from one skin file, with that file's info: frame 0 is
// the file's root, the others follow the "frame" nodes in file order.
#pragma once

#include "foundation/PtrArray.h"

class SkinContainer;
class SkinFrame;
class SkinInfo;

class SkinFrameList {
 public:
  // Takes over info (may be null).
  explicit SkinFrameList(SkinInfo* info);
  // Releases the info and destroys the frames in build order.
  virtual ~SkinFrameList();

  // Appends the frame behind container (a SkinFrame) and owns it from then
  // on; false, with the list as it was, when the list cannot grow.
  virtual bool Add(SkinContainer* container);
  virtual int Count();
  // False for a null out or an index outside the list; *out is null then.
  virtual bool Get(int index, SkinContainer** out);

  SkinFrame* FrameAt(int index) const;

  SkinInfo* info;

  SkinFrameList(const SkinFrameList&) = delete;
  SkinFrameList& operator=(const SkinFrameList&) = delete;

 private:
  PtrArray m_frames;
};
