/*
 * Starts out empty; Release deletes the object, so allocate it with new.
 */
#include "skin/SkinInfo.h"

SkinInfo::SkinInfo() : path(), width(0), height(0), name(), author(), comments() {}

void SkinInfo::Release() { delete this; }
