#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/shut_down.h"
#include "browser/browser.h"
#include "browser/preview.h"
#include "colour/color_table.h"
#include "colour/colour_code.h"
#include "colour/conversion.h"
#include "colour/css_reach.h"
#include "colour/reach.h"
#include "files/code_page.h"
#include "files/declared_encoding.h"
#include "files/program_files.h"
#include "files/settings.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;

namespace tintel {

class BackgroundEncoding;
class Desktop;
class SourceSwatches;
class SavedText;
class Swatch;
class TxtSrc;
class frmWWW;
class frm_Version;
class frmColours;

// The palette window: the start-up window with the colour fields, the command buttons and
// the menus. It owns the program's state (colour table, undo snapshot, browser, settings,
// document code page) and the source window.
class frmTool : public QMainWindow {
  Q_OBJECT

 public:
  // programFolder holds color_table.txt, tintel.ini and preview.html. browsers makes the
  // preview's browser; an empty one makes none.
  frmTool(std::filesystem::path programFolder, tintel::Desktop& desktop,
          BrowserFactory browsers = {});
  // The same with the files where files says (LocateProgramFiles) rather than all in
  // programFolder.
  frmTool(std::filesystem::path programFolder, ProgramFiles files, tintel::Desktop& desktop,
          BrowserFactory browsers = {});
  ~frmTool() override;

  // The palette's load step, then the palette shown: Browser cleared, colour table loaded,
  // palette placed, source window shown; the palette last, active, focus on cmdBackSerch.
  void Form_Load();

  // Instead of ending the process (tests).
  void SetEndProcess(std::function<void()> endProcess);

  // Document loading (frm_tool_documents.cpp).
  void OpenDocument(const QString& path);
  void OpenDroppedFile(const QMimeData* data);

  // The no-document check of the document commands: true (after the message) while no
  // document has been opened.
  bool NoDocument();

  // Before the document is let go (a close, 終了, another file opened or dropped): when its
  // text differs from what was last opened or saved, asks whether to save it, in a box modal
  // to owner. False when the user cancels, or answers はい and the save fails.
  bool MayLetDocumentGo(QWidget* owner);
  // While the program is ending and the question has been answered (or needed none): the
  // other window's close asks nothing more.
  bool Closing() const { return closing_ || ending_; }
  // Whether the text differs from what was last opened or saved.
  bool HasUnsavedEdits();

  // Closes the about box when it is open.
  void CloseAbout();
  // Closes the colour overview when it is open.
  void CloseColours();

  // What the handlers, the other windows and the tests work with.
  TxtSrc& txtSRC();
  frmWWW& Source() { return *frmWWW_; }
  frm_Version* About() const;   // nullptr while the about box is not open
  frmColours* Colours() const;  // nullptr while the colour overview is not open
  // Accessors are named after what they give; where that is also a type's name, the type is
  // written in full.
  tintel::Desktop& Desktop() { return desktop_; }
  const std::filesystem::path& ProgramFolder() const { return programFolder_; }
  const ProgramFiles& Files() const { return files_; }
  const tintel::Settings& Settings() const { return settings_; }
  // The open document's code page, and how the next document opened gets its own.
  const CodePage& DocumentCodePage() const { return codePage_; }
  void SetDocumentCodePage(CodePage codePage) { codePage_ = std::move(codePage); }
  const DocumentEncoding& Encoding() const { return encoding_; }
  const tintel::ColorTable& ColorTable() const { return ColorTable_; }
  // What the palette takes for a colour value: the searches, the swatches, the overview and the
  // conversion all ask it.
  tintel::Reach ColourReach() const;
  // The reach chosen in the colour menu, kept in the settings file (section "Search", key
  // "Reach": color or css; anything else is color).
  tintel::ReachKind ChosenReach() const { return reachKind_; }
  void ChooseReach(tintel::ReachKind kind);
  tintel::Conversion& Conversion() { return conversion_; }
  // The file the document named in the caption was read from: its links resolved then and its
  // name's bytes as they are (a caption cannot hold bytes that are not valid text).
  struct OpenedFile {
    QString caption;
    std::filesystem::path file;
  };
  OpenedFile& Opened() { return opened_; }
  tintel::Preview& Preview() { return preview_; }
  SavedText& Saved() { return *saved_; }
  tintel::ShutDown& ShutDown() { return shutDown_; }

  // The palette's foreground colour (ForeColor) as 0x00BBGGRR.
  ScreenColour ForeColor() const;

  // The controls, by their names.
  QPushButton* cmdBackSerch = nullptr;
  QPushButton* cmdNextSerch = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  Swatch* cPicB = nullptr;
  Swatch* cPicA = nullptr;
  QLineEdit* txtB = nullptr;
  QLineEdit* txtA = nullptr;
  QPushButton* cmdConvert = nullptr;
  QCheckBox* chkALL = nullptr;
  QPushButton* cmdUndo = nullptr;
  QPushButton* cmdWWW = nullptr;

  QMenu* mfile = nullptr;
  QAction* mOpen = nullptr;
  QAction* mSaveU = nullptr;
  QAction* mSaveN = nullptr;
  QAction* sep01 = nullptr;
  QAction* mEnd = nullptr;
  QMenu* mColour = nullptr;
  QAction* mColoursUsed = nullptr;
  QAction* mReachColor = nullptr;  // 「COLOR の後の色」
  QAction* mReachCss = nullptr;    // 「CSS・HTML の色すべて」
  QAction* mPreviewFollows = nullptr;
  QMenu* mHelp = nullptr;
  QAction* mVer = nullptr;

 public slots:
  // Document commands (frm_tool_documents.cpp).
  void mOpen_Click();
  void mSaveU_Click();
  void mSaveN_Click();
  // 上書き保存 itself: false (after the message) when the document could not be written.
  bool SaveDocument();
  void cmdWWW_Click();
  // After a conversion, convert-all or undo: while the preview's browser window is open and
  // the colour menu's command is ticked, the preview is written again and reloaded, once the
  // handler has ended (frm_tool_documents.cpp).
  void PreviewFollows();
  // The page's bytes for the preview that follows, made on a worker in a code page other than
  // UTF-8 (frm_tool_documents.cpp).
  BackgroundEncoding& PreviewEncoding() { return *previewEncoding_; }

  // Colour commands (frm_tool_colours.cpp).
  void cmdNextSerch_Click();
  void cmdBackSerch_Click();
  void txtA_Change();
  void cmdConvert_Click();
  void cmdUndo_Click();
  // Every change of the set at once on the document, as one step that cmdUndo takes back whole
  // (the overview's 変更後 column): shows the effects on the palette and returns them, with how
  // many values each change converted. Nothing without a document.
  tintel::PaletteEffects ConvertChanges(const tintel::ColourChanges& changes);
  void cPicA_DblClick();

  // Shell commands (frm_tool.cpp).
  void mEnd_Click();
  void mVer_Click();
  void mColoursUsed_Click();

 signals:
  // A document has been opened and the palette reset (frm_tool_documents.cpp).
  void documentOpened();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  // The colour menu's choice of reach, as the settings file keeps it.
  void BuildReachMenu();
  void Connect();
  // The undo snapshot hears of every change of the source box (frm_tool_colours.cpp).
  void FollowSourceEdits();

  std::filesystem::path programFolder_;
  ProgramFiles files_;
  tintel::Desktop& desktop_;
  tintel::Settings settings_;
  DocumentEncoding encoding_;
  CodePage codePage_;
  tintel::ColorTable ColorTable_;
  tintel::Conversion conversion_;
  tintel::Preview preview_;
  OpenedFile opened_;
  tintel::ShutDown shutDown_;
  tintel::ReachKind reachKind_ = tintel::ReachKind::kColor;
  // The CSS reach's scan of the box's text, and the text's generation: one more for every
  // change, so that the scan is made again only for a changed text.
  mutable std::shared_ptr<tintel::CssScanCache> cssScan_;
  mutable std::intptr_t cssDocument_ = 0;  // the box's Scintilla document it was made for
  std::uint64_t textGeneration_ = 0;
  SourceSwatches* swatches_ = nullptr;
  bool closing_ = false;
  bool ending_ = false;  // 終了 chosen and the question answered
  bool followQueued_ = false;
  BackgroundEncoding* previewEncoding_ = nullptr;  // a child

  std::unique_ptr<frmWWW> frmWWW_;
  std::unique_ptr<SavedText> saved_;  // of frmWWW_'s box
  std::unique_ptr<frm_Version> frm_Version_;
  // Last, so that it goes first: its count reads the colour table.
  std::unique_ptr<frmColours> frmColours_;
};

}  // namespace tintel
