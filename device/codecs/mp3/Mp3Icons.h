// Icon resource ids of mp3plugin.dll, shared by its resource script and its
// descriptors. The device tool registers the same ids.
#pragma once

#define IDI_MP3_FILE 202
