// The application's skin element kinds "filelist" and "filedir": where a
// skin places the file list and its folder label. Until the files view
// draws into them they are plain, empty elements, so that every skin that
// holds them builds.
#pragma once

class SkinElementRegistry;

bool RegisterFileElementKinds(SkinElementRegistry* registry);
