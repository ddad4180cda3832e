#pragma once
#include <QString>

// The name of the per-user instance lock and hand-over socket; the same for
// every start of the program.
inline const QString kInstanceBlockName = QStringLiteral("{6E1D3F9A-41C7-4B8E-9A52-7C0F2B8D5E13}");
