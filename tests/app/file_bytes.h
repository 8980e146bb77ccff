#pragma once

// Whole-file bytes for the window tests, through Qt so that paths are QStrings.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tintel::testing {

// A file's bytes; a marker no test writes where it cannot be read, so a comparison shows it.
inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return file.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace tintel::testing
