#include "scheduler/SchedulerDialog.h"

// FIXME: the list and the two-page event editor come with the dialog
// framework. Until then the list ends at once as if Back was pressed, so
// the manager neither saves nor re-arms.
int SchedulerDialog::DoModal() {
  (void)m_parent;
  (void)m_list;
  return kBack;
}
