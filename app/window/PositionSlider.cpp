#include "app/window/PositionSlider.h"

#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/RecordingBookmarks.h"
#include "app/transport/TransportController.h"
#include "audio/engine/AudioEngine.h"
#include "audio/player/Player.h"
#include "skin/SliderElement.h"

PositionSlider::PositionSlider(AudioEngine* engine, TransportController* controller)
    : m_engine(engine), m_controller(controller) {}

void PositionSlider::Bind(SliderElement* slider) {
  m_slider = slider;
  if (!slider || m_bound)
    return;
  m_bound = 1;
  slider->SetMax(0);
  slider->SetValue(0);
}

void PositionSlider::SetupForRecording(DWORD lengthMs) {
  if (!m_slider)
    return;
  m_slider->Enable(false);
  m_slider->ClearMarks();
  m_slider->SelectFill("RecL");
  m_slider->SetMax(lengthMs / 1000);
  m_slider->SetValue(0);
}

void PositionSlider::SetupForPlaying(DWORD durationMs, DWORD positionMs, BOOL showMarks) {
  m_marksLoaded = 0;
  if (!m_slider)
    return;
  m_slider->Enable(true);
  m_slider->ClearMarks();
  m_slider->SelectFill("PlayL");
  m_slider->SetMax(durationMs / 1000);
  m_slider->SetValue(positionMs / 1000);
  m_slider->ShowMarks(showMarks != 0);
}

void PositionSlider::SetPosition(DWORD ms) {
  if (m_slider)
    m_slider->SetValue(ms / 1000);
}

void PositionSlider::ClearMarks() {
  m_marksLoaded = 0;
  if (m_slider)
    m_slider->ClearMarks();
}

void PositionSlider::LoadMarks(const BookmarkCollection* bookmarks, const WCHAR* path) {
  if (m_marksLoaded || !m_slider || !bookmarks || !path)
    return;
  m_marksLoaded = 1;
  const int index = bookmarks->FindByName(path);
  if (index < 0)
    return;
  const RecordingBookmarks* entry = bookmarks->GetAt(index);
  for (int i = 0; i < entry->GetCount(); ++i)
    m_slider->AddMark(entry->GetAt(i)->GetPosition(), static_cast<DWORD>(i));
}

void PositionSlider::AddMark(DWORD second, DWORD tag) {
  if (m_slider)
    m_slider->AddMark(second, tag);
}

void PositionSlider::ShowMarks(BOOL show, const BookmarkCollection* bookmarks, const WCHAR* path) {
  if (show)
    LoadMarks(bookmarks, path);
  if (m_slider)
    m_slider->ShowMarks(show != 0);
}

// -1 without a player, else whether it is paused.
int PositionSlider::PlayerPaused(BOOL noSync) {
  Player* player = m_engine->GetPlayer();
  if (!player)
    return -1;
  const int paused = (player->GetState(noSync) & kPlayerModeMask) == kPlayerPaused ? 1 : 0;
  player->Release();
  return paused;
}

// The first movement of a drag pauses a running playback, so that the
// position shown is the one dragged to; a pause that did not take is tried
// again on the next movement.
DWORD PositionSlider::OnDragMove(DWORD seconds) {
  const int paused = PlayerPaused(TRUE);
  if (paused < 0)
    return 0;
  if (m_seekArmed) {
    m_seekArmed = 0;
    m_wasPaused = static_cast<BYTE>(paused);
    if (!m_wasPaused) {
      m_controller->PausePlayback();
      if (PlayerPaused(FALSE) != 1)
        m_seekArmed = 1;
    }
  }
  return seconds * 1000;
}

// Only a drag that paused a running playback plays on: a tap (no move
// seen) and a drag over a paused playback leave it as it is, and so does a
// drag whose pause did not take.
void PositionSlider::OnDragEnd(DWORD seconds) {
  const bool pausedByDrag = !m_seekArmed && !m_wasPaused;
  // A failed seek leaves the position where it was; the next tick shows it.
  (void)m_engine->Seek(seconds * 1000);
  if (pausedByDrag)
    m_controller->TogglePlayPause();
  m_seekArmed = 1;
  m_wasPaused = 0;
}
