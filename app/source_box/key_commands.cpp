/*
 * Sorts the commands of the key map into kinds by one table, and key presses into the same kinds.
 * SwitchOffUnsupported goes first: it takes the keys off the unsupported commands and returns them
 * as a list. KindOfKey then needs that list beside the command set, since the set itself no longer
 * knows those keys. A key found in neither is judged by the text it types and the modifiers held
 * with it.
 */
#include "app/source_box/key_commands.h"

#include <Qsci/qscicommandset.h>

#include <QKeyEvent>
#include <algorithm>
#include <utility>

namespace tintel {

namespace {

using C = QsciCommand;

// Every command of QScintilla 2.13's key map, with what the box does with it.
constexpr std::pair<C::Command, KeyKind> kCommands[] = {
    {C::LineDown, KeyKind::Moves},
    {C::LineDownExtend, KeyKind::Moves},
    {C::LineDownRectExtend, KeyKind::Off},
    {C::LineScrollDown, KeyKind::Moves},
    {C::LineUp, KeyKind::Moves},
    {C::LineUpExtend, KeyKind::Moves},
    {C::LineUpRectExtend, KeyKind::Off},
    {C::LineScrollUp, KeyKind::Moves},
    {C::ScrollToStart, KeyKind::Moves},
    {C::ScrollToEnd, KeyKind::Moves},
    {C::VerticalCentreCaret, KeyKind::Moves},
    {C::ParaDown, KeyKind::Moves},
    {C::ParaDownExtend, KeyKind::Moves},
    {C::ParaUp, KeyKind::Moves},
    {C::ParaUpExtend, KeyKind::Moves},
    {C::CharLeft, KeyKind::Moves},
    {C::CharLeftExtend, KeyKind::Moves},
    {C::CharLeftRectExtend, KeyKind::Off},
    {C::CharRight, KeyKind::Moves},
    {C::CharRightExtend, KeyKind::Moves},
    {C::CharRightRectExtend, KeyKind::Off},
    {C::WordLeft, KeyKind::Moves},
    {C::WordLeftExtend, KeyKind::Moves},
    {C::WordRight, KeyKind::Moves},
    {C::WordRightExtend, KeyKind::Moves},
    {C::WordLeftEnd, KeyKind::Moves},
    {C::WordLeftEndExtend, KeyKind::Moves},
    {C::WordRightEnd, KeyKind::Moves},
    {C::WordRightEndExtend, KeyKind::Moves},
    {C::WordPartLeft, KeyKind::Moves},
    {C::WordPartLeftExtend, KeyKind::Moves},
    {C::WordPartRight, KeyKind::Moves},
    {C::WordPartRightExtend, KeyKind::Moves},
    {C::Home, KeyKind::Moves},
    {C::HomeExtend, KeyKind::Moves},
    {C::HomeRectExtend, KeyKind::Off},
    {C::HomeDisplay, KeyKind::Moves},
    {C::HomeDisplayExtend, KeyKind::Moves},
    {C::HomeWrap, KeyKind::Moves},
    {C::HomeWrapExtend, KeyKind::Moves},
    {C::VCHome, KeyKind::Moves},
    {C::VCHomeExtend, KeyKind::Moves},
    {C::VCHomeRectExtend, KeyKind::Off},
    {C::VCHomeWrap, KeyKind::Moves},
    {C::VCHomeWrapExtend, KeyKind::Moves},
    {C::LineEnd, KeyKind::Moves},
    {C::LineEndExtend, KeyKind::Moves},
    {C::LineEndRectExtend, KeyKind::Off},
    {C::LineEndDisplay, KeyKind::Moves},
    {C::LineEndDisplayExtend, KeyKind::Moves},
    {C::LineEndWrap, KeyKind::Moves},
    {C::LineEndWrapExtend, KeyKind::Moves},
    {C::DocumentStart, KeyKind::Moves},
    {C::DocumentStartExtend, KeyKind::Moves},
    {C::DocumentEnd, KeyKind::Moves},
    {C::DocumentEndExtend, KeyKind::Moves},
    {C::PageUp, KeyKind::Moves},
    {C::PageUpExtend, KeyKind::Moves},
    {C::PageUpRectExtend, KeyKind::Off},
    {C::PageDown, KeyKind::Moves},
    {C::PageDownExtend, KeyKind::Moves},
    {C::PageDownRectExtend, KeyKind::Off},
    {C::StutteredPageUp, KeyKind::Moves},
    {C::StutteredPageUpExtend, KeyKind::Moves},
    {C::StutteredPageDown, KeyKind::Moves},
    {C::StutteredPageDownExtend, KeyKind::Moves},
    {C::Delete, KeyKind::AtCaret},
    {C::DeleteBack, KeyKind::AtCaret},
    {C::DeleteBackNotLine, KeyKind::AtCaret},
    {C::DeleteWordLeft, KeyKind::Selection},
    {C::DeleteWordRight, KeyKind::Selection},
    {C::DeleteWordRightEnd, KeyKind::Selection},
    {C::DeleteLineLeft, KeyKind::Off},
    {C::DeleteLineRight, KeyKind::Off},
    {C::LineDelete, KeyKind::Off},
    {C::LineCut, KeyKind::Off},
    {C::LineCopy, KeyKind::Off},
    {C::LineTranspose, KeyKind::Off},
    {C::LineDuplicate, KeyKind::Off},
    {C::SelectAll, KeyKind::Moves},
    {C::MoveSelectedLinesUp, KeyKind::Off},
    {C::MoveSelectedLinesDown, KeyKind::Off},
    {C::SelectionDuplicate, KeyKind::Off},
    {C::SelectionLowerCase, KeyKind::Selection},
    {C::SelectionUpperCase, KeyKind::Selection},
    {C::SelectionCut, KeyKind::Selection},
    {C::SelectionCopy, KeyKind::Moves},
    {C::Paste, KeyKind::Selection},
    {C::EditToggleOvertype, KeyKind::Off},
    {C::Newline, KeyKind::AtCaret},
    {C::Formfeed, KeyKind::AtCaret},
    {C::Tab, KeyKind::Tab},
    {C::Backtab, KeyKind::Off},
    {C::Cancel, KeyKind::Moves},
    {C::Undo, KeyKind::Undo},
    {C::Redo, KeyKind::Redo},
    {C::ZoomIn, KeyKind::Moves},
    {C::ZoomOut, KeyKind::Moves},
    {C::ReverseLines, KeyKind::Off},
};

}  // namespace

// Tells a command listed as Off from one missing in the table; KindOf gives Off for both.
bool Decided(QsciCommand::Command command) {
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [command](const auto& row) { return row.first == command; });
}

KeyKind KindOf(QsciCommand::Command command) {
  for (const auto& [known, kind] : kCommands) {
    if (known == command) return kind;
  }
  return KeyKind::Off;
}

// Commands missing from the table lose their keys here too, since KindOf gives Off for them. A
// second call on the same set would return an empty list, so the first result has to be kept for
// KindOfKey.
SwitchedOff SwitchOffUnsupported(QsciCommandSet& commands) {
  SwitchedOff keys;
  for (QsciCommand* command : commands.commands()) {
    if (KindOf(command->command()) != KeyKind::Off) continue;
    // Both keys are read before they are cleared below, as the command is the only place they are
    // held. A key of 0 means none is bound, and is left out so that the list holds real keys only.
    for (const int key : {command->key(), command->alternateKey()}) {
      if (key != 0) keys.push_back(key);
    }
    command->setKey(0);
    command->setAlternateKey(0);
  }
  return keys;
}

// The order of the tests matters: a binding in force wins over the list of keys switched off, so a
// key freed from an Off command and then bound to another takes the kind of the new one. Only a
// key in neither is judged by its text.
KeyKind KindOfKey(const QsciCommandSet& commands, const SwitchedOff& off, const QKeyEvent& key) {
  // A digit typed on the keypad carries a modifier of its own. Left in, it would keep the key from
  // matching its binding, and would make the digit count as typed with a modifier, so Selection in
  // place of AtCaret.
  Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  auto code = static_cast<Qt::Key>(key.key());
  // Shift+Tab comes as a key of its own; the key map names it Shift with Tab.
  if (code == Qt::Key_Backtab) {
    code = Qt::Key_Tab;
    modifiers |= Qt::ShiftModifier;
  }
  // Modifiers and key in one number, the form in which the key map and the list of keys switched
  // off hold them.
  const int combined = QKeyCombination(modifiers, code).toCombined();
  if (const QsciCommand* command = commands.boundTo(combined)) return KindOf(command->command());
  // Without this test a key switched off that carries text would fall through to the rules below
  // and count as an edit.
  if (std::find(off.begin(), off.end(), combined) != off.end()) return KeyKind::Off;
  // Such as Shift pressed alone, or a function key with no command bound.
  if (key.text().isEmpty()) return KeyKind::Moves;
  // Shift is no bar to plain typing: Shift+A gives AtCaret, while a character typed with Ctrl and
  // Alt held gives Selection.
  const bool plain = (modifiers & ~Qt::ShiftModifier) == 0;
  return plain ? KeyKind::AtCaret : KeyKind::Selection;
}

}  // namespace tintel
