// The skin element "filelist": the library's file list (FileListView) over
// the element's rectangle in its frame's window, showing the folders and the
// audio files of one folder with a format icon each. It runs the file
// commands through the library's command object, asks the delete and
// replace questions, follows change notices, and reports to its listener
// (FireWideEvent, the codes of FileElementEvent). UI thread only.
#pragma once

#include "skin/SkinElement.h"

#include <commctrl.h>

class ContextMenu;
class FileListView;
class ShellFolder;
class SkinElementType;
class SkinNode;
struct ConfirmRequest;
struct ShellChangeNotify;
struct ShellItem;

constexpr UINT kFileListControlId = 1029;

// Commands of the item and View menus.
constexpr UINT kCmdOpenItem = 30000;
constexpr UINT kCmdFileExport = 13018;
constexpr UINT kCmdFileProperties = 13074;
constexpr UINT kCmdCopyTo = 13117;
constexpr UINT kCmdMoveTo = 13118;
constexpr UINT kCmdSendTo = 13119;
constexpr UINT kCmdRenameFile = 13120;
constexpr UINT kCmdColumnNone = 1030;
constexpr UINT kCmdColumnDate = 1031;
constexpr UINT kCmdColumnSize = 1032;
constexpr UINT kCmdColumnTime = 1033;
constexpr UINT kCmdShowFolders = 1034;
constexpr UINT kCmdSortName = 1263;
constexpr UINT kCmdSortDate = 1264;
constexpr UINT kCmdSortSize = 1265;

// Sort kinds (display kinds).
constexpr DWORD kSortByName = 2;
constexpr DWORD kSortBySize = 3;
constexpr DWORD kSortByDate = 8;

// Icon groups: a null-terminated array of extension lists, each a run of
// NUL-terminated extensions ended by an empty one. Group i has icon i.
typedef WCHAR** IconGroups;
void FreeIconGroups(IconGroups groups);
// "*.ext" for every extension of the groups, each NUL-terminated, ended by
// an empty one; null without extensions or memory. The caller frees it
// with delete[].
WCHAR* BuildPatternList(const IconGroups groups);
// The index of the first group holding extension (no case), -1 when none.
int FindIconGroup(const IconGroups groups, const WCHAR* extension);
// The shell's small icon for an entry of that name and attributes (the
// entry need not exist); null when the shell has none. The caller
// destroys it.
HICON ShellSmallIcon(const WCHAR* name, DWORD attributes);

class FileListElement final : public SkinElement {
 public:
  FileListElement(SkinContext* context, SkinContainer* container);
  ~FileListElement() override;

  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Makes the list over rect (frame coordinates) with the style keywords
  // and takes over the previous skin's list; false when it cannot be made.
  bool MakeList(const RECT& rect, const char* style, SkinElement* previous);

  // Shows folder (null: reloads the shown one); the item count, -1
  // without any folder. The shown folder listed anew keeps the rows that
  // were selected (by name); without a selection row 0 is selected.
  int ShowFolder(ShellItem* folder);
  BOOL HasSelection() const;
  // The icons (the caller's list, which gets the folder icon added) and the
  // groups (taken over).
  void SetFormatIcons(HIMAGELIST images, IconGroups groups);
  void SetCurrentFile(const WCHAR* path);
  // The next (direction 1) or previous (-1) file, wrapping; it becomes the
  // current file. path: MAX_PATH characters.
  BOOL StepFile(int direction, WCHAR* path);
  BOOL GetSelectedPath(WCHAR* path);
  BOOL GetShowFolders() const { return m_showFolders; }
  void SetShowFolders(BOOL show);
  DWORD GetSortBy() const { return m_sortKind; }
  void SetSortBy(DWORD kind);
  UINT GetSecondColumn() const { return m_secondColumn; }
  void SetSecondColumn(UINT menuId);
  // Appends the item menu of item (null: the selection) and the View menu.
  BOOL FillMenu(HMENU menu, ShellItem* item);
  // Runs a menu command on item (null: the selection).
  BOOL HandleCommand(UINT command, ShellItem* item);
  void UpdateSortChecks(HMENU menu);

  HWND ListWindow() const { return m_list; }
  FileListView* View() const { return m_view; }
  const ShellItem* Folder() const { return m_folder; }
  const WCHAR* FolderPath() const;

 private:
  struct Targets;

  LRESULT OnNotify(NMHDR* header, BOOL* handled);
  void FillDisplayInfo(NMLVDISPINFOW* info);
  void ShowItemMenuAt(POINT screenPoint);
  LRESULT OnConfirm(ConfirmRequest* request);
  LRESULT AskDeleteForGood(ConfirmRequest* request);
  void OnChangeNotice(const ShellChangeNotify* notice);

  // Copies of item, or of the selected rows' items; FALSE without any.
  BOOL CollectTargets(ShellItem* item, Targets* targets);
  void FillMenuFor(HMENU menu, const Targets& targets);
  BOOL RunCommand(UINT command, const Targets& targets);
  static BOOL IsItemCommand(UINT command);
  BOOL IsShownFolder(const ShellItem* folder) const;
  int Reload();
  int ListAnew();
  DWORD CapabilitiesOf(const Targets& targets);
  void AppendViewMenu(HMENU menu);
  void RunLibraryCommand(UINT command, const Targets& targets, ShellItem* argument);
  void OpenItem(ShellItem* item);
  void CopyOrMoveTo(BOOL move, const Targets& targets);
  void StartRename(const Targets& targets);
  BOOL RenameItem(ShellItem* item, const WCHAR* newName);
  // oldPath: where the file stays when the command does not move it.
  void NoteNewPath(const WCHAR* path, const WCHAR* oldPath = nullptr);
  void ReportNewPath();
  ContextMenu* CommandObject(ShellFolder* handler, const Targets& targets, DWORD flags);

  void RebuildSecondColumn();
  int SecondColumnWidth(UINT kind, int listWidth) const;
  int FindRowByName(const WCHAR* name);
  void SelectRow(int row);
  void ClearSelection();
  void EditLabelOf(int row);
  BOOL IsCurrentFile(const WCHAR* path) const;

  FileListView* m_view = nullptr;
  HWND m_list = nullptr;
  HFONT m_font = nullptr;
  WCHAR* m_patterns = nullptr;
  IconGroups m_groups = nullptr;
  HIMAGELIST m_ownImages = nullptr;  // a duplicate taken over from a previous list
  ShellItem* m_folder = nullptr;
  int m_deleteAnswer = 0;  // 0 not asked, 1 yes, -1 no
  BOOL m_deleteAnswerForGood = FALSE;  // the question was one of deleting for good
  BOOL m_reload = FALSE;
  BOOL m_menuOpen = FALSE;
  BOOL m_reloadAfterEdit = FALSE;  // a reload waits for the name being edited
  WCHAR m_currentFile[MAX_PATH] = {};
  WCHAR m_newPath[MAX_PATH] = {};
  WCHAR m_oldPath[MAX_PATH] = {};
  WCHAR m_leftFolder[MAX_PATH] = {};  // the folder just left through "..", selected after
  int m_folderImage = 0xFFFF;
  int m_fileImage = 0xFFFF;  // a file of no group's type
  BOOL m_showFolders = FALSE;
  DWORD m_sortKind = kSortByName;
  UINT m_secondColumn = 0;
};

SkinElementType* GetFileListElementType();
