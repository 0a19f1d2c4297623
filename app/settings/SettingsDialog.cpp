/*
 * Shows the list of settings pages and makes their changes take effect together when the dialog
 * ends with IDOK. Settings and buttons are protected in different ways: the pages edit m_working,
 * a copy that is dropped on cancel, while the key manager's table changes in place and is put back
 * from a snapshot. The Recording page's key choice waits in m_keyMapping. Run then commits in
 * order: settings, button table, shell key.
 */
#include "app/settings/SettingsDialog.h"

#include "app/settings/AppServices.h"
#include "app/settings/FilesSettingsPage.h"
#include "app/settings/InputSettingsPage.h"
#include "app/settings/PhoneSettingsPage.h"
#include "foundation/ErrorStack.h"
#include "foundation/HwKeyManagerBase.h"
#include "resources/resource.h"

namespace {

// A row's position is the index OpenPage casts to SettingsPageIndex, so the names must follow the
// enum's order; the assertion checks only their number.
const UINT kPageNames[] = {IDS_PAGE_INPUT, IDS_PAGE_RECORDING, IDS_PAGE_FILES, IDS_PAGE_PHONE, IDS_PAGE_BUTTONS};
static_assert(sizeof kPageNames / sizeof kPageNames[0] == static_cast<size_t>(SettingsPageIndex::Count),
              "one name per page");

void AddPageRows(ChoiceList& list) {
  for (UINT id : kPageNames) {
    WCHAR name[kSharedTextBufferChars];
    LoadResString(id, name, kSharedTextBufferChars);
    list.AddItem(name, nullptr);
  }
}

}  // namespace

SettingsDialog::SettingsDialog(HWND parent, SettingsStore* settings, HwKeyManagerBase* buttons, UINT recordCommand,
                               CodecRegistry* registry)
    : ChoiceDialog(IDD_SETTINGS, parent),
      m_settings(settings),
      m_buttons(buttons),
      m_recordCommand(recordCommand),
      m_registry(registry) {}

int SettingsDialog::Run() {
  if (!m_settings || !m_working.CopyFrom(*m_settings))
    return -1;
  // Clears what an earlier Run left behind; otherwise an old key choice would be applied again
  // without the Recording page having been opened.
  m_keyMapping = RecordKeyMapping{};
  // The Buttons page changes the manager's table as the user assigns; the
  // table as it was comes back unless this dialog ends with Done.
  int assignedCount = 0;
  HwKeyRecord* assigned = m_buttons ? m_buttons->CopyAssignments(&assignedCount) : nullptr;
  const int result = DoModal();
  // Any result but IDOK takes this way, a dialog that failed to open included. The snapshot
  // belongs to this function and is freed on both ways.
  if (result != IDOK) {
    if (assigned)
      m_buttons->RestoreAssignments(assigned, assignedCount);
    delete[] assigned;
    return result;
  }
  delete[] assigned;
  // CopyFrom makes all its copies before it replaces a row, so a failure leaves the old settings
  // whole; the steps below are then skipped.
  if (!m_settings->CopyFrom(m_working)) {
    TheErrorStack->Show(m_parent);
    return -1;
  }
  StoreButtons();
  ApplyRecordKeyMapping(m_keyMapping);
  return IDOK;
}

// A table that cannot be stored stays in use until the program ends; the
// user hears that it will not last.
void SettingsDialog::StoreButtons() {
  if (m_buttons && !m_buttons->Save()) {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_WRITE);
    TheErrorStack->Show(m_parent);
  }
}

BOOL SettingsDialog::OnInitDialog() {
  ChoiceDialog::OnInitDialog();
  AddPageRows(m_list);
  InitFullScreen(IDR_MENUBAR_DONE);
  SetForegroundWindow(m_hwnd);
  return 1;
}

void SettingsDialog::OnItemChosen(int index) {
  OpenPage(index);
}

void SettingsDialog::OpenPage(int index) {
  // An index outside the enum reaches default and opens nothing. The pages share m_working, so
  // each shows what an earlier one stored.
  switch (static_cast<SettingsPageIndex>(index)) {
    case SettingsPageIndex::Input: {
      InputSettingsPage page(m_hwnd, &m_working, m_registry);
      page.DoModal();
      break;
    }
    case SettingsPageIndex::Recording: {
      RecordingSettingsPage page(m_hwnd, &m_working, m_buttons, m_recordCommand, &m_keyMapping);
      page.DoModal();
      break;
    }
    case SettingsPageIndex::Files: {
      FilesSettingsPage page(m_hwnd, &m_working);
      page.DoModal();
      break;
    }
    case SettingsPageIndex::Phone: {
      PhoneSettingsPage page(m_hwnd, &m_working);
      page.DoModal();
      break;
    }
    case SettingsPageIndex::Buttons: {
      const ButtonCommand* commands = nullptr;
      int count = 0;
      TheAppServices.GetButtonCommands(&commands, &count);
      void* made = nullptr;
      // The manager hands the dialog out as a void pointer; without a manager or a dialog the
      // choice has no effect.
      if (!m_buttons ||
          !m_buttons->CreateAssignDialog(&made, m_hwnd, commands, count, 0, kAssignDialogDefersSave, nullptr) ||
          !made)
        break;
      Dialog* page = static_cast<Dialog*>(made);
      page->DoModal();
      // The dialog made by the manager belongs to this function once handed out. Its assignments
      // are stored later by StoreButtons.
      delete page;
      break;
    }
    default:
      break;
  }
}
