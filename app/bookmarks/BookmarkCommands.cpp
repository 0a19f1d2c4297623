#include "app/bookmarks/BookmarkCommands.h"

#include <cstdio>
#include <new>

#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkManagerDialog.h"
#include "app/bookmarks/BookmarkStore.h"
#include "app/bookmarks/BookmarkTextDialog.h"
#include "app/bookmarks/BookmarkView.h"
#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "app/transport/TransportController.h"
#include "audio/engine/AudioEngine.h"
#include "audio/player/Player.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SwitchText.h"
#include "resources/resource.h"

namespace {

// The Bookmarks submenu's place in the Action menu, and its fixed items
// ("Add Bookmark", "Manager") before the bookmarks of the current file.
constexpr int kBookmarksSubmenuPosition = 1;
constexpr int kFixedBookmarkItems = 2;

BOOL TookText(int result) {
  return result == IDOK || result == static_cast<int>(kDoneCommand);
}

}  // namespace

BookmarkCommands::BookmarkCommands(BookmarkView* view, AudioEngine* engine, TransportController* controller,
                                   RecordingPath* path, StoreGetter store, BookmarkOptionsRunner options)
    : m_view(view), m_engine(engine), m_controller(controller), m_path(path), m_store(store), m_options(options) {}

BookmarkCollection* BookmarkCommands::Collection() const {
  BookmarkStore* store = m_store ? m_store() : nullptr;
  return store ? store->GetCollection() : nullptr;
}

const WCHAR* BookmarkCommands::CurrentPath() const {
  const WCHAR* path = m_path->GetPath();
  return path && path[0] ? path : nullptr;
}

BOOL BookmarkCommands::OnCommand(UINT command) {
  switch (command) {
    case kCmdAddBookmark:
      AddAtPlayPosition();
      return TRUE;
    case kCmdBookmarkManager:
      ShowManager();
      return TRUE;
    case kCmdBookmarkOptions:
      ShowOptions();
      return TRUE;
    case kCmdToggleBookmarkMarks:
      ToggleShowMarks();
      return TRUE;
    default:
      break;
  }
  if (command >= kCmdBookmarkNumber && command < kCmdBookmarkNumber + kBookmarkJumpCount) {
    JumpToNumber(static_cast<int>(command - kCmdBookmarkNumber));
    return TRUE;
  }
  if (command >= kCmdRecentBookmark && command < kCmdRecentBookmark + kBookmarkJumpCount) {
    JumpToRecent(static_cast<int>(command - kCmdRecentBookmark));
    return TRUE;
  }
  return FALSE;
}

// --- Jumps -------------------------------------------------------------------------------

BOOL BookmarkCommands::JumpTo(const WCHAR* path, DWORD second) {
  if (!path)
    return FALSE;
  const WCHAR* current = CurrentPath();
  BOOL jumped = FALSE;
  if (m_engine->GetMode() == kEnginePlayerOpen && current && _wcsicmp(path, current) == 0) {
    Player* player = m_engine->GetPlayer();
    if (!player)
      return FALSE;
    const DWORD state = player->GetState(TRUE);
    const bool wasPlaying = (state & 1) && (state & kPlayerModeMask) == kPlayerPlaying;
    player->Release();
    m_controller->PausePlayback();
    // A failed seek leaves the position where it was; the display follows
    // the next tick.
    (void)m_engine->Seek(second * 1000);
    if (wasPlaying)
      m_controller->TogglePlayPause();
    m_view->ShowPlayPosition(second);
    jumped = TRUE;
  } else {
    const PlayRequest request = {path, 0, second * 1000, kAutoNextFromSettings};
    jumped = m_controller->StartPlaying(request);
  }
  BookmarkCollection* collection = Collection();
  if (jumped && collection)
    collection->MoveToFront(path);
  return jumped;
}

void BookmarkCommands::JumpToNumber(int n) {
  const WCHAR* path = CurrentPath();
  BookmarkCollection* collection = Collection();
  if (m_engine->GetMode() != kEnginePlayerOpen || !path || !collection)
    return;
  const RecordingBookmarks* entry = collection->GetAt(collection->FindByName(path));
  if (entry && n >= 0 && n < entry->GetCount())
    JumpTo(path, entry->GetAt(n)->GetPosition());
}

void BookmarkCommands::JumpToRecent(int n) {
  BookmarkCollection* collection = Collection();
  const RecordingBookmarks* entry = collection ? collection->GetAt(n) : nullptr;
  if (!entry || !entry->GetName() || entry->GetCount() == 0)
    return;
  // The name goes first to the player and then to MoveToFront, which
  // reorders the entries but keeps them: it stays valid.
  JumpTo(entry->GetName(), entry->GetAt(0)->GetPosition());
}

// --- Adding ------------------------------------------------------------------------------

void BookmarkCommands::AddAtPlayPosition() {
  const WCHAR* path = CurrentPath();
  BookmarkCollection* collection = Collection();
  if (!path || !collection)
    return;
  Bookmark bookmark;
  // A position past the last second a bookmark holds is refused rather than
  // wrapped to an early second.
  if (!bookmark.SetPosition(m_engine->GetPosition() / 1000))
    return;
  if (TheSettings.GetDword(kSettingBMAsk)) {
    BookmarkTextDialog dialog(m_view->DialogParent(), TRUE, nullptr);
    const int result = dialog.DoModal();
    if (result < 0)
      return;
    if (TookText(result) && dialog.GetText()[0] && !bookmark.SetText(dialog.GetText()))
      return;
  }
  const BOOL newEntry = collection->FindByName(path) < 0;
  const int added = collection->AddBookmark(path, &bookmark);
  collection->MoveToFront(path);
  if (added < 0)
    return;  // a bookmark at that second exists, the entry is full, or memory ran out
  // The mark's tag is the bookmark's place in its recording, as when the
  // marks are loaded; a new entry answers its own place in the collection.
  m_view->AddMark(bookmark.GetPosition(), newEntry ? 0 : static_cast<DWORD>(added));
  WCHAR text[kSharedTextBufferChars];
  m_view->ShowStatus(LoadResString(IDS_BOOKMARK_ADDED, text, kSharedTextBufferChars));
}

// --- Menu --------------------------------------------------------------------------------

// The time and, when the bookmark has one, its text on one line (its line
// breaks as blanks), shortened with "..." to what a menu row shows.
void BookmarkMenuText(const Bookmark& bookmark, WCHAR* out) {
  FormatBookmarkTime(bookmark.GetPosition(), out);
  const WCHAR* text = bookmark.GetText();
  if (!text || !text[0])
    return;
  size_t at = wcslen(out);
  out[at++] = u' ';
  out[at++] = u' ';
  const size_t last = kBookmarkMenuChars - 1;
  for (; *text && at < last; ++text)
    out[at++] = (*text == u'\r' || *text == u'\n') ? u' ' : *text;
  out[at] = 0;
  if (*text)
    wcscpy(out + last - 3, u"...");
}

void BookmarkCommands::UpdateMenu(HMENU actionMenu) {
  const WCHAR* path = CurrentPath();
  BookmarkCollection* collection = Collection();
  HMENU bookmarks = actionMenu ? GetSubMenu(actionMenu, kBookmarksSubmenuPosition) : nullptr;
  if (!path || !collection || !bookmarks || GetMenuItemID(bookmarks, 0) != kCmdAddBookmark)
    return;
  EnableMenuItem(bookmarks, kCmdBookmarkManager,
                 MF_BYCOMMAND | (collection->GetCount() > 0 ? MF_ENABLED : MF_GRAYED));
  while (GetMenuItemCount(bookmarks) > kFixedBookmarkItems)
    DeleteMenu(bookmarks, kFixedBookmarkItems, MF_BYPOSITION);
  const RecordingBookmarks* entry = collection->GetAt(collection->FindByName(path));
  if (!entry || entry->GetCount() == 0)
    return;
  AppendMenuW(bookmarks, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < entry->GetCount() && i < kBookmarkJumpCount; ++i) {
    WCHAR item[kBookmarkMenuChars];
    BookmarkMenuText(*entry->GetAt(i), item);
    AppendMenuW(bookmarks, MF_STRING, kCmdBookmarkNumber + i, item);
  }
}

// --- Dialogs and marks -------------------------------------------------------------------

void BookmarkCommands::ShowManager() {
  BookmarkCollection* collection = Collection();
  if (!collection)
    return;
  BookmarkCollection* copy = new (std::nothrow) BookmarkCollection;
  if (!copy || !copy->CopyFrom(*collection)) {
    delete copy;
    return;
  }
  BookmarkManagerDialog manager(m_view->DialogParent(), copy);
  const int result = manager.DoModal();
  // The kept bookmarks are stored before a jump, so that the jump's file
  // moves to the front of them and its marks come from them.
  BookmarkStore* store = m_store();
  if ((result == kBookmarkOpenResult || result == IDOK) && store && store->ReplaceCollection(copy))
    m_view->ReloadMarks();  // out of memory keeps the stored bookmarks and their marks
  const Bookmark* chosen = manager.GetChosenBookmark();
  if (result == kBookmarkOpenResult && chosen && chosen->GetOwner())
    JumpTo(chosen->GetOwner()->GetName(), chosen->GetPosition());
  delete copy;
}

void BookmarkCommands::ShowOptions() {
  if (!m_options)
    return;
  if (TookText(m_options(m_view->DialogParent())))
    m_view->ShowMarks(TheSettings.GetDword(kSettingBMShow) != 0);
}

void BookmarkCommands::ToggleShowMarks() {
  const BOOL show = TheSettings.GetDword(kSettingBMShow) ? FALSE : TRUE;
  TheSettings.SetDword(kSettingBMShow, show);
  WCHAR text[2 * kSharedTextBufferChars + 4];
  FormatSwitchText(IDS_SHOW_BOOKMARKS, show, text, sizeof text / sizeof text[0]);
  m_view->ShowStatus(text);
  m_view->ShowMarks(show);
}
