#pragma once

#include <Qsci/qscicommand.h>

#include <vector>

class QKeyEvent;
class QsciCommandSet;

namespace tintel {

// What the source box does with each command of Scintilla's key map (QsciCommandSet), decided
// here for every command once: the keys of a command the box does not support are unbound, so
// the key map itself says what a key may do.
enum class KeyKind {
  Moves,      // moves the caret, selects, scrolls, zooms or copies: never edits
  AtCaret,    // removes at most the selection or the character beside the caret, then types
  Selection,  // edits the selection or a word beside the caret (case, cut, paste, word deletes)
  Tab,        // a tab in place of the selection, as a text box types it (never indents lines)
  Undo,       // the box's undo
  Redo,       // the box's redo
  // Not supported: a text box has none of them, and on a long line held cut each would act on
  // a piece of the line. Rectangular selections, the line commands (delete, cut, copy,
  // transpose, duplicate, move, reverse), dedenting, the deletes to a line's start or end, and
  // overtyping.
  Off,
};

// The kind of a command of the key map; Off for a command the table does not know, so that a
// command a later QScintilla adds stays unbound until it is decided.
KeyKind KindOf(QsciCommand::Command command);
// Whether the table decides the command (a test walks every command of the set).
bool Decided(QsciCommand::Command command);

// The keys that were bound to commands that are Off.
using SwitchedOff = std::vector<int>;
// Unbinds every key of the commands that are Off.
SwitchedOff SwitchOffUnsupported(QsciCommandSet& commands);

// What a key pressed does: the kind of the command bound to it; Off for a key that was bound
// to a command switched off (the box then ignores it, rather than let it type); for any other
// key, AtCaret when it types text without Ctrl or Alt, Selection when it types text with them
// (AltGr's characters) and Moves when it types nothing.
KeyKind KindOfKey(const QsciCommandSet& commands, const SwitchedOff& off, const QKeyEvent& key);

}  // namespace tintel
