// Reads the "info" section of a loaded skin document into a SkinInfo.
#pragma once

class SkinDocument;
class SkinInfo;

class SkinInfoReader {
 public:
  virtual ~SkinInfoReader() {}
  // Fills *info, making a new SkinInfo when *info is null (deleted again and
  // *info reset when the read fails). Fails, with the reason on the error
  // stack, without an "info" node or when it lacks the strings "name",
  // "author" and "comments" or a position list of exactly two numbers. The
  // path is the caller's to fill in.
  virtual bool Read(SkinDocument* document, SkinInfo** info);
};
