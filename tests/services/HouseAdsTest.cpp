/*
 * Exercises the house banners from the JSON list on disk to what a player sees, presses and opens.
 * Most tests write a list into a Folder, then build a Device, whose constructor loads the ad
 * screen and steps a few frames; the list must therefore be on disk before the Device is made.
 * From there a test moves time by hand, taps the screen, and reads the results back from the log,
 * the headless backend's opened links and the places reported through the callback. The
 * HouseBanners tests call the parser and the loader directly, without an app, and the last test
 * checks which addresses the app hands to its backend.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/App.h"
#include "engine/BoxCollider2D.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "engine/headless/HeadlessBackend.h"
#include "services/AdScript.h"
#include "services/HouseAds.h"
#include "services/HouseBanners.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Several tests lean on the order and on the second entry having no link: "First" shows at start
// and opens its address, while "Second" appears after one refresh and opens nothing.
const std::string twoBanners = R"([
  {"text": "First", "background": "#FF00FF", "foreground": "#000000", "link": "https://example.org/pellandry"},
  {"text": "Second", "background": "#00FF00", "foreground": "#FFFFFF"}
])";

// A folder of its own for each test, removed afterwards.
struct Folder {
    // The path depends on the name alone, so two Folders alive at once need different names, or
    // the second would wipe the first. Removing before creating clears what an interrupted run
    // left behind.
    explicit Folder(const std::string& name) : path(fs::temp_directory_path() / ("pellandry-house-ads-" + name)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before a Device can read it. A second call replaces the earlier list.
    void write(const std::string& text) const { std::ofstream(path / services::houseBannerFileName) << text; }
    fs::path path;
};

// A device whose game screen carries the banner controller, the house service looking in `folders`. Under
// the banner's band lies a button, to see that a press on the banner never reaches it.
struct Device {
    // Initialising `app` calls backendOwned(), which also fills in `backend`. The default game
    // identifier is all digits, so initialisation passes unless a test gives another one.
    explicit Device(std::vector<fs::path> folders, std::string gameId = "1234567") : app(options(), backendOwned()) {
        app.provide<services::AdProjectSettings>(std::make_shared<services::AdProjectSettings>(
            services::AdProjectSettings{std::move(gameId), "Banner_Android"}));
        // The tests pass 61 to step() to get beyond the 60 set here, so the two must change
        // together. The callback only records the place, which lets a test compare what was opened
        // and in which order.
        app.provide<services::AdService>(std::make_shared<services::HouseAdService>(
            app, services::HouseAdSettings{std::move(folders), 60,
                                           [this](services::BannerPlace place) { placesOpened.push_back(place); }}));
        app.registerScreen("AdPermScene", [this](engine::App&, engine::Node& root) {
            engine::Node& view = root.createChild("Main View");
            view.setLocalPosition({0, 0, -10});  // as the game's screens have it, in front of all they hold
            view.addComponent<engine::MainView>();
            // The button has to reach below the banner's lower edge at 150 pixels as well as lie
            // under it: the same button is tapped at 75, where the banner must take the press, and
            // at 160, where the button must.
            engine::Node& under = root.createChild("UnderTheBanner");
            under.setLocalPosition({0, 4.5f, 0});
            under.setSize({1, 1});
            under.addComponent<engine::BoxCollider2D>();
            under.addComponent<engine::Button>().onClick = [this] { ++pressesUnder; };
            root.createChild("AdScript").addComponent<services::AdScript>()._androidAdUnitId = "Banner_Android";
        });
        app.registerScreen("Empty", [](engine::App&, engine::Node& root) {
            root.createChild("Main View").addComponent<engine::MainView>();
        });
        app.loadScreen("AdPermScene");
        // Tests look at the banner as soon as the constructor returns, so loading has to be over
        // within these frames. They add only 4 x 0.016 = 0.064 seconds to the refresh clock.
        frames(4);
    }
    static engine::AppOptions options() {
        engine::AppOptions o;
        o.logToStandardError = false;
        // The tests search, count and clear the log lines afterwards, so the app has to keep them.
        o.keepLogLines = true;
        return o;
    }
    // The app takes ownership of the backend; the plain pointer kept here is for reading the
    // opened links and is valid only as long as `app` lives.
    std::unique_ptr<engine::Backend> backendOwned() {
        auto owned = std::make_unique<engine::HeadlessBackend>();
        backend = owned.get();
        return owned;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) app.step(0.016);
    }
    engine::Node* banner() const { return app.findNode("AdBanner"); }
    // Needs a banner on the screen, since nothing here checks for null; a test that expects none
    // asks banner() instead.
    std::string bannerText() const { return banner()->findChild("Text")->getComponent<engine::TextLabel>()->text; }
    // Press and release each get a frame of their own, so the app sees the pointer go down in one
    // step and up in the next.
    void tap(engine::Vec2 at) {
        app.input().pressPointer(at);
        frames(1);
        app.input().releasePointer(at);
        frames(1);
    }
    bool logged(const std::string& line) { return app.log().contains(line); }

    // Must stay declared before `app`. Members are initialised in order of declaration, and if
    // this one came later its nullptr would overwrite the pointer that backendOwned() stored while
    // `app` was being built.
    engine::HeadlessBackend* backend = nullptr;
    engine::App app;
    int pressesUnder = 0;
    std::vector<services::BannerPlace> placesOpened;
};

TEST(HouseAds, ShowsTheFirstBannerAtTheTopCentreAt320By50UnitsOverEverything) {
    Folder ads("show");
    ads.write(twoBanners);
    Device device({ads.path});
    const engine::Node* banner = device.banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(device.logged("Ad loaded"));
    EXPECT_EQ(device.bannerText(), "First");

    // 320 x 50 units at three design pixels each, its top edge on the screen's, centred across.
    const auto* view = device.app.findFirstActive<engine::MainView>();
    const engine::Vec3 centre = banner->worldPosition();
    const engine::Vec3 scale = banner->worldScale();
    // World y grows upwards and screen y downwards, so the top edge is the centre plus half the
    // height. Size is multiplied by world scale because the node's size is in its own units.
    const engine::Vec2 topLeft = view->worldToScreen(
        {centre.x - banner->size().x * scale.x / 2, centre.y + banner->size().y * scale.y / 2, 0});
    const engine::Vec2 bottomRight = view->worldToScreen(
        {centre.x + banner->size().x * scale.x / 2, centre.y - banner->size().y * scale.y / 2, 0});
    // 320 x 3 = 960 pixels of a 1080-pixel width leave 120, or 60 on each side, so the banner runs
    // from 60 to 1020; 50 x 3 = 150 gives its lower edge.
    EXPECT_NEAR(topLeft.x, 60, 0.01);
    EXPECT_NEAR(topLeft.y, 0, 0.01);
    EXPECT_NEAR(bottomRight.x, 1020, 0.01);
    EXPECT_NEAR(bottomRight.y, 150, 0.01);

    // 75 is the middle of the banner's height. The tap at 160, just below its edge, proves that
    // the button does work, so the zero count before it means the banner held the press back.
    device.tap({540, 75});
    EXPECT_EQ(device.pressesUnder, 0) << "a press on the banner must not reach what lies under it";
    device.tap({540, 160});
    EXPECT_EQ(device.pressesUnder, 1);
}

// A window turned wide and back: the banner keeps its size in design pixels at the top centre of each.
TEST(HouseAds, TheBannerStaysAtTheTopCentreWhenTheWindowTurns) {
    Folder ads("turn");
    ads.write(twoBanners);
    Device device({ads.path});
    ASSERT_NE(device.banner(), nullptr);
    // Looks up the banner and the view afresh on each call, so no pointer or position is carried
    // over from before a change of size.
    const auto corners = [&] {
        const engine::Node& banner = *device.banner();
        const auto* view = device.app.findFirstActive<engine::MainView>();
        const engine::Vec3 centre = banner.worldPosition();
        const engine::Vec3 scale = banner.worldScale();
        return std::pair{view->worldToScreen({centre.x - banner.size().x * scale.x / 2, centre.y + banner.size().y * scale.y / 2, 0}),
                         view->worldToScreen({centre.x + banner.size().x * scale.x / 2, centre.y - banner.size().y * scale.y / 2, 0})};
    };
    for (const engine::Vec2 area : {engine::Vec2{1920, 1080}, engine::Vec2{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(area.x) + " x " + std::to_string(area.y));
        device.app.setScreenSize(area);
        // One frame has to pass before measuring, so that the banner can follow the new size.
        device.frames(1);
        const auto [topLeft, bottomRight] = corners();
        // 480 is half of the banner's 960 pixels. At a width of 1920 the edges are 960 - 480 = 480
        // and 960 + 480 = 1440; at 1080 they are 60 and 1020.
        EXPECT_NEAR(topLeft.x, area.x / 2 - 480, 0.01);
        EXPECT_NEAR(topLeft.y, 0, 0.01);
        EXPECT_NEAR(bottomRight.x, area.x / 2 + 480, 0.01);
        EXPECT_NEAR(bottomRight.y, 150, 0.01);
    }
}

TEST(HouseAds, AClickOnABannerWithALinkOpensItAndIsReported) {
    Folder ads("click");
    ads.write(twoBanners);
    Device device({ads.path});
    device.tap({540, 75});
    EXPECT_EQ(device.backend->openedLinks(), Lines{"https://example.org/pellandry"});
    EXPECT_TRUE(device.logged("Ad has been clicked"));

    // The second banner has no link: a click on it opens nothing and reports nothing.
    device.app.step(61);
    device.frames(1);
    ASSERT_EQ(device.bannerText(), "Second");
    // The first click's report is still in the log and would make the check for no report fail.
    device.app.log().clearLines();
    device.tap({540, 75});
    // The backend's list is not cleared with the log, so a size of 1 means that the first link is
    // still the only one.
    EXPECT_EQ(device.backend->openedLinks().size(), 1u);
    EXPECT_FALSE(device.logged("Ad has been clicked"));
}

// A banner that names a place of the game opens it when clicked, and reports the click as a link's does.
TEST(HouseAds, AClickOnABannerThatLeadsToAPlaceOpensItAndIsReported) {
    Folder ads("place");
    // Neither entry has a link, so the list of opened links must stay empty even though both
    // clicks lead somewhere.
    ads.write(R"([
      {"text": "Your wins: Statistics on the menu", "background": "#6B2D5C", "foreground": "#FFF4D6", "place": "statistics"},
      {"text": "How to Play on the menu", "background": "#2F6B3A", "foreground": "#FFFFFF", "place": "how-to-play"}
    ])");
    Device device({ads.path});
    device.tap({540, 75});
    device.app.step(61);
    device.frames(1);
    ASSERT_EQ(device.bannerText(), "How to Play on the menu");
    device.tap({540, 75});
    EXPECT_EQ(device.placesOpened, (std::vector{services::BannerPlace::statistics, services::BannerPlace::howToPlay}));
    EXPECT_TRUE(device.backend->openedLinks().empty());
    EXPECT_TRUE(device.logged("Ad has been clicked"));
}

TEST(HouseAds, RefreshesOnItsScheduleWithTheRefreshedAndImpressionReports) {
    Folder ads("refresh");
    ads.write(twoBanners);
    Device device({ads.path});
    // The first load is not a refresh, so the count starts at zero.
    EXPECT_EQ(device.app.log().count("Refreshed ad"), 0u);
    device.app.step(30);
    EXPECT_EQ(device.bannerText(), "First");
    // 30 + 31 = 61 seconds since the banner came up, just past the 60 of the settings, where 30
    // alone was too early.
    device.app.step(31);
    device.frames(1);
    EXPECT_EQ(device.bannerText(), "Second");
    EXPECT_EQ(device.app.log().count("Refreshed ad"), 1u);
    const auto impressions = std::count_if(device.app.log().lines().begin(), device.app.log().lines().end(),
                                           [](const std::string& line) {
                                               // Only the start of the line is compared; what
                                               // follows the brace is left open.
                                               return line.starts_with("Impression event from ad unit id Banner_Android {");
                                           });
    // One impression for the first banner and one for the refresh that brought the second.
    EXPECT_EQ(impressions, 2);
    device.app.step(61);
    device.frames(1);
    EXPECT_EQ(device.bannerText(), "First") << "the list goes round";
}

TEST(HouseAds, TheProfilesListComesBeforeTheInstalls) {
    Folder profile("profile");
    Folder install("install");
    profile.write(R"([{"text": "Mine", "background": "#000000", "foreground": "#FFFFFF"}])");
    // Both lists are usable, so only the order of the folders given to the Device decides which
    // one shows.
    install.write(twoBanners);
    Device device({profile.path, install.path});
    EXPECT_EQ(device.bannerText(), "Mine");
}

TEST(HouseAds, NoUsableBannerIsAFailedLoadAndLeavesTheScreenWithout) {
    Folder profile("broken");
    profile.write("{ not json");
    Folder empty("empty");
    // Two ways of having nothing to show: a list that does not parse, and a folder with no list at
    // all.
    Device device({profile.path, empty.path});
    EXPECT_EQ(device.banner(), nullptr);
    EXPECT_TRUE(device.logged("Failed to load ad"));
    // The file name is spelled out here, while Folder::write uses the constant, so changing the
    // constant breaks this check.
    EXPECT_TRUE(device.logged("warning: " + (profile.path / "house-banners.json").string() +
                              " is not a JSON list of banners; none of it is shown"));
    // Twice the refresh interval, time enough for a second failure to be logged if loading were
    // tried again.
    device.app.step(120);
    EXPECT_EQ(device.app.log().count("Failed to load ad"), 1u) << "nothing is retried";
}

TEST(HouseAds, AnAbsentOrNonNumericGameIdentifierFailsInitialisation) {
    Folder ads("gameid");
    ads.write(twoBanners);
    // An empty identifier has a message of its own; a letter among the digits and a minus sign
    // share the other one.
    const struct {
        const char* gameId;
        const char* line;
    } cases[] = {
        {"", "Initialization Failed: No game identifier is set for the ad service"},
        {"12a4", "Initialization Failed: The ad service's game identifier must be 1 to 20 decimal digits"},
        {"-1", "Initialization Failed: The ad service's game identifier must be 1 to 20 decimal digits"},
    };
    for (const auto& c : cases) {
        // The folder holds a good list, so a missing banner can only come from the identifier.
        // Each case gets a new Device because the service is set up during construction.
        Device device({ads.path}, c.gameId);
        EXPECT_TRUE(device.logged(c.line)) << c.gameId;
        EXPECT_EQ(device.banner(), nullptr) << c.gameId;
    }
}

TEST(HouseAds, TheBannerGoesWithItsScreenAndReportsNothingAfter) {
    Folder ads("dispose");
    ads.write(twoBanners);
    Device device({ads.path});
    device.app.loadScreen("Empty");
    device.frames(1);
    EXPECT_EQ(device.banner(), nullptr);
    // Clears the lines of the load and the first banner, so that the final check demands complete
    // silence over two refresh intervals.
    device.app.log().clearLines();
    device.app.step(120);
    device.frames(2);
    EXPECT_TRUE(device.app.log().lines().empty());
}

TEST(HouseBanners, EveryRuleOfTheListLeavesOutOnlyTheBannerThatBreaksIt) {
    const struct {
        const char* entry;
        const char* problem;  // none: kept
    } cases[] = {
        {R"j({"text": "Fine", "background": "#102030", "foreground": "#ffffff"})j", nullptr},
        {R"j({"text": "Linked", "background": "#102030", "foreground": "#FFFFFF", "link": "HTTP://example.org/a?b#c"})j", nullptr},
        {R"("just text")", "is not an object"},
        {R"j({"background": "#102030", "foreground": "#FFFFFF"})j", "has no text"},
        {R"j({"text": "", "background": "#102030", "foreground": "#FFFFFF"})j", "has a text that is empty"},
        {R"j({"text": "bell\u0007", "background": "#102030", "foreground": "#FFFFFF"})j", "has a text that is empty"},
        {R"j({"text": "escape\u001b[31m", "background": "#102030", "foreground": "#FFFFFF"})j", "has a text that is empty"},
        {R"j({"text": "Colour", "background": "red", "foreground": "#FFFFFF"})j", "needs a background"},
        {R"j({"text": "Colour", "background": "#10203", "foreground": "#FFFFFF"})j", "needs a background"},
        {R"j({"text": "Colour", "background": "#102030"})j", "needs a background"},
        {R"j({"text": "Link", "background": "#102030", "foreground": "#FFFFFF", "link": "file:///etc/passwd"})j", "has a link"},
        {R"j({"text": "Link", "background": "#102030", "foreground": "#FFFFFF", "link": "javascript:alert(1)"})j", "has a link"},
        {R"j({"text": "Link", "background": "#102030", "foreground": "#FFFFFF", "link": "https://a.org/x; rm -rf ~"})j", "has a link"},
        {R"j({"text": "Link", "background": "#102030", "foreground": "#FFFFFF", "link": "https://"})j", "has a link"},
        {R"j({"text": "Link", "background": "#102030", "foreground": "#FFFFFF", "link": "--help"})j", "has a link"},
        {R"j({"text": "Extra", "background": "#102030", "foreground": "#FFFFFF", "script": "x"})j", "has an unknown member"},
        {R"j({"text": "Rules", "background": "#102030", "foreground": "#FFFFFF", "place": "how-to-play"})j", nullptr},
        {R"j({"text": "Stats", "background": "#102030", "foreground": "#FFFFFF", "place": "statistics"})j", nullptr},
        {R"j({"text": "Place", "background": "#102030", "foreground": "#FFFFFF", "place": "settings"})j", "has a place that is none of"},
        {R"j({"text": "Place", "background": "#102030", "foreground": "#FFFFFF", "place": "Statistics"})j", "has a place that is none of"},
        {R"j({"text": "Place", "background": "#102030", "foreground": "#FFFFFF", "place": 1})j", "has a place that is none of"},
        {R"j({"text": "Both", "background": "#102030", "foreground": "#FFFFFF", "place": "statistics", "link": "https://a.org/"})j",
         "has both a link and a place"},
    };
    for (const auto& c : cases) {
        // Each entry is wrapped into a list of one, which is why the expected message always says
        // banner 1: the numbering starts at one.
        const services::HouseBannerList list = services::parseHouseBanners(std::string("[") + c.entry + "]", "list");
        if (c.problem == nullptr) {
            EXPECT_EQ(list.banners.size(), 1u) << c.entry;
            EXPECT_TRUE(list.problems.empty()) << c.entry;
        } else {
            EXPECT_TRUE(list.banners.empty()) << c.entry;
            ASSERT_EQ(list.problems.size(), 1u) << c.entry;
            EXPECT_NE(list.problems[0].find(std::string("list: banner 1 ") + c.problem), std::string::npos)
                << list.problems[0];
        }
    }
    // An otherwise correct banner whose text, at 81 characters, is too long.
    std::string longText(81, 'x');
    EXPECT_TRUE(services::parseHouseBanners(R"([{"text": ")" + longText + R"(", "background": "#000000", "foreground": "#FFFFFF"}])", "l")
                    .banners.empty());
    // Each of these 33 banners is valid by itself; it is their number that makes the parser give
    // back none, rather than the first few.
    std::string many = "[";
    for (int i = 0; i < 33; ++i) many += std::string(i ? "," : "") + R"({"text": "x", "background": "#000000", "foreground": "#FFFFFF"})";
    EXPECT_TRUE(services::parseHouseBanners(many + "]", "l").banners.empty());
}

// A pipe or a device at the list's name is never waited on nor read: it is reported, and the next folder's list serves.
TEST(HouseBanners, AListThatIsNoRegularFileIsReportedAndPassedOver) {
    Folder pipe("pipe");
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here, so
    // a loader that simply opened the file would hang the test. mkfifo also fails if the name
    // exists, which the freshly emptied Folder rules out.
    ASSERT_EQ(::mkfifo((pipe.path / services::houseBannerFileName).c_str(), 0600), 0);
    Folder device("device");
    // Reading /dev/zero never reaches an end, so the kind of file has to be settled before its
    // content is read.
    fs::create_symlink("/dev/zero", device.path / services::houseBannerFileName);
    Folder install("install");
    install.write(twoBanners);
    const services::HouseBannerList list = services::loadHouseBanners({pipe.path, device.path, install.path});
    EXPECT_EQ(list.banners.size(), 2u);
    ASSERT_EQ(list.problems.size(), 2u);
    for (const Folder* folder : {&pipe, &device})
        EXPECT_NE(std::find(list.problems.begin(), list.problems.end(),
                            (folder->path / services::houseBannerFileName).string() +
                                " cannot be used because it is not a regular file; none of it is shown"),
                  list.problems.end());
}

TEST(HouseBanners, TheListsThatShipWithTheGameAreUsable) {
    // Reads the lists in the source tree itself, so an edit to a shipped banner is checked here
    // without installing anything.
    const fs::path shipped = fs::path(PELLANDRY_SOURCE_DIR) / "services" / "ads";
    const services::HouseBannerList list = services::loadHouseBanners({shipped});
    EXPECT_GE(list.banners.size(), 3u);
    // front() is evaluated only when the expectation fails, and then the list has at least one
    // problem, so it is never called on an empty one.
    EXPECT_TRUE(list.problems.empty()) << list.problems.front();
    // A banner that leads to a place of the game invites a press and names the place it opens; one that
    // leads nowhere does not invite a press that would do nothing.
    std::set<services::BannerPlace> placesLedTo;
    for (const services::HouseBanner& banner : list.banners) {
        // Leaving out the first letter matches both "Press here" and "press here".
        const bool invitesPress = banner.text.find("ress here") != std::string::npos;
        if (!banner.place) {
            EXPECT_FALSE(invitesPress) << banner.text;
            continue;
        }
        placesLedTo.insert(*banner.place);
        EXPECT_TRUE(invitesPress) << banner.text;
        EXPECT_EQ(banner.text.find("on the menu"), std::string::npos) << banner.text;
        // Whatever is not statistics is taken to be the how-to-play place, so a further
        // BannerPlace would need its own name here.
        const char* name = *banner.place == services::BannerPlace::statistics ? "Statistics" : "How to Play";
        EXPECT_NE(banner.text.find(name), std::string::npos) << banner.text;
    }
    // The shipped lists together must lead to both places; a set is used because several banners
    // may lead to the same one.
    EXPECT_EQ(placesLedTo, (std::set<services::BannerPlace>{services::BannerPlace::howToPlay, services::BannerPlace::statistics}));
}

TEST(OpenLink, OnlyPlainWebAddressesReachTheOpener) {
    auto owned = std::make_unique<engine::HeadlessBackend>();
    // Taken before the move below empties `owned`; moving the pointer leaves the backend itself
    // where it is, so the reference stays good while `app` lives.
    engine::HeadlessBackend& backend = *owned;
    engine::AppOptions o;
    o.logToStandardError = false;
    o.keepLogLines = true;
    engine::App app(o, std::move(owned));
    // Covers other schemes, a space inside the host, text before the scheme, a trailing line break
    // and an address with no host.
    for (const char* refused : {"file:///etc/passwd", "ftp://example.org", "https://exa mple.org", "-e http://x.org",
                                "https://x.org/\n", "https:///path"})
        EXPECT_FALSE(app.openLink(refused)) << refused;
    EXPECT_TRUE(app.openLink("https://example.org/a?b=c#d"));
    EXPECT_TRUE(app.openLink("http://127.0.0.1:8080/"));
    // Comparing the whole list also shows that none of the refused addresses got as far as the
    // backend.
    EXPECT_EQ(backend.openedLinks(), (Lines{"https://example.org/a?b=c#d", "http://127.0.0.1:8080/"}));
}

}  // namespace
