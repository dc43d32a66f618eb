// The relay serving a web folder (--web-root) on its one port: hostile targets and methods that must never
// reach a file outside the folder, the types, the precompressed copies, caching and revalidation, HEAD,
// and the rooms, /healthz and /metrics still there beside the files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/relay/HttpProbe.h"
#include "tests/relay/RawHttp.h"
#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace fs = std::filesystem;
using test::RawResponse;
using test::RelayProcess;
using test::rawExchange;
using test::requestText;

// Each refused request is searched for this text, so it must not occur in a file that the relay
// may serve. Both files outside the root hold it, which makes a leak from either one show up in
// the same check.
constexpr const char* secret = "the secret beside the web folder";

// Makes the missing parent folders, then replaces whatever the file held. The stream is a
// temporary that closes at the end of its statement, so the contents are in the file before the
// next line runs. Tests that write while a relay is already running depend on that.
void write(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    // Binary mode and the string's own length keep NUL bytes and line ends as given, which the
    // wasm header and the large file need.
    std::ofstream(path, std::ios::binary) << contents;
}

// base/web is the web root; base/secret.txt lies just outside it, and base/web-private/secret.txt in a
// folder whose name starts with the root's, for a containment check that compares names by prefix.
class WebRoot : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's folders.
        base = fs::path(testing::TempDir()) / ("relay-web-" + std::to_string(getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left behind under the same name must go first: create_symlink throws and mkfifo
        // fails when the name already exists.
        fs::remove_all(base);
        root = base / "web";
        write(base / "secret.txt", secret);
        write(base / "web-private" / "secret.txt", secret);
        write(root / "index.html", "<!doctype html><title>Pellandry</title>\n");
        write(root / "app.js", "plain script\n");
        write(root / "app.js.gz", "gzip script");
        write(root / "app.js.br", "brotli script");
        write(root / "style.css", "body{}");
        write(root / "sub" / "page.txt", "a page below\n");
        write(root / ".hidden", "hidden");
        // A relative link is resolved from the folder it lies in, so "../secret.txt" in base/web
        // means base/secret.txt, and the link in sub needs one more step up to reach the same
        // file. The links cover a relative way out, an absolute one, one from a subfolder, a link
        // to a whole folder and one into the folder with the similar name. The link inside.txt
        // stays within the root and must keep working.
        fs::create_symlink("../secret.txt", root / "out");
        fs::create_symlink((base / "secret.txt").string(), root / "absolute");
        fs::create_symlink("../../secret.txt", root / "sub" / "up");
        fs::create_symlink("..", root / "parent");
        fs::create_symlink("../web-private/secret.txt", root / "sibling");
        fs::create_symlink("sub/page.txt", root / "inside.txt");
        // Opening a pipe for reading normally blocks until a writer comes, and none ever does
        // here. A relay that opened it like a file would hang instead of answering 404. The
        // assertion stops the test before its body if the pipe can't be made.
        ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    }
    // Runs after the test body, whose local RelayProcess is destroyed by then, so the folder
    // outlives the relay that serves it. Links are removed themselves, not followed.
    void TearDown() override { fs::remove_all(base); }

    // Valid once SetUp has set the root; before that the path would be empty.
    std::vector<std::string> options() const { return {"--web-root", root.string()}; }

    // Everything a test makes lies below this folder, so removing it clears the secrets along with
    // the web root.
    fs::path base;
    fs::path root;
};

// Headers are whole "Name: value" lines. Without an Accept-Encoding among them the relay is
// expected to send the plain file, which the tests of types and tags rely on.
RawResponse get(std::uint16_t port, const std::string& target, const std::vector<std::string>& headers = {}) {
    return rawExchange(port, requestText("GET", target, headers));
}

TEST_F(WebRoot, NoTargetOrMethodReachesAFileOutsideTheFolder) {
    RelayProcess relay(options());
    ASSERT_TRUE(relay.started()) << relay.log();
    struct Case {
        std::string method;
        std::string target;
        int status;
    };
    // 200 steps of three characters and the 11 of "/secret.txt" make a target of 611 characters.
    // That is far more steps than the folder is deep, so the case tries length and climbing
    // together.
    const std::string dotDots = [] {
        std::string path;
        for (int step = 0; step < 200; ++step) path += "/..";
        return path + "/secret.txt";
    }();
    // The expected status tells where a request is turned down. 400 is for a target that is not in
    // origin form or can't be decoded to a usable name: a cut or non-hex escape, a NUL, a newline.
    // 404 is for a well-formed name that leads to no file the relay may serve:
    // "/sub%2f..%2f..%2fsecret.txt" decodes to "/sub/../../secret.txt", which would be
    // base/secret.txt. 405 depends on the method alone, so PATCH gets it even with a climbing
    // target. The query takes no part in the name, hence the one 200.
    const std::vector<Case> cases{
        {"GET", "/../secret.txt", 404},
        {"GET", "/sub/../../secret.txt", 404},
        {"GET", "/%2e%2e/secret.txt", 404},
        {"GET", "/%2E%2E%2Fsecret.txt", 404},
        {"GET", "/sub%2f..%2f..%2fsecret.txt", 404},
        {"GET", "/%252e%252e%252fsecret.txt", 404},  // decoded once: a name with "%" in it, which is not there
        {"GET", "/.%2e/secret.txt", 404},
        {"GET", "/%2e/index.html", 404},
        {"GET", "/index.html%00", 400},
        {"GET", "/%00../secret.txt", 400},
        {"GET", "/%0a", 400},
        {"GET", "/%zz", 400},
        {"GET", "/index.html%2", 400},
        {"GET", "/..%5csecret.txt", 404},
        {"GET", "/sub%5c..%5c..%5csecret.txt", 404},
        {"GET", "//secret.txt", 404},
        {"GET", "/sub//page.txt", 404},
        {"GET", (base / "secret.txt").string(), 404},  // the secret's own absolute name
        {"GET", "/" + (base / "secret.txt").string(), 404},
        {"GET", "http://127.0.0.1/../secret.txt", 400},  // only the origin form is taken
        {"GET", "secret.txt", 400},
        {"GET", "/out", 404},
        {"GET", "/absolute", 404},
        {"GET", "/sub/up", 404},
        {"GET", "/parent/secret.txt", 404},
        {"GET", "/sibling", 404},
        {"GET", "/sub", 404},
        {"GET", "/sub/", 404},
        {"GET", "/fifo", 404},
        {"GET", "/.hidden", 404},
        {"GET", "/" + std::string(600, 'a'), 404},
        {"GET", dotDots, 404},
        {"GET", "/index.html?file=../../secret.txt", 200},
        {"POST", "/index.html", 405},
        {"PUT", "/secret.txt", 405},
        {"DELETE", "/index.html", 405},
        {"OPTIONS", "/", 405},
        {"TRACE", "/", 405},
        {"PATCH", "/../secret.txt", 405},
    };
    for (const Case& each : cases) {
        const RawResponse response = rawExchange(relay.port(), requestText(each.method, each.target));
        EXPECT_EQ(response.status, each.status) << each.method << " " << each.target;
        // The status alone would not notice an error answer that carried the file's contents, so
        // the body is searched in every case, the 200 included.
        EXPECT_EQ(response.body.find(secret), std::string::npos) << each.method << " " << each.target;
        // HTTP requires a 405 to name the methods that are allowed.
        if (each.status == 405) {
            EXPECT_EQ(response.header("allow"), "GET, HEAD") << each.method;
        }
    }
    // A backslash as it stands never gets as far as a name.
    EXPECT_EQ(rawExchange(relay.port(), requestText("GET", "/..\\secret.txt")).body.find(secret), std::string::npos);
    // A link that stays inside the folder is followed.
    EXPECT_EQ(get(relay.port(), "/inside.txt").body, "a page below\n");
}

TEST_F(WebRoot, EachFileHasItsTypeAndTheRightCaching) {
    // The explicit length is needed: built from the bare literal, the string would end at the
    // leading NUL and be empty.
    write(root / "game.3f9a1c2b.wasm", std::string("\0asm", 4));
    // Ten hex digits after a hyphen count as a hash, as do the eight between dots in the wasm
    // name; the four of "cafe" do not.
    write(root / "game-0123abcdef.js", "hashed");
    write(root / "sw.js", "worker");
    write(root / "manifest.webmanifest", "{}");
    // The capitals check that the ending is matched without regard to case.
    write(root / "icon.PNG", "png");
    write(root / "cards.data", "data");
    write(root / "notes.unknown", "?");
    write(root / "cafe.txt", "not hashed: four hex digits");
    RelayProcess relay(options());
    ASSERT_TRUE(relay.started()) << relay.log();
    // 31536000 seconds are 365 days. This suits a name with a hash in it, because changed contents
    // come under a new name and the old answer never goes stale.
    const std::string forGood = "public, max-age=31536000, immutable";
    // Without a hash the same name can get new contents, so a browser may reuse its copy for a
    // minute and must then ask again.
    const std::string brief = "public, max-age=60, must-revalidate";
    struct Case {
        std::string target;
        std::string type;
        std::string cacheControl;
    };
    // With "no-cache" a browser may keep the file but must ask before each use. The page, the
    // worker and the manifest keep their names from build to build, and a stale one would go on
    // pointing at old files. The last case has a query and a fragment, which must be cut off
    // before the file and its type are looked up.
    for (const Case& each : std::vector<Case>{
             {"/", "text/html; charset=utf-8", "no-cache"},
             {"/index.html", "text/html; charset=utf-8", "no-cache"},
             {"/sw.js", "text/javascript; charset=utf-8", "no-cache"},
             {"/manifest.webmanifest", "application/manifest+json", "no-cache"},
             {"/game.3f9a1c2b.wasm", "application/wasm", forGood},
             {"/game-0123abcdef.js", "text/javascript; charset=utf-8", forGood},
             {"/app.js", "text/javascript; charset=utf-8", brief},
             {"/style.css", "text/css; charset=utf-8", brief},
             {"/icon.PNG", "image/png", brief},
             {"/cards.data", "application/octet-stream", brief},
             {"/notes.unknown", "application/octet-stream", brief},
             {"/cafe.txt", "text/plain; charset=utf-8", brief},
             {"/sub/page.txt?v=2#top", "text/plain; charset=utf-8", brief},
         }) {
        const RawResponse response = get(relay.port(), each.target);
        EXPECT_EQ(response.status, 200) << each.target;
        EXPECT_EQ(response.header("content-type"), each.type) << each.target;
        EXPECT_EQ(response.header("cache-control"), each.cacheControl) << each.target;
        // Tells the browser to keep to the declared type, which matters for files sent as plain
        // octet streams.
        EXPECT_EQ(response.header("x-content-type-options"), "nosniff") << each.target;
        EXPECT_EQ(response.header("referrer-policy"), "no-referrer") << each.target;
        // The policy is the page's; a script or a picture needs none.
        const bool isHtml = each.type.starts_with("text/html");
        EXPECT_EQ(response.has("content-security-policy"), isHtml) << each.target;
    }
    // Parts are looked for one by one, so their order and further directives are free.
    // 'wasm-unsafe-eval' lets the page compile WebAssembly, and "ws: wss:" lets it open WebSocket
    // connections to other hosts too.
    const std::string policy = get(relay.port(), "/").header("content-security-policy");
    for (const char* part : {"default-src 'self'", "'wasm-unsafe-eval'", "connect-src 'self' ws: wss:",
                             "object-src 'none'", "frame-ancestors 'none'"})
        EXPECT_NE(policy.find(part), std::string::npos) << part << " is not in " << policy;
    EXPECT_EQ(get(relay.port(), "/").body, "<!doctype html><title>Pellandry</title>\n");
}

// The copies are not really compressed: each holds a text of its own, so the body shows which file
// was read and that it was sent as stored.
TEST_F(WebRoot, APrecompressedCopyGoesToTheBrowsersThatTakeIt) {
    write(root / "only-gzip.js", "plain only-gzip");
    write(root / "only-gzip.js.gz", "gzip only-gzip");
    fs::create_directory(root / "dir.js.br");  // not a file: the gzip copy or the plain file serves instead
    write(root / "dir.js", "plain dir");
    write(root / "dir.js.gz", "gzip dir");
    RelayProcess relay(options());
    ASSERT_TRUE(relay.started()) << relay.log();
    struct Case {
        std::string target;
        std::string acceptEncoding;  // empty: no header
        std::string body;
        std::string contentEncoding;
    };
    // Brotli is preferred to gzip and gzip to the plain file, whatever the order in the header:
    // "gzip, deflate, br" still gets brotli. A coding with q=0 is refused, and "*" speaks for the
    // codings not named. So "*;q=0, gzip" rules out brotli but leaves gzip, which is named itself.
    for (const Case& each : std::vector<Case>{
             {"/app.js", "gzip, deflate, br", "brotli script", "br"},
             {"/app.js", "gzip", "gzip script", "gzip"},
             {"/app.js", "br;q=0, gzip;q=0.8", "gzip script", "gzip"},
             {"/app.js", "*", "brotli script", "br"},
             {"/app.js", "*;q=0, gzip", "gzip script", "gzip"},
             {"/app.js", "gzip;q=0", "plain script\n", ""},
             {"/app.js", "identity", "plain script\n", ""},
             {"/app.js", "", "plain script\n", ""},
             {"/only-gzip.js", "br, gzip", "gzip only-gzip", "gzip"},
             {"/only-gzip.js", "br", "plain only-gzip", ""},
             {"/dir.js", "br, gzip", "gzip dir", "gzip"},
         }) {
        std::vector<std::string> headers;
        if (!each.acceptEncoding.empty()) headers.push_back("Accept-Encoding: " + each.acceptEncoding);
        const RawResponse response = get(relay.port(), each.target, headers);
        const std::string asked = each.target + " with " + each.acceptEncoding;
        EXPECT_EQ(response.body, each.body) << asked;
        EXPECT_EQ(response.header("content-encoding"), each.contentEncoding) << asked;
        // The type is that of the file asked for, not of the .gz or .br copy that was sent.
        EXPECT_EQ(response.header("content-type"), "text/javascript; charset=utf-8") << asked;
        // Plain answers need this header as well. Without it a shared cache could hand a stored
        // answer to a browser that asked for another encoding.
        EXPECT_EQ(response.header("vary"), "Accept-Encoding") << asked;
    }
    // A copy without its plain file is no file of the folder.
    write(root / "lonely.js.gz", "gzip lonely");
    // The request accepts gzip, so the 404 comes from the absent plain file and not from a refused
    // encoding.
    EXPECT_EQ(get(relay.port(), "/lonely.js", {"Accept-Encoding: gzip"}).status, 404);
}

TEST_F(WebRoot, HeadAndRevalidationSendNoBody) {
    RelayProcess relay(options());
    ASSERT_TRUE(relay.started()) << relay.log();
    const RawResponse head = rawExchange(relay.port(), requestText("HEAD", "/app.js"));
    EXPECT_EQ(head.status, 200);
    // "plain script" and its newline are 13 bytes: HEAD gives the length that a GET would send.
    EXPECT_EQ(head.header("content-length"), "13");
    EXPECT_EQ(head.header("content-type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(head.body, "");
    const RawResponse missing = rawExchange(relay.port(), requestText("HEAD", "/missing.js"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "");

    // The same tag is asked again: 304, nothing sent; any other tag gets the file.
    const RawResponse first = get(relay.port(), "/app.js");
    const std::string tag = first.header("etag");
    // Later requests paste the tag in as received, quotes included; with an empty one they would
    // prove nothing.
    ASSERT_FALSE(tag.empty());
    // The matching tag stands second, so the relay has to look through the whole list and not just
    // at its first entry.
    const RawResponse again = get(relay.port(), "/app.js", {"If-None-Match: \"other\", " + tag});
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(again.header("etag"), tag);
    // A 304 repeats the caching rule so that the browser can renew the copy it holds for another
    // minute.
    EXPECT_EQ(again.header("cache-control"), "public, max-age=60, must-revalidate");
    EXPECT_EQ(get(relay.port(), "/app.js", {"If-None-Match: \"other\""}).status, 200);
    // The compressed copy is another representation: the plain file's tag does not match it.
    const RawResponse packed = get(relay.port(), "/app.js", {"Accept-Encoding: br", "If-None-Match: " + tag});
    EXPECT_EQ(packed.status, 200);
    EXPECT_NE(packed.header("etag"), tag);

    // A folder built again is served at once, under a new tag.
    write(root / "app.js", "rebuilt script, longer\n");
    // The new text is 23 bytes against 13, so the file differs in size as well as in time. No
    // encoding is accepted here, which keeps the older .gz and .br copies out of the answer.
    const RawResponse rebuilt = get(relay.port(), "/app.js", {"If-None-Match: " + tag});
    EXPECT_EQ(rebuilt.status, 200);
    EXPECT_EQ(rebuilt.body, "rebuilt script, longer\n");
}

TEST_F(WebRoot, ALargeFileArrivesWhole) {
    // 6291579 bytes: the odd 123 at the end leaves a short last piece for a relay that sends in
    // blocks of a round size.
    std::string large(6 * 1024 * 1024 + 123, '\0');
    // The bytes run 0, 138, 25 and so on, and repeat after 251, a prime. A block of a round size
    // that was lost, doubled or swapped would therefore break the pattern.
    for (std::size_t index = 0; index < large.size(); ++index) large[index] = static_cast<char>(index * 7919 % 251);
    write(root / "cards.data", large);
    RelayProcess relay(options());
    ASSERT_TRUE(relay.started()) << relay.log();
    const RawResponse response = get(relay.port(), "/cards.data");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("content-length"), std::to_string(large.size()));
    // Compared inside EXPECT_TRUE so that a failure prints the size received and not megabytes of
    // data.
    EXPECT_TRUE(response.body == large) << "got " << response.body.size() << " bytes";
}

TEST_F(WebRoot, RoomsHealthAndMetricsStayBesideTheFiles) {
    // Files named like the relay's own pages do not take their place.
    write(root / "healthz", "a file");
    // Both files say "a file", so an answer taken from the folder would differ from the relay's
    // own page.
    write(root / "metrics", "a file");
    RelayProcess relay(options());
    ASSERT_TRUE(relay.started()) << relay.log();
    EXPECT_EQ(test::httpGet(relay.port(), "/healthz").body, "ok\n");
    EXPECT_EQ(get(relay.port(), "/missing").status, 404);
    EXPECT_EQ(rawExchange(relay.port(), requestText("POST", "/")).status, 405);
    // The counts below hold for exactly the three requests above on a freshly started relay.
    // Another request put before this scrape would change them.
    const std::string page = test::httpGet(relay.port(), "/metrics").body;
    // healthz 200, the missing file 404, POST 405; this scrape is counted after its page is written.
    EXPECT_EQ(test::metricValue(page, "pellandry_relay_http_responses_total{class=\"2xx\"}"), 1) << page;
    EXPECT_EQ(test::metricValue(page, "pellandry_relay_http_responses_total{class=\"4xx\"}"), 2) << page;
    EXPECT_EQ(test::metricValue(page, "pellandry_relay_http_responses_total{class=\"5xx\"}"), 0) << page;

    // Room clients use the same port as the files, and the page is still served while their room
    // is open.
    test::TestClient ada("ada", relay.port());
    test::TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    ada.create("ABCD");
    EXPECT_EQ(bo.join("ABCD").actor, 2);
    EXPECT_EQ(get(relay.port(), "/").status, 200);
}

// Uses no fixture, since no folder is involved: without the option even "/" is answered with the
// plain 404 text.
TEST(WebRootAbsent, TheRelayServesNoFilesAndSaysNoMoreThanBefore) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    for (const char* target : {"/", "/index.html"}) {
        const test::HttpResponse response = test::httpGet(relay.port(), target);
        EXPECT_EQ(response.status, 404) << target;
        EXPECT_EQ(response.body, "not found\n") << target;
    }
    // A web root that does not exist must keep the relay from starting, so that a mistyped path
    // shows at once and not as a 404 for each file. The mayFail argument marks the failed start as
    // an accepted outcome.
    RelayProcess missing({"--web-root", "/nonexistent/pellandry-web"}, RelayProcess::mayFail);
    EXPECT_FALSE(missing.started());
}

}  // namespace
