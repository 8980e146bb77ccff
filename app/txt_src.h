#pragma once

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QMimeData>

#include <string>
#include <string_view>
#include <vector>

#include "colour/source_view.h"

namespace tintel {

// The source text box txtSRC: a plain-text Scintilla view holding the document as UTF-8,
// byte for byte (NUL bytes and every line end kept). Positions are byte offsets.
//
// Drops are handed to the program (dropped) and never inserted by the box; mouse presses
// are reported after the box has moved its caret, so SelStart is the clicked place.
class TxtSrc : public QsciScintilla, public SourceView, private QAccessible::ActivationObserver {
  Q_OBJECT

 public:
  explicit TxtSrc(QWidget* parent = nullptr);
  ~TxtSrc() override;

  // A loaded document: sets the text, forgets the box's undo history, caret at 0, and makes
  // Enter insert the line end that the text uses first (LF when it has none).
  void LoadDocumentText(std::string_view text);

  std::string_view Text() const override;
  void SetText(std::string_view text) override;
  std::size_t SelStart() const override;
  void SetSelStart(std::size_t start) override;
  std::size_t SelLength() const override;
  void SetSelLength(std::size_t length) override;
  std::string SelText() const override;
  void SetSelText(std::string_view text) override;
  void ReplaceRanges(const std::vector<Replacement>& ranges) override;

  // The line end Enter inserts: "\r\n", "\r" or "\n".
  std::string_view LineEnd() const;

  // The box's own undo and redo (also Ctrl+Z and the other keys bound to them).
  void undo() override;
  void redo() override;

 signals:
  void dropped(const QMimeData* data);
  void mousePressed(Qt::MouseButton button);
  void doubleClicked();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Changes are announced to assistive technology only while a client listens (see .cpp).
  void accessibilityActiveChanged(bool active) override;

  std::size_t Length() const;
  std::size_t Clamp(std::size_t position) const;
  void ReplaceSpan(std::size_t start, std::size_t end, std::string_view text);
  void UseLineEndOf(std::string_view text);

  // Runs a change that may add or remove many lines with line wrapping off (see .cpp).
  template <typename Change>
  void WithoutWrapping(Change&& change);
};

}  // namespace tintel
