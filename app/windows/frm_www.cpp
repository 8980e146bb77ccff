#include "app/windows/frm_www.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QShortcut>
#include <QWindow>
#include <cstdio>
#include <ctime>

#include "app/palette/frm_tool.h"
#include "app/shell/frame_watcher.h"
#include "app/shell/primary_screen.h"
#include "app/shell/program_icon.h"
#include "app/shell/taskbar.h"
#include "app/shell/twips.h"
#include "app/shell/window_frame.h"
#include "app/source_box/txt_src.h"

namespace tintel {

frmWWW::frmWWW(frmTool& palette) : QWidget(nullptr, Qt::Window), palette_(palette) {
  setObjectName(QStringLiteral("frmWWW"));
  setWindowTitle(QStringLiteral("tintel"));
  setWindowIcon(ProgramIcon());

  txtSRC = new TxtSrc(this);
  txtSRC->setObjectName(QStringLiteral("txtSRC"));
  // The designed place; the resize rule replaces it as soon as the window is shown.
  txtSRC->setGeometry(Twips::OfPrimaryScreen().ToPixels(75, 75, 5445, 3315));
  resize(DesignedClientSize());

  // The palette has no taskbar entry: this key brings it up over this window.
  auto* showPalette = new QShortcut(kShowPaletteKey, this);
  showPalette->setObjectName(QStringLiteral("showPalette"));
  showPalette->setContext(Qt::WindowShortcut);
  connect(showPalette, &QShortcut::activated, this, [this] {
    palette_.show();
    palette_.raise();
    palette_.activateWindow();
  });

  // A benchmark that times the first screen from the process's start asks for the moments on
  // the monotonic clock.
  if (!qEnvironmentVariableIsEmpty(kReportPaintVariable)) {
    txtSRC->viewport()->installEventFilter(this);
  }

  connect(txtSRC, &TxtSrc::mousePressed, this, &frmWWW::txtSRC_MouseDown);
  connect(txtSRC, &TxtSrc::doubleClicked, this, &frmWWW::txtSRC_DblClick);
  connect(txtSRC, &TxtSrc::dropped, this, &frmWWW::txtSRC_OLEDragDrop);
}

frmWWW::~frmWWW() = default;

QSize frmWWW::DesignedClientSize() {
  const Twips twips = Twips::OfPrimaryScreen();
  return QSize(twips.ToPixelsX(5820), twips.ToPixelsY(4395));
}

void frmWWW::Form_Load() {
  const SourceTexts texts = ReadSourceTexts(palette_.Settings());
  // The default place hangs on the palette's outer width, so its frame counts too.
  frameWatcher_ = new FrameWatcher(*this, [this, texts] { Place(texts); }, &palette_);
  frameWatcher_->Place();
  show();
  frameWatcher_->Check();
}

void frmWWW::Place(const SourceTexts& texts) {
  const PrimaryScreen screen;
  const QMargins frame = FrameMargins(*this);
  const SizeTwips designedOuter = screen.ToTwips(DesignedClientSize().grownBy(frame));
  const SourcePlacement placement = PlaceSource(texts, screen.Size(), PaletteOuterWidth(screen),
                                                designedOuter, screen.TwipsPerPixel());
  PointTwips at = placement.position;
  if (placement.size) {
    SetOuterSize(*this, screen.ToPixels(*placement.size));
    // The window system may not give every size asked for; clamp with the one it gave.
    at = ClampToScreen(at, screen.Size(), screen.OuterSize(*this));
  }
  MoveOuter(*this, screen.ToDesktop(at));
}

double frmWWW::PaletteOuterWidth(const PrimaryScreen& screen) const {
  // The palette is shown after this window, so the window manager may not have framed it
  // yet (its margins then read as none); its side borders are then taken to be as wide as
  // this window's own.
  const QMargins paletteFrame = FrameMargins(palette_);
  const QMargins frame = paletteFrame.isNull() ? FrameMargins(*this) : paletteFrame;
  return screen.ToTwips(palette_.size().grownBy(QMargins(frame.left(), 0, frame.right(), 0))).width;
}

void frmWWW::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FillWithSource();
}

void frmWWW::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) FillWithSource();
  // The palette has no taskbar entry of its own: it comes up with this window, just below
  // it, so a window that buried it (the preview's browser) cannot keep it out of reach.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !closing_) {
    StackJustBelow(palette_, *this);
  }
}

void frmWWW::FillWithSource() {
  // The client area, which counts as 0 × 0 while the window is minimised.
  txtSRC->setGeometry(isMinimized() ? QRect() : rect());
}

void frmWWW::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closing_) return;  // a close already under way ends the mutual closing
  // Asked once, by the window whose close came first.
  if (!palette_.Closing() && !palette_.MayLetDocumentGo(this)) {
    event->ignore();
    return;
  }
  closing_ = true;
  ShutDown::Step step(palette_.ShutDown());
  // Taken before anything else closes: closing the palette asks this window to close once
  // more, which Qt answers by taking its native window, and its frame with it, away.
  const PrimaryScreen screen;
  const PointTwips position = screen.OuterPosition(*this);
  const SizeTwips outer = screen.OuterSize(*this);
  palette_.CloseAbout();
  palette_.CloseColours();
  palette_.close();
  WriteSourceGeometry(palette_.Settings(), position, outer);
}

bool frmWWW::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint || watched != txtSRC->viewport()) {
    return QWidget::eventFilter(watched, event);
  }
  const bool document = windowTitle() != QStringLiteral("tintel") && txtSRC->length() > 0;
  if (reportedEmpty_ && !document) return false;
  // Painted first, so the moment is that of the text drawn rather than asked for.
  watched->removeEventFilter(this);
  QCoreApplication::sendEvent(watched, event);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "tintel-paint %s %lld\n", document ? "document" : "empty",
               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stderr);
  if (!document) {
    reportedEmpty_ = true;
    watched->installEventFilter(this);
  }
  return true;
}

void frmWWW::txtSRC_MouseDown(Qt::MouseButton button) {
  ClickPos = static_cast<int>(txtSRC->SelStart());
  if (button == Qt::RightButton) {
    // Switching the box off and on again cancels what it would do with the right button.
    const bool hadFocus = txtSRC->hasFocus();
    txtSRC->setEnabled(false);
    txtSRC->setEnabled(true);
    if (hadFocus) txtSRC->setFocus(Qt::MouseFocusReason);
  }
}

void frmWWW::txtSRC_OLEDragDrop(const QMimeData* data) { palette_.OpenDroppedFile(data); }

}  // namespace tintel
