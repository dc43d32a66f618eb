#pragma once
// HouseBanners: the game's own banners, which the desktop's ad service shows in place of paid ones.
//
// A list is a JSON file, "house-banners.json", in a folder of the profile ("ads/" in it) or of the
// install. The profile's list, when it holds a usable banner, replaces the install's:
//
//     [
//       {"text": "Play a friend online: Play, then Online", "background": "#1E4D8C", "foreground": "#FFFFFF"},
//       {"text": "...", "background": "#...", "foreground": "#...", "link": "https://..."},
//       {"text": "...", "background": "#...", "foreground": "#...", "place": "statistics"}
//     ]
//
// Everything in it is checked as it is read: a file of at most 64 KiB and 32 banners; a text of 1 to 80
// characters without control characters; colours as #RRGGBB; a link, when there is one, a plain http or
// https address; a place, when there is one, one of the places of the game a press opens ("how-to-play",
// "statistics"); never both a link and a place. A banner that breaks a rule is left out with a warning
// naming the file and its place in the list; a file that is not such a list is left out whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace services {

inline constexpr std::string_view houseBannerFileName = "house-banners.json";

// The places of the game that a banner can lead to, opened over the screen that shows the banner.
enum class BannerPlace { howToPlay, statistics };

// "how-to-play" and "statistics", as a list file names them.
std::string_view bannerPlaceName(BannerPlace place);
std::optional<BannerPlace> bannerPlaceNamed(std::string_view name);

struct HouseBanner {
    std::string text;
    engine::Color background;
    engine::Color foreground;
    std::optional<std::string> link;   // = none // opened in the browser when the banner is clicked
    std::optional<BannerPlace> place;  // = none // opened in the game when the banner is clicked
};

// The banners of one list, and what was wrong with it (one message per problem, for the log).
struct HouseBannerList {
    std::vector<HouseBanner> banners;
    std::vector<std::string> problems;
};

// Reads a list from JSON text; `source` names it in the problems.
HouseBannerList parseHouseBanners(std::string_view json, const std::string& source);

// The banners of the first folder whose list holds any; problems of every list read on the way.
HouseBannerList loadHouseBanners(const std::vector<std::filesystem::path>& folders);

}  // namespace services
