#include "features/tray/tray_icon.h"

#include "indicator_without_fallback.h"

namespace zelvora {

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const IndicatorApi& api, TrayIconSpec spec,
                                                   std::unique_ptr<TrayMenu> menu,
                                                   const std::optional<std::string>& runtime_dir) {
  auto folder = TrayIconFolder::create(spec.icon, runtime_dir);
  if (!folder.ok())
    return Failure{folder.error()};

  std::unique_ptr<TrayIcon> tray(new TrayIcon());
  tray->folder_ = std::move(folder.value());
  tray->menu_ = std::move(menu);
  // The indicator has no tooltip, always opens its menu on a click and reports no clicks: the
  // menu is the only way in.
  tray->spec_ = std::move(spec);
  tray->indicator_ = GRef<GObject>::adopt(new_indicator(
      api, tray->spec_.id.c_str(), TrayIconFolder::kIconName, tray->folder_->path().c_str()));
  if (!tray->indicator_)
    return Failure{"the indicator library did not create an indicator"};
  api.set_menu(tray->indicator_.get(), tray->menu_->gtk_menu());
  api.set_status(tray->indicator_.get(), IndicatorApi::kStatusActive);
  return tray;
}

TrayIcon::~TrayIcon() {
  // The indicator leaves the panel first; then its menu and image may go.
  indicator_.reset();
  menu_.reset();
  folder_.reset();
}

}  // namespace zelvora
