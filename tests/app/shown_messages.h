#pragma once

// Messages the windows show, written out here rather than taken from the code, so that a
// changed text fails the tests.

#include <QString>

namespace tintel::testing {

inline const QString kNoDocument = QStringLiteral("まだ、何もファイルを開いていません・・・");

}  // namespace tintel::testing
