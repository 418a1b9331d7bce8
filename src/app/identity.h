// Who the program is. Fixed at build time; everything that names the program reads it here.
#pragma once

#include <string_view>

namespace zelvora::identity {

inline constexpr std::string_view kProductName = "Zelvora";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "ru.zelvora.desktop";
inline constexpr std::string_view kDescription = "Zelvora desktop";
inline constexpr std::string_view kPackageName = "zelvora";

#ifdef ZELVORA_PACKAGE_VERSION
static_assert(kPackageName == ZELVORA_PACKAGE_NAME, "the package name differs from the build's");
static_assert(kVersion == ZELVORA_PACKAGE_VERSION, "the version differs from the build's");
static_assert(kDescription == ZELVORA_PACKAGE_DESCRIPTION, "the description differs");
#endif

// The page the main window opens, served by the local gateway.
inline constexpr std::string_view kStartUrl = "http://127.0.0.1:4000/app/";

}  // namespace zelvora::identity
