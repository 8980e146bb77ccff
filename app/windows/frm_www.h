#pragma once

#include <QMimeData>
#include <QWidget>

#include "app/shell/window_placement.h"

namespace tintel {

class FrameWatcher;
class PrimaryScreen;
class TxtSrc;
class frmTool;

// The source window: a sizable window filled by the source text box txtSRC. Its caption is
// the open document's path, or "tintel" while no document has been opened.
class frmWWW : public QWidget {
  Q_OBJECT

 public:
  explicit frmWWW(frmTool& palette);
  ~frmWWW() override;

  // The load step (placed and sized from the settings file), then the window shown.
  void Form_Load();

  // The key that brings the palette up over this window.
  static constexpr Qt::Key kShowPaletteKey = Qt::Key_F2;

  // The designed client area, 5820 × 4395 twips, in pixels.
  static QSize DesignedClientSize();

  TxtSrc* txtSRC = nullptr;

  // When this environment variable is set, the first paint of the source box, and its first
  // paint with a document (caption and text), each print a line on standard error:
  // "tintel-paint empty|document NANOSECONDS", the moment on the monotonic clock.
  static constexpr const char* kReportPaintVariable = "TINTEL_REPORT_PAINT";

  // Its close has begun and goes through.
  bool Closing() const { return closing_; }

  // SelStart of txtSRC at the last mouse press on it.
  int ClickPos = 0;

 public slots:
  void txtSRC_MouseDown(Qt::MouseButton button);
  void txtSRC_DblClick();  // frm_www_gestures.cpp
  void txtSRC_OLEDragDrop(const QMimeData* data);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillWithSource();
  void Place(const SourceTexts& texts);
  double PaletteOuterWidth(const PrimaryScreen& screen) const;

  frmTool& palette_;
  FrameWatcher* frameWatcher_ = nullptr;
  bool closing_ = false;
  bool reportedEmpty_ = false;
};

}  // namespace tintel
