#include "scheduler/ScheduledTask.h"

ScheduledTask::~ScheduledTask() {
  if (action)
    action->Release();
}
