// The associations dialog: one check box for each file extension that the
// installed decoders read, checked while files of that type open with this
// program. "Associate" points the checked types at the program and gives the
// unchecked ones back to their earlier programs; "Restore All" gives every
// type back. Nothing is stored when the dialog ends. UI thread only.
#pragma once

#include "foundation/ScrollingDialog.h"

class CodecRegistry;

// Check boxes of the dialog, one extension each; decoders that bring more
// extensions have the first ones shown.
constexpr int kAssociationBoxCount = 14;
// The longest extension offered. A longer one would be cut in its box and
// then name another file type.
constexpr int kAssociationExtensionChars = 7;

class AssociationsDialog : public ScrollingDialog {
 public:
  // registry: borrowed (a reference is taken); null means the engine's.
  // program: the program the types are bound to; null means this program.
  explicit AssociationsDialog(HWND parent, CodecRegistry* registry = nullptr, const WCHAR* program = nullptr);
  ~AssociationsDialog() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // How many boxes show an extension.
  int GetShownCount() const { return m_shownCount; }

 protected:
  int PlaceControls(int width, int scroll, bool place) override;

 private:
  void FillBoxes();
  BOOL AddBox(const WCHAR* extension);
  BOOL IsOwnType(const WCHAR* extension) const;
  // The extension of a shown box, with a leading dot, into dotted
  // (kAssociationExtensionChars + 4); FALSE for an empty box.
  BOOL ReadDottedExtension(int box, WCHAR* dotted) const;
  void SelectAll();
  void Associate();
  BOOL RegisterType(const WCHAR* dotted) const;
  void RestoreAll();

  CodecRegistry* m_registry;
  WCHAR m_program[MAX_PATH] = {};
  BOOL m_initialised = FALSE;
  int m_shownCount = 0;
};

// Runs the dialog over parent with the engine's registry; its result.
int RunAssociationsDialog(HWND parent);
