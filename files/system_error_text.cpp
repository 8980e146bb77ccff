/*
 * Turns an errno value into a short Japanese phrase without a closing full stop, so a caller can
 * set it after its own words. Listed errors give a fixed phrase; an unlisted one falls through to
 * a text built from its number and the system's description.
 */
#include "files/system_error_text.h"

#include <cerrno>
#include <cstring>

namespace tintel {

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "そのようなファイルやディレクトリはありません";
    case EACCES:
      return "許可がありません";
    case EPERM:
      return "操作は許可されていません";
    case EISDIR:
      return "ディレクトリです";
    case ENOTDIR:
      return "ディレクトリではありません";
    case ENOSPC:
      return "デバイスに空き領域がありません";
    case EDQUOT:
      return "ディスク使用量の制限を超えました";
    case EFBIG:
      return "ファイルが大きすぎます";
    case EROFS:
      return "読み込み専用ファイルシステムです";
    case EIO:
      return "入力/出力エラーです";
    case ENOMEM:
      return "メモリーが足りません";
    case ENAMETOOLONG:
      return "ファイル名が長すぎます";
    case ELOOP:
      return "シンボリックリンクの階層が多すぎます";
    // EMFILE is the limit of the process and ENFILE that of the whole system; the user reads one
    // phrase for both.
    case EMFILE:
    case ENFILE:
      return "開いているファイルが多すぎます";
    case EBUSY:
      return "デバイスまたはリソースがビジー状態です";
    case ETXTBSY:
      return "テキストファイルが使用中です";
    case EXDEV:
      return "別のファイルシステムにまたがっています";
    case EEXIST:
      return "ファイルが存在します";
    case EINVAL:
      return "引数が無効です";
    default:
      // Rare errors keep the system's own wording beside their number.
      // Built by appending: GCC 12 warns falsely (-Wrestrict) on a chain of operator+.
      std::string text = "システムエラー ";
      text += std::to_string(error);
      text += " (";
      // strerror may reuse its buffer on a later call, so its text is copied at once.
      text += std::strerror(error);
      text += ")";
      return text;
  }
}

}  // namespace tintel
