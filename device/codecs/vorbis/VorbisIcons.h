// Icon resource ids of vorbisplugin.dll, shared by its resource script and
// its descriptors. The device tool registers the same ids.
#pragma once

#define IDI_OGG_FILE 203
