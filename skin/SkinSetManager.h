// Knows the skins of the device: the nine default skins, one folder per
// screen size under the skins folder, and the installed ones announced in
// the registry. Says which skin file to use for a screen size, lists the
// known skins with their info, finds the best one for a screen, and on the
// first run deletes the default folders the device will never need.
#pragma once

#include "foundation/PtrArray.h"
#include "skin/SkinComponent.h"

#include <windows.h>

class SkinInfo;
class SkinInfoReader;

class SkinSetManager : public SkinComponent {
 public:
  explicit SkinSetManager(SkinContext* context);
  // Releases every known skin's info.
  ~SkinSetManager() override;

  // The reader of info sections (not owned); null is ignored.
  virtual void SetInfoReader(SkinInfoReader* reader);
  // The folder of the default skins (copied); null is ignored.
  virtual void SetSkinsFolder(const WCHAR* folder);
  // The skin file for a screen size: the registry's choice "W<w>H<h>", else
  // the default skin of that size. out holds MAX_PATH characters.
  virtual bool GetSkinPathForScreen(int width, int height, WCHAR* out);
  // Collects the known skins once: installed ones ("InstSkin*" values)
  // first, then the defaults, skipping files without a valid info section.
  virtual bool Enumerate();
  // Stores the choice for a screen size in the registry.
  virtual void SetSkinPathForScreen(int width, int height, const WCHAR* path);
  virtual int Count();
  // The known skin at index (owned by the manager).
  virtual bool Get(int index, SkinInfo** out);
  // Whether the known skin at index is made for exactly that size.
  virtual bool Fits(int index, int width, int height);
  // The skin of exactly that size, else the largest that fits in both
  // directions; -1 and false when none fits.
  virtual bool FindBest(int width, int height, int* out);
  // Deletes the default skin folders whose size is neither the screen's nor
  // the best skin's (nor, on newer systems, either swapped): storage saved on
  // a device whose screen never changes. The program does not call it, as a
  // device root here may start on any screen size.
  virtual void RemoveUnneededDefaults();

  // The info of a skin file, read once and remembered; null when it cannot
  // be read (tried again next time).
  SkinInfo* LoadInfo(const WCHAR* path);
  // The default skin file of a size; false for a size without one.
  bool GetDefaultSkinPath(int width, int height, WCHAR* out);

  SkinInfoReader* InfoReader() const { return m_infoReader; }
  const WCHAR* SkinsFolder() const { return m_skinsFolder; }

  SkinSetManager(const SkinSetManager&) = delete;
  SkinSetManager& operator=(const SkinSetManager&) = delete;

 private:
  void EnumerateInstalled();

  BYTE m_enumerated;
  WCHAR* m_skinsFolder;
  SkinInfoReader* m_infoReader;
  PtrArray m_skins;
};

// The default skins: screen size and folder under the skins folder.
struct DefaultSkin {
  int width;
  int height;
  const WCHAR* folder;
};
extern const DefaultSkin kDefaultSkins[];
const int kDefaultSkinCount = 9;
// The file name of every default skin.
extern const WCHAR kDefaultSkinFile[];
