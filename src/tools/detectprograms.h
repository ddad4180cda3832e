#pragma once
// Fills the path settings of the outside programs that the user left empty
// with the first candidate found on disk. A setting holding any text, even a
// wrong path, is never changed.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the detection may look at; tests replace the disk.
struct TDetectEnvironment {
  QString programFolder;  // ends with "/"
  std::function<bool(const QString& path)> isFile;
  std::function<bool(const QString& path)> isDir;
  // The subfolder names of a folder, for candidates with a "*" part.
  std::function<QStringList(const QString& folder)> subfolders;

  static TDetectEnvironment Disk(const QString& programFolder);
};

struct TDetectedSetting {
  QString setting;
  QString value;
  friend bool operator==(const TDetectedSetting&, const TDetectedSetting&) = default;
};

// The settings to write, in table order. `setting` reads a setting's text,
// `usePhpIni` is "Use php.ini". A manual found in the program folder also
// sets the manual language "en".
QList<TDetectedSetting> DetectPrograms(const std::function<QString(const QString& setting)>& setting,
                                       bool usePhpIni, const TDetectEnvironment& environment);
