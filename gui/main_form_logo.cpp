// TForm1's logo: a click opens the maker's web site.
#include "gui/main_form.h"

#include "gui/maker_web_site.h"

namespace flashet::gui {

void TForm1::AdvPicture2Click() {
  const QUrl site = MakerWebSite();
  if (!dialogs_->OpenUrl(site)) {
    dialogs_->ShowMessage(this, MessageIcon::kWarning,
                          "Cannot open the web site " + site.toString() + "!");
  }
}

}  // namespace flashet::gui
