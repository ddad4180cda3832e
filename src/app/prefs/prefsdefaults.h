#pragma once
// What "Default..." of the preferences puts back: the first-run values,
// with a few values of its own, and leaving alone what the user set up
// for this machine (paths of programs and manuals, the local server).

#include "settings/settingsdata.h"

#include <QString>

// `current` with every setting reset that "Default..." resets.
kx::SettingsData PreferenceDefaults(const kx::SettingsData &current);
// Whether "Default..." leaves the setting as it is.
bool KeptByDefaults(kx::SettingId id);
