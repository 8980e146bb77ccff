#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tintel {

class FrameWatcher;

// The about box: product name, version and a notice line. Centred on the screen each time
// it is made; OK (the default button) closes it and Escape does nothing.
class frm_Version : public QDialog {
  Q_OBJECT

 public:
  frm_Version();

  void setVisible(bool visible) override;

  QPushButton* Command1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2[2] = {nullptr, nullptr};
  QLabel* Image1 = nullptr;

 public slots:
  void Command1_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Form_Load();

  FrameWatcher* frameWatcher_ = nullptr;
};

}  // namespace tintel
