#pragma once
// The code manager's settings as the main window's settings give them.

#include "codeintel/codemanager.h"

namespace kx {
class SettingsData;
}

TCodeManagerSettings BuildCodeManagerSettings(const kx::SettingsData &settings);
