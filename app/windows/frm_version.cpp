#include "app/windows/frm_version.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>

#include "app/shell/frame_watcher.h"
#include "app/shell/primary_screen.h"
#include "app/shell/program_icon.h"
#include "app/shell/taskbar.h"
#include "app/shell/twips.h"
#include "app/shell/window_frame.h"
#include "messages/messages.h"

namespace tintel {

namespace {

// A fixed dialog frame with the close box only and no owner: an ordinary window that
// KeepOutOfTaskbar keeps out of the taskbar and TypeAsPalette takes the minimise button from.
constexpr Qt::WindowFlags kAboutFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// The faces are asked for by name; where they are missing the platform picks the nearest
// one of the same kind (mincho: serif, gothic: sans-serif).
// One face of the about box: the first of families the platform has, else the nearest of kind.
QFont Face(const QStringList& families, QFont::StyleHint kind, double points, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(kind);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFont Mincho(double points, bool bold) {
  return Face({QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("MS PMincho"),
               QStringLiteral("Noto Serif CJK JP")},
              QFont::Serif, points, bold);
}

QFont Gothic(double points) {
  return Face({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
               QStringLiteral("Noto Sans CJK JP")},
              QFont::SansSerif, points, false);
}

QFont TimesNewRoman(double points) {
  return Face({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
               QStringLiteral("DejaVu Serif")},
              QFont::Serif, points, true);  // the labels' own bold
}

}  // namespace

frm_Version::frm_Version() : QDialog(nullptr, kAboutFlags) {
  setObjectName(QStringLiteral("frm_Version"));
  setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  setWindowIcon(ProgramIcon());
  setModal(false);
  setFont(Mincho(11.25, true));
  setSizeGripEnabled(false);

  const Twips twips = Twips::OfPrimaryScreen();
  setFixedSize(twips.ToPixelsX(3945), twips.ToPixelsY(1125));

  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(twips.ToPixels(3075, 120, 795, 345));
  Command1->setFont(Gothic(9));
  Command1->setDefault(true);

  Label1 = new QLabel(QStringLiteral("無保証・自由に使えます"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(twips.ToPixels(780, 930, 2775, 225));
  Label1->setFont(Gothic(9));
  // The design lets the notice line run past the bottom of the client area; a face with a
  // taller line than the original's would be cut there, so it is raised just enough to fit.
  const int lineHeight = Label1->fontMetrics().height();
  if (Label1->y() + lineHeight > height()) {
    Label1->setGeometry(Label1->x(), height() - lineHeight, Label1->width(), lineHeight);
  }

  Label2[0] = new QLabel(QStringLiteral("てぃんてる"), this);
  Label2[0]->setObjectName(QStringLiteral("Label2_0"));
  Label2[0]->setGeometry(twips.ToPixels(885, 210, 2025, 285));
  Label2[0]->setFont(Mincho(9.75, true));

  Label2[1] = new QLabel(QStringLiteral("Version ") + QString::fromUtf8(messages::kVersion.data(),
                                                                        messages::kVersion.size()),
                         this);
  Label2[1]->setObjectName(QStringLiteral("Label2_1"));
  Label2[1]->setGeometry(twips.ToPixels(1515, 525, 1515, 285));
  Label2[1]->setFont(TimesNewRoman(9.75));

  // The icon at its natural size.
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  const QPixmap icon = ProgramPixmap();
  Image1->setPixmap(icon);
  Image1->setGeometry(QRect(twips.ToPixels(105, 195, 0, 0).topLeft(), icon.size()));

  connect(Command1, &QPushButton::clicked, this, &frm_Version::Command1_Click);

  Form_Load();
}

void frm_Version::Form_Load() {
  // Centred by the outer size; once the window system has framed the box, centred again
  // with the frame it then has.
  frameWatcher_ = new FrameWatcher(*this, [this] {
    const PrimaryScreen screen;
    const SizeTwips outer = screen.OuterSize(*this);
    const float left =
        (static_cast<float>(screen.Size().width) - static_cast<float>(outer.width)) / 2;
    const float top =
        (static_cast<float>(screen.Size().height) - static_cast<float>(outer.height)) / 2;
    MoveOuter(*this, screen.ToDesktop({left, top}));
  });
  frameWatcher_->Place();
}

void frm_Version::setVisible(bool visible) {
  if (visible && !testAttribute(Qt::WA_WState_Created)) {
    KeepOutOfTaskbar(*this);
    // Typed as the palette is, which window managers give no minimise button.
    TypeAsPalette(*this);
  }
  QDialog::setVisible(visible);
  if (visible) frameWatcher_->Check();
}

void frm_Version::Command1_Click() { close(); }

void frm_Version::keyPressEvent(QKeyEvent* event) {
  // No control is the cancel button: Escape does nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frm_Version::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The etched rule across the whole width between the version and the notice line: a
  // window-text line two pixels thick with a white one on its upper edge.
  const Twips twips = Twips::OfPrimaryScreen();
  QPainter painter(this);
  const int upper = twips.ToPixelsY(870);
  const int lower = twips.ToPixelsY(885);
  painter.fillRect(QRect(0, lower, width(), 2), palette().color(QPalette::WindowText));
  painter.fillRect(QRect(0, upper, width(), 1), Qt::white);
}

}  // namespace tintel
