// The file name a download is offered under in the save dialog.
#pragma once

#include <string>
#include <string_view>

namespace zelvora {

// The last component of what the page suggests, so the name never leads out of the folder the
// user picks; a name that is empty, "." or ".." becomes "download".
std::string safe_download_name(std::string_view suggested);

}  // namespace zelvora
