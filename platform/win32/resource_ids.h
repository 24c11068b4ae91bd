// Identifiers of the resources that deskhunt.rc embeds. Included by the
// resource script too, so only preprocessor definitions belong here.
#ifndef DESKHUNT_PLATFORM_WIN32_RESOURCE_IDS_H
#define DESKHUNT_PLATFORM_WIN32_RESOURCE_IDS_H

// The lowest icon identifier is also the program file's own icon.
#define IDI_PROGRAM 1
#define IDC_LARGE_SIGHT 10
#define IDC_SMALL_SIGHT 11
// GIF files as RCDATA: Form2.Image1(k) at IDR_ICON_PICTURE + k,
// Form2.Image2(f) at IDR_BURST_FRAME + f.
#define IDR_ICON_PICTURE 100
#define IDR_BURST_FRAME 200

#endif
