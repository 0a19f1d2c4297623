/*
 * Carries out the files view's requests by passing them to the program's shared objects: the
 * transport controller, the recording path, the audio engine, the bookmark store and the error
 * stack. It keeps no state of its own but a pointer to the main window's handle. Dialogs are built
 * on the stack for one call and run modally. Where a dialog wants the open file's decoder, the
 * player is held around that use and released here.
 */
#include "app/files/ProgramFilesHost.h"

#include "app/settings/AppServices.h"
#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkStore.h"
#include "app/files/ExportDialog.h"
#include "app/files/FilesPopupDialog.h"
#include "app/settings/RecordingPath.h"
#include "app/files/RecordingPropertiesDialog.h"
#include "foundation/TextEntryDialog.h"
#include "app/transport/TransportController.h"
#include "audio/engine/AudioEngine.h"
#include "audio/player/Player.h"
#include "foundation/ErrorStack.h"
#include "foundation/HwKeyManagerBase.h"
#include "foundation/ResourceStrings.h"

namespace {

// Null when there is no store; the three bookmark methods below then do nothing.
BookmarkCollection* Bookmarks() {
  BookmarkStore* store = TheAppServices.GetBookmarkStore();
  return store ? store->GetCollection() : nullptr;
}

// The player's decoder when asked for, with the player held (the caller
// releases it once the decoder is no longer used); null otherwise.
Decoder* PlayerDecoder(BOOL fromPlayer, Player** player) {
  *player = fromPlayer ? TheAudioEngine.GetPlayer() : nullptr;
  Decoder* decoder = nullptr;
  // A player that gives no decoder is still held, so callers must test the player, not the
  // decoder, to decide whether to release.
  if (*player && !(*player)->GetDecoder(&decoder))
    decoder = nullptr;
  return decoder;
}

}  // namespace

const WCHAR* ProgramFilesHost::CurrentPath() {
  const WCHAR* path = TheRecordingPath.GetPath();
  return path ? path : u"";
}

// The item is asked for only while a path is set; an empty path means no current item.
ShellItem* ProgramFilesHost::CurrentItem() { return CurrentPath()[0] ? TheRecordingPath.GetItem() : nullptr; }

int ProgramFilesHost::EngineMode() { return TheAudioEngine.GetMode(); }

void ProgramFilesHost::CloseAll() { TheTransportController.CloseAll(); }

BOOL ProgramFilesHost::StartPlaying(const WCHAR* path, BOOL start) {
  // The flag is reduced to 1 or 0 before narrowing, since a BOOL such as 256 would become 0 in a
  // BYTE.
  const PlayRequest request = {path, static_cast<BYTE>(start ? 1 : 0), 0, 0};
  return TheTransportController.StartPlaying(request);
}

void ProgramFilesHost::StopPlayback() { TheTransportController.Stop(); }

void ProgramFilesHost::ShowError() { TheErrorStack->Show(MainWindow()); }

void ProgramFilesHost::EnableButtons(BOOL on) {
  if (HwKeyManagerBase* buttons = TheAppServices.GetButtonManager())
    buttons->Enable(on);
}

void ProgramFilesHost::RenameBookmarks(const WCHAR* newPath, const WCHAR* oldPath) {
  if (BookmarkCollection* bookmarks = Bookmarks())
    bookmarks->RenameEntry(newPath, oldPath);
}

void ProgramFilesHost::CopyBookmarks(const WCHAR* newPath, const WCHAR* sourcePath) {
  if (BookmarkCollection* bookmarks = Bookmarks())
    bookmarks->CopyEntry(newPath, sourcePath);
}

void ProgramFilesHost::RemoveBookmarks(const WCHAR* path) {
  if (BookmarkCollection* bookmarks = Bookmarks())
    bookmarks->RemoveEntry(path);
}

BOOL ProgramFilesHost::AskText(HWND parent, UINT titleId, UINT promptId, const WCHAR* name, WCHAR* entered) {
  WCHAR title[MAX_PATH];
  WCHAR prompt[MAX_PATH];
  LoadResString(titleId, title, MAX_PATH);
  LoadResString(promptId, prompt, MAX_PATH);
  TextEntryDialog dialog(parent, title, prompt, name);
  const int result = dialog.DoModal();
  // The entered text is fetched only after a confirming result, so a cancelled dialog does not
  // reach GetText.
  return (result == IDOK || result == static_cast<int>(kDoneCommand)) && dialog.GetText(entered);
}

// The player stays held while the dialog runs: its decoder feeds the
// conversion.
BOOL ProgramFilesHost::Export(HWND parent, const WCHAR* path, BOOL fromPlayer) {
  Player* player = nullptr;
  Decoder* decoder = PlayerDecoder(fromPlayer, &player);
  ExportDialog dialog(parent);
  const int result = dialog.Run(path, decoder);
  if (player)
    player->Release();
  // A failed conversion counts as TRUE just as a finished one does; the other results give FALSE.
  return result == kExportConverted || result == kExportFailed;
}

void ProgramFilesHost::ShowProperties(HWND parent, const WCHAR* path, BOOL fromPlayer) {
  RecordingPropertiesDialog dialog(parent);
  Player* player = nullptr;
  // SetFile copies what the decoder reports, so the player can be released before the dialog runs,
  // unlike in Export.
  dialog.SetFile(path, PlayerDecoder(fromPlayer, &player));
  if (player)
    player->Release();
  dialog.DoModal();
}

void ProgramFilesHost::RunFilesPopup(FilesView* view, SkinContainer* filesFrame) {
  FilesPopupDialog popup(MainWindow(), filesFrame, view);
  popup.DoModal();
}
