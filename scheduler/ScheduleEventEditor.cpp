/*
 * Runs the two pages as a loop over one working copy, which carries the user's input from page to
 * page. Next and Back only switch pages; Done on either one tries to store the copy. A refused
 * store picks the page to show again and hands it the message id, while an error that no page can
 * mend ends the loop.
 */
#include "scheduler/ScheduleEventEditor.h"

#include "foundation/Dialog.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "scheduler/EventActionPage.h"
#include "scheduler/EventTimePage.h"

#include <cstdlib>
#include <cstring>
#include <new>

ScheduleEventEditor::ScheduleEventEditor(HWND parent, ScheduleEventList* list, const WCHAR* eventName)
    : m_parent(parent), m_list(list), m_oldName(nullptr), m_event(new (std::nothrow) ScheduleEvent),
      m_copyFailed(false) {
  if (!eventName) return;
  m_oldName = _wcsdup(eventName);
  const ScheduleEvent* event = nullptr;
  // A constructor cannot return a failure, so it is noted here and RunWizard reports it before
  // showing a page.
  if (!m_oldName || !m_event || !m_list->Find(eventName, &event) || !event || !m_event->Assign(*event))
    m_copyFailed = true;
}

ScheduleEventEditor::~ScheduleEventEditor() {
  delete m_event;
  free(m_oldName);
}

BOOL ScheduleEventEditor::Store(DWORD* errorId) {
  *errorId = 0;
  // The old name keeps the edited event from clashing with its own stored version, by name or by
  // time.
  if (!m_list->Validate(m_event, m_oldName, FALSE, TRUE)) {
    // Validation names no message only for an action type that is not
    // registered (any more).
    *errorId = m_list->TakeError();
    if (*errorId == 0) *errorId = IDS_ERR_EVENT_ACTION_MISSING;
    return FALSE;
  }
  // Replace does no validation of its own, so the check above must come first. It looks the event
  // up by its old name, which lets the copy bring a new one.
  if (m_oldName ? m_list->Replace(m_oldName, m_event) : m_list->Add(m_event, FALSE)) return TRUE;
  // A full list (IDS_ERR_TOO_MANY_EVENTS), or no memory for the copy.
  *errorId = m_list->TakeError();
  if (*errorId == 0) *errorId = IDS_ERR_NO_MEMORY;
  return FALSE;
}

void ScheduleEventEditor::ShowFailure(DWORD errorId, DWORD fallbackId) {
  ShowMessageBox(m_parent, MB_ICONHAND, IDS_SCHEDULER, errorId ? errorId : fallbackId);
}

int ScheduleEventEditor::RunWizard() {
  if (!m_event || m_copyFailed) {
    ShowFailure(0, IDS_ERR_NO_MEMORY);
    return -1;
  }
  Page page = Page::Event;
  DWORD pendingError = 0;
  // A new event gets its defaults on the first showing only: shown again
  // (Back, or a name to mend) the page shows what the user left there.
  BOOL eventPageShown = FALSE;
  for (;;) {
    int result;
    if (page == Page::Event) {
      // Each turn builds a fresh page; pendingError is 0 unless the last store failed over
      // something this page can mend.
      EventActionPage eventPage(m_parent, m_list, m_event, m_oldName == nullptr && !eventPageShown, pendingError);
      eventPageShown = TRUE;
      result = eventPage.DoModal();
      if (result == kEventNext) {
        page = Page::Time;
        pendingError = 0;
        continue;
      }
    } else {
      EventTimePage timePage(m_parent, m_list, m_event, m_oldName == nullptr, pendingError);
      result = timePage.DoModal();
      if (result == kEventBack) {
        page = Page::Event;
        pendingError = 0;
        continue;
      }
    }
    // Cancel or a page that could not be made ends here, with the list untouched.
    if (result != IDOK && result != static_cast<int>(kDoneCommand)) return result;
    if (Store(&pendingError)) return IDOK;
    switch (pendingError) {
      case IDS_ERR_EVENT_NAME_EXISTS:
      case IDS_ERR_EVENT_NAME_EMPTY:
        page = Page::Event;
        break;
      case IDS_ERR_EVENT_LENGTH:
      case IDS_ERR_EVENT_COLLIDES:
      case IDS_ERR_EVENT_TIME:
        page = Page::Time;
        break;
      // A full list, lack of memory or an unregistered action type: the message is shown and the
      // edits are dropped with the working copy.
      default:
        ShowFailure(pendingError, 0);
        return IDCANCEL;
    }
  }
}
