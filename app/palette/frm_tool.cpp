#include "app/palette/frm_tool.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "app/overview/frm_colours.h"
#include "app/palette/background_encoding.h"
#include "app/palette/saved_text.h"
#include "app/palette/swatch.h"
#include "app/shell/frame_watcher.h"
#include "app/shell/primary_screen.h"
#include "app/shell/program_icon.h"
#include "app/shell/taskbar.h"
#include "app/shell/window_frame.h"
#include "app/shell/window_placement.h"
#include "app/source_box/source_swatches.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_version.h"
#include "app/windows/frm_www.h"
#include "files/color_table_file.h"
#include "files/document_code_page.h"
#include "messages/messages.h"

namespace tintel {

namespace {

BrowserFactory OrNoBrowser(BrowserFactory browsers) {
  if (browsers) return browsers;
  return [] { return std::unique_ptr<Browser>(); };
}

// A fixed single border with the close box only. An ordinary window rather than a tool
// window, which window managers keep above the program's other windows; KeepOutOfTaskbar
// keeps it out of the taskbar and TypeAsPalette takes its minimise button away.
constexpr std::string_view kPreviewSection = "Preview";
constexpr std::string_view kFollowKey = "Follow";

constexpr Qt::WindowFlags kPaletteFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

frmTool::frmTool(std::filesystem::path programFolder, tintel::Desktop& desktop,
                 BrowserFactory browsers)
    : frmTool(programFolder, ProgramFiles::Beside(programFolder), desktop, std::move(browsers)) {}

frmTool::frmTool(std::filesystem::path programFolder, ProgramFiles files, tintel::Desktop& desktop,
                 BrowserFactory browsers)
    : QMainWindow(nullptr, kPaletteFlags),
      programFolder_(std::move(programFolder)),
      files_(std::move(files)),
      desktop_(desktop),
      settings_(files_.settingsFolder, files_.makeFolders),
      encoding_(ChooseDocumentEncoding(settings_, std::cerr)),
      codePage_(encoding_.Fallback()),
      preview_(OrNoBrowser(std::move(browsers))),
      shutDown_([] { QCoreApplication::exit(0); }) {
  setObjectName(QStringLiteral("frmTool"));
  setWindowTitle(QStringLiteral("tintel"));
  setWindowIcon(ProgramIcon());
  BuildMenus();
  BuildControls();
  Connect();
  frmWWW_ = std::make_unique<frmWWW>(*this);
  saved_ = std::make_unique<SavedText>(txtSRC());
  FollowSourceEdits();
  previewEncoding_ = new BackgroundEncoding(this);
  // What was being encoded for the page before is not written into the preview.
  connect(this, &frmTool::documentOpened, previewEncoding_, &BackgroundEncoding::Forget);
  // A child of the box, with its command in the colour menu.
  swatches_ = new SourceSwatches(txtSRC(), [this] { return ColourReach(); }, settings_, *mColour);
  // Every change of the text makes it a new generation, for the CSS reach's kept scan.
  connect(&txtSRC(), &TxtSrc::changed, this,
          [this](std::size_t position, std::size_t removed, std::size_t inserted) {
            ++textGeneration_;
            // The CSS reach's scan is made again around the change alone.
            if (cssScan_) cssScan_->Edited(textGeneration_, position, removed, inserted);
          });
  BuildReachMenu();
}

namespace {
constexpr std::string_view kSearchSection = "Search";
constexpr std::string_view kReachKey = "Reach";
}  // namespace

void frmTool::BuildReachMenu() {
  mColour->addSeparator();
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  mReachColor = mColour->addAction(QString::fromUtf8(messages::kReachColorItem));
  mReachColor->setObjectName(QStringLiteral("mReachColor"));
  mReachCss = mColour->addAction(QString::fromUtf8(messages::kReachCssItem));
  mReachCss->setObjectName(QStringLiteral("mReachCss"));
  for (QAction* item : {mReachColor, mReachCss}) {
    item->setCheckable(true);
    group->addAction(item);
  }
  const std::optional<ReachKind> kept =
      ReachKindNamed(settings_.ReadSetting(kSearchSection, kReachKey));
  reachKind_ = kept.value_or(ReachKind::kColor);
  (reachKind_ == ReachKind::kCss ? mReachCss : mReachColor)->setChecked(true);
  connect(mReachColor, &QAction::triggered, this, [this] { ChooseReach(ReachKind::kColor); });
  connect(mReachCss, &QAction::triggered, this, [this] { ChooseReach(ReachKind::kCss); });
}

void frmTool::ChooseReach(ReachKind kind) {
  (kind == ReachKind::kCss ? mReachCss : mReachColor)->setChecked(true);
  if (kind == reachKind_) return;
  reachKind_ = kind;
  settings_.WriteSetting(kSearchSection, kReachKey, NameOfReach(kind));
  swatches_->ReachChanged();
  if (frmColours_) frmColours_->ReachChanged();
}

Reach frmTool::ColourReach() const {
  if (reachKind_ != ReachKind::kCss) return Reach::Color(ColorTable_);
  // A document loaded anew is a Scintilla document of its own: its scan starts afresh.
  const auto document = static_cast<std::intptr_t>(
      const_cast<frmTool*>(this)->txtSRC().SendScintilla(TxtSrc::SCI_GETDOCPOINTER));
  if (!cssScan_ || document != cssDocument_) cssScan_ = std::make_shared<CssScanCache>();
  cssDocument_ = document;
  // A style sheet by its name; any other document is a page.
  const CssDocument kind = CssDocumentOf(opened_.file.string()) == CssDocument::kStyleSheet
                               ? CssDocument::kStyleSheet
                               : CssDocument::kPage;
  return Reach::Css(ColorTable_, kind, textGeneration_, cssScan_);
}

frmTool::~frmTool() = default;

void frmTool::SetEndProcess(std::function<void()> endProcess) {
  shutDown_.SetEndProcess(std::move(endProcess));
}

void frmTool::BuildMenus() {
  // No access keys and no shortcut keys.
  mfile = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ"));
  mfile->setObjectName(QStringLiteral("mfile"));
  mOpen = mfile->addAction(QStringLiteral("開く"));
  mOpen->setObjectName(QStringLiteral("mOpen"));
  mSaveU = mfile->addAction(QStringLiteral("上書き保存"));
  mSaveU->setObjectName(QStringLiteral("mSaveU"));
  mSaveN = mfile->addAction(QStringLiteral("名前を付けて保存"));
  mSaveN->setObjectName(QStringLiteral("mSaveN"));
  sep01 = mfile->addSeparator();
  sep01->setObjectName(QStringLiteral("sep01"));
  mEnd = mfile->addAction(QStringLiteral("終了"));
  mEnd->setObjectName(QStringLiteral("mEnd"));
  mColour = menuBar()->addMenu(QString::fromUtf8(messages::kColoursMenu));
  mColour->setObjectName(QStringLiteral("mColour"));
  mColoursUsed = mColour->addAction(QString::fromUtf8(messages::kColoursTitle));
  mColoursUsed->setObjectName(QStringLiteral("mColoursUsed"));
  // Ticked unless the settings file says 0.
  mPreviewFollows = mColour->addAction(QString::fromUtf8(messages::kPreviewFollowsCommand));
  mPreviewFollows->setObjectName(QStringLiteral("mPreviewFollows"));
  mPreviewFollows->setCheckable(true);
  mPreviewFollows->setChecked(settings_.ReadSetting(kPreviewSection, kFollowKey) != "0");
  mHelp = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ"));
  mHelp->setObjectName(QStringLiteral("mHelp"));
  mVer = mHelp->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  mVer->setObjectName(QStringLiteral("mVer"));
}

void frmTool::BuildControls() {
  const Twips twips = Twips::OfPrimaryScreen();
  // The captions fit their fixed places in the size the palette was laid out for; a
  // desktop's larger default would cut them. The platform's face is kept.
  QFont font = this->font();
  font.setPointSizeF(9);
  setFont(font);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(twips.ToPixelsX(1620), twips.ToPixelsY(3885));
  setCentralWidget(client);

  auto place = [&](QWidget* control, const char* name, double left, double top, double width,
                   double height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(twips.ToPixels(left, top, width, height));
  };

  cmdBackSerch = new QPushButton(QStringLiteral("▲前の色"), client);
  place(cmdBackSerch, "cmdBackSerch", 75, 90, 1410, 345);
  cmdNextSerch = new QPushButton(QStringLiteral("▼次の色"), client);
  place(cmdNextSerch, "cmdNextSerch", 90, 480, 1395, 345);
  Label1 = new QLabel(QStringLiteral("色変更前"), client);
  place(Label1, "Label1", 90, 1065, 750, 195);
  Label2 = new QLabel(QStringLiteral("色変更後"), client);
  place(Label2, "Label2", 90, 1725, 765, 195);
  cPicB = new Swatch(client);
  place(cPicB, "cPicB", 870, 1065, 585, 210);
  cPicA = new Swatch(client);
  place(cPicA, "cPicA", 885, 1710, 570, 210);
  txtB = new QLineEdit(client);
  place(txtB, "txtB", 285, 1335, 1170, 270);
  txtB->setMaxLength(6);
  txtB->setReadOnly(true);
  txtA = new QLineEdit(client);
  place(txtA, "txtA", 300, 1965, 1155, 270);
  txtA->setMaxLength(6);
  cmdConvert = new QPushButton(QStringLiteral("変換"), client);
  place(cmdConvert, "cmdConvert", 60, 2325, 1380, 345);
  chkALL = new QCheckBox(QStringLiteral("同色を一括変換"), client);
  place(chkALL, "chkALL", 75, 2745, 1575, 180);
  // The box is only 180 twips high: a check mark of 150 twips keeps it whole, and its
  // caption then fits the palette's width.
  chkALL->setStyleSheet(QStringLiteral("QCheckBox { spacing: %1px; } "
                                       "QCheckBox::indicator { width: %2px; height: %2px; }")
                            .arg(twips.ToPixelsX(45))
                            .arg(twips.ToPixelsY(150)));
  cmdUndo = new QPushButton(QStringLiteral("変更前に戻す"), client);
  place(cmdUndo, "cmdUndo", 75, 3030, 1380, 345);
  cmdUndo->setEnabled(false);
  cmdWWW = new QPushButton(QStringLiteral("ブラウザで表示"), client);
  place(cmdWWW, "cmdWWW", 90, 3465, 1380, 345);

  // Buttons are pressed by click or Space, never by Enter from another control.
  for (QPushButton* button : {cmdBackSerch, cmdNextSerch, cmdConvert, cmdUndo, cmdWWW}) {
    button->setAutoDefault(false);
  }

  // Labels and swatches take no focus; the rest follow the table's tab order.
  QWidget* order[] = {cmdBackSerch, cmdNextSerch, txtB, txtA, cmdConvert, chkALL, cmdUndo, cmdWWW};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // The window takes exactly the client area plus the menu bar, and cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
}

void frmTool::Connect() {
  connect(mOpen, &QAction::triggered, this, &frmTool::mOpen_Click);
  connect(mSaveU, &QAction::triggered, this, &frmTool::mSaveU_Click);
  connect(mSaveN, &QAction::triggered, this, &frmTool::mSaveN_Click);
  connect(mEnd, &QAction::triggered, this, &frmTool::mEnd_Click);
  connect(mVer, &QAction::triggered, this, &frmTool::mVer_Click);
  connect(mColoursUsed, &QAction::triggered, this, &frmTool::mColoursUsed_Click);
  connect(mPreviewFollows, &QAction::toggled, this,
          [this](bool on) { settings_.WriteSetting(kPreviewSection, kFollowKey, on ? "1" : "0"); });
  connect(cmdNextSerch, &QPushButton::clicked, this, &frmTool::cmdNextSerch_Click);
  connect(cmdBackSerch, &QPushButton::clicked, this, &frmTool::cmdBackSerch_Click);
  connect(txtA, &QLineEdit::textChanged, this, &frmTool::txtA_Change);
  connect(cmdConvert, &QPushButton::clicked, this, &frmTool::cmdConvert_Click);
  connect(cmdUndo, &QPushButton::clicked, this, &frmTool::cmdUndo_Click);
  connect(cmdWWW, &QPushButton::clicked, this, &frmTool::cmdWWW_Click);
  connect(cPicA, &Swatch::doubleClicked, this, &frmTool::cPicA_DblClick);
}

void frmTool::Form_Load() {
  preview_.Clear();

  if (const FileResult read = LoadColorTable(files_.colourTable, ColorTable_); !read.ok)
    std::cerr << messages::kProgramPrefix << messages::WithoutColorTable(read.error) << '\n';

  const PaletteTexts texts = ReadPaletteTexts(settings_);
  auto* watcher = new FrameWatcher(*this, [this, texts] {
    const PrimaryScreen screen;
    const PointTwips at = PlacePalette(texts, screen.Size(), screen.OuterSize(*this));
    MoveOuter(*this, screen.ToDesktop(at));
  });
  watcher->Place();

  frmWWW_->Form_Load();

  // Shown last, so it is the active window.
  KeepOutOfTaskbar(*this);
  TypeAsPalette(*this);
  show();
  watcher->Check();
  raise();
  activateWindow();
  cmdBackSerch->setFocus();
}

void frmTool::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closing_) return;  // a close already under way ends the mutual closing
  // Asked once, by the window whose close came first.
  if (!frmWWW_->Closing() && !ending_ && !MayLetDocumentGo(this)) {
    event->ignore();
    return;
  }
  closing_ = true;
  ShutDown::Step step(shutDown_);
  WritePalettePosition(settings_, PrimaryScreen().OuterPosition(*this));
  CloseAbout();
  CloseColours();
  frmWWW_->close();
}

void frmTool::mEnd_Click() {
  if (Closing()) return;
  if (!MayLetDocumentGo(this)) return;
  ending_ = true;
  ShutDown::Step step(shutDown_);
  CloseAbout();
  CloseColours();
  frmWWW_->close();
}

void frmTool::mVer_Click() {
  if (frm_Version* open = About()) {
    // Already open: to the front, where the user left it.
    open->raise();
    open->activateWindow();
    return;
  }
  frm_Version_ = std::make_unique<frm_Version>();
  frm_Version_->show();
  frm_Version_->raise();
  frm_Version_->activateWindow();
}

frm_Version* frmTool::About() const {
  return frm_Version_ && frm_Version_->isVisible() ? frm_Version_.get() : nullptr;
}

void frmTool::mColoursUsed_Click() {
  if (!frmColours_) frmColours_ = std::make_unique<frmColours>(*this);
  if (!frmColours_->isVisible()) {
    frmColours_->ShowPlaced();
    frmColours_->Recount();
  }
  frmColours_->raise();
  frmColours_->activateWindow();
}

frmColours* frmTool::Colours() const {
  return frmColours_ && frmColours_->isVisible() ? frmColours_.get() : nullptr;
}

void frmTool::CloseColours() {
  if (frmColours* open = Colours()) open->close();
}

void frmTool::CloseAbout() {
  if (frm_Version* open = About()) open->close();
}

bool frmTool::NoDocument() {
  if (frmWWW_->windowTitle() != QStringLiteral("tintel")) return false;
  desktop_.ShowMessage(this, QString::fromUtf8(messages::kNoDocument));
  return true;
}

bool frmTool::HasUnsavedEdits() {
  return frmWWW_->windowTitle() != QStringLiteral("tintel") && saved_->Differs();
}

bool frmTool::MayLetDocumentGo(QWidget* owner) {
  if (!HasUnsavedEdits()) return true;
  switch (desktop_.AskToSave(owner)) {
    case tintel::Desktop::SaveAnswer::kYes:
      return SaveDocument();
    case tintel::Desktop::SaveAnswer::kNo:
      return true;
    case tintel::Desktop::SaveAnswer::kCancel:
      break;
  }
  return false;
}

TxtSrc& frmTool::txtSRC() { return *frmWWW_->txtSRC; }

ScreenColour frmTool::ForeColor() const {
  return ToScreenColour(palette().color(QPalette::WindowText));
}

}  // namespace tintel
