// Icon resource ids of wavplugin.dll, shared by its resource script and its
// descriptors. The device tool registers the same ids.
#pragma once

#define IDI_WAV_FILE 201
