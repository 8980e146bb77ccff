#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace tintel {

// The colour dialog, modal to owner, opened on the colour initial (0x00BBGGRR) with all 16
// custom colours white. What the user does to the custom colours is not kept. The result is
// the chosen screen colour 0x00BBGGRR, or -1 when the user cancelled.
qint64 PickColor(QWidget* owner, quint32 initial);

// The after colour of a screen colour the dialog gave (0x00BBGGRR): its hexadecimal digits,
// "000000" in front, the last six taken as BBGGRR and turned round to RRGGBB.
QString AfterCodeOf(quint32 colour);

}  // namespace tintel
