#include <string>

#include "app/palette/frm_tool.h"
#include "app/palette/palette_fields.h"
#include "app/source_box/found_in_view.h"
#include "app/source_box/txt_src.h"
#include "app/windows/frm_www.h"
#include "colour/find_color.h"

namespace tintel {

void frmWWW::txtSRC_DblClick() {
  // The caret where the press put it, in place of the word the double-click selected. No
  // document check: whatever text the box holds is searched.
  PlainView view(*txtSRC);
  txtSRC->SetSelStart(static_cast<std::size_t>(ClickPos));
  txtSRC->SetSelLength(0);
  const std::string found = FindPrevColor(*txtSRC, palette_.ColourReach());
  view.Show();
  ShowBeforeColorOnPalette(palette_, found);
}

}  // namespace tintel
