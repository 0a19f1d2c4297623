#include "scheduler/ScheduleManager.h"

#include <commctrl.h>

#include "foundation/ErrorStack.h"
#include "scheduler/ScheduleFile.h"
#include "scheduler/ScheduleNotifier.h"
#include "scheduler/SchedulerDialog.h"

#include <cstdlib>
#include <new>

namespace {

const WCHAR kScheduleExtension[] = u"sch";
constexpr int kDoneFromMenu = 702;

int RunSchedulerDialog(HWND parent, ScheduleEventList* list) {
  SchedulerDialog dialog(parent, list);
  return dialog.DoModal();
}

bool g_managerMade = false;

}  // namespace

ScheduleManager::ScheduleManager()
    : m_initialised(0),
      m_programPath(nullptr),
      m_schedulePath(nullptr),
      m_loaded(0),
      m_partUnkept(FALSE),
      m_runDialog(RunSchedulerDialog) {
}

ScheduleManager::~ScheduleManager() {
  free(m_programPath);
  free(m_schedulePath);
}

void ScheduleManager::Release() {
  delete this;
}

void ScheduleManager::SetDialogRunner(SchedulerDialogRunner runner) {
  m_runDialog = runner ? runner : RunSchedulerDialog;
}

// The extension is looked for in the file name only: a '.' in a folder
// name is no extension.
BOOL ScheduleManager::SchedulePathOf(const WCHAR* programPath, WCHAR* out) {
  if (!programPath || !out)
    return FALSE;
  const WCHAR* separator = wcsrchr(programPath, u'\\');
  const WCHAR* fileName = separator ? separator + 1 : programPath;
  const WCHAR* dot = wcsrchr(fileName, u'.');
  size_t keep = dot ? static_cast<size_t>(dot + 1 - programPath) : wcslen(programPath);
  size_t added = (dot ? 0 : 1) + wcslen(kScheduleExtension);
  if (keep + added >= MAX_PATH)
    return FALSE;
  wcsncpy(out, programPath, keep);
  out[keep] = 0;
  if (!dot)
    wcscat(out, u".");
  wcscat(out, kScheduleExtension);
  return TRUE;
}

BOOL ScheduleManager::Init(const WCHAR* programPath, const WCHAR* schedulePath) {
  if (m_initialised)
    return FALSE;
  WCHAR ownPath[MAX_PATH];
  if (!programPath) {
    if (GetModuleFileNameW(nullptr, ownPath, MAX_PATH) == 0)
      return FALSE;
    programPath = ownPath;
  }
  WCHAR derived[MAX_PATH];
  if (!schedulePath) {
    if (!SchedulePathOf(programPath, derived))
      return FALSE;
    schedulePath = derived;
  }
  m_programPath = _wcsdup(programPath);
  m_schedulePath = _wcsdup(schedulePath);
  if (!m_programPath || !m_schedulePath)
    return FALSE;
  // The scheduler's dialogs hold a list view and date pickers.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);
  m_initialised = 1;
  return TRUE;
}

BOOL ScheduleManager::AddActionType(const EventActionType* type) {
  return m_initialised && m_list.AddType(type);
}

BOOL ScheduleManager::Arm() {
  return ScheduleNotifier::Arm(m_list, m_programPath);
}

// Arming at the first load replaces whatever fired before this run with
// the events' next starts. A file that is there but cannot be read leaves
// the list empty and unloaded, and what is armed as it is: clearing it would
// drop every start the file holds. The next call tries again.
ScheduleManager::LoadResult ScheduleManager::LoadOnce() {
  if (m_loaded)
    return LoadResult::Earlier;
  ScheduleFile file(&m_list);
  (void)file.Read(m_schedulePath);  // missing: no events; damaged: reported by the reader
  if (file.IsUnreadable())
    return LoadResult::Unreadable;  // the reason is on the error stack
  m_loaded = 1;
  m_partUnkept = file.IsPartUnkept();
  m_list.ClearChanged();
  Arm();
  return LoadResult::Now;
}

BOOL ScheduleManager::GetEventAction(const WCHAR* eventName, ScheduledTask** task) {
  if (!task)
    return FALSE;
  *task = nullptr;
  if (!eventName || !*eventName || !m_initialised)
    return FALSE;
  const LoadResult load = LoadOnce();
  if (load == LoadResult::Unreadable)
    return FALSE;
  for (int i = 0; i < m_list.Count(); ++i) {
    if (_wcsicmp(m_list.EventAt(i)->name, eventName) == 0) {
      if (load != LoadResult::Now)
        Arm();
      return m_list.CreateTask(i, task);
    }
  }
  return FALSE;
}

// A one-shot event that has passed, a length of 0 where the type needs one
// or a type that is not registered.
void ScheduleManager::DropStaleEvents() {
  for (int i = m_list.Count() - 1; i >= 0; --i) {
    const ScheduleEvent* event = m_list.EventAt(i);
    if (m_list.Validate(event, nullptr, TRUE, TRUE))
      continue;
    WCHAR name[ScheduleEvent::kMaxNameChars + 1];
    wcscpy(name, event->name);
    m_list.Remove(name);
  }
  m_list.TakeError();
}

void ScheduleManager::ShowScheduler(HWND parent) {
  if (!m_initialised)
    return;
  TheErrorStack->Clear();
  const LoadResult load = LoadOnce();
  if (load == LoadResult::Earlier && m_partUnkept)
    m_partUnkept = !ScheduleFile(&m_list).KeepCopy(m_schedulePath, u"damaged");
  if (TheErrorStack->GetLastCode() != 0)
    TheErrorStack->Show(parent);
  // Events edited without the file's would replace them at the save: a
  // file not read, or read in part with no copy of it kept.
  if (load == LoadResult::Unreadable || m_partUnkept)
    return;
  DropStaleEvents();
  // The dialog changes the list as the user goes; Back drops those changes.
  const BOOL saved = m_list.SaveEvents();
  int result = m_runDialog(parent, &m_list);
  if (result != SchedulerDialog::kDone && result != kDoneFromMenu) {
    if (saved)
      m_list.RestoreEvents();
    return;
  }
  m_list.DropSavedEvents();
  BOOL done = TRUE;
  if (m_list.IsChanged()) {
    ScheduleFile file(&m_list);
    if (file.Write(m_schedulePath))
      m_list.ClearChanged();
    else
      done = FALSE;
  }
  if (!Arm())
    done = FALSE;
  if (!done)
    TheErrorStack->Show(parent);
}

int GetScheduleManager(ScheduleManager** out) {
  if (!out || g_managerMade)
    return -1;
  *out = new (std::nothrow) ScheduleManager;
  if (!*out)
    return -1;
  g_managerMade = true;
  return 1;
}
