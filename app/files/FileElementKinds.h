// The application's skin element kinds "filelist" (FileListElement) and
// "filedir" (FileDirElement): where a skin places the file list and its
// folder label.
#pragma once

class SkinElementRegistry;

// Registers both kinds; true only when both are registered.
bool RegisterFileElementKinds(SkinElementRegistry* registry);
