#include "relay/StaticFiles.h"

#include <cstdio>

#include "relay/AcceptEncoding.h"
#include "relay/FileHeaders.h"
#include "relay/WebPath.h"

namespace relay {

namespace {

struct Coding {
    const char* token;   // in Accept-Encoding and Content-Encoding
    const char* suffix;  // of the precompressed file beside the plain one
};
// In the order they are preferred: br is the smaller.
constexpr Coding codings[] = {{"br", ".br"}, {"gzip", ".gz"}};

HttpAnswer textAnswer(unsigned status, std::string body) {
    HttpAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

std::string entityTag(const OpenedFile& file, const Coding* coding) {
    char text[64];
    std::snprintf(text, sizeof text, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(file.size),
                  static_cast<unsigned long long>(file.modifiedNanoseconds), coding ? "-" : "",
                  coding ? coding->token : "");
    return text;
}

// If-None-Match: "*", or a list of tags; a weak one ("W/...") matches its strong form.
bool matchesTag(std::string_view header, std::string_view tag) {
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view entry = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        if (entry.starts_with("W/")) entry.remove_prefix(2);
        if (entry == "*" || entry == tag) return true;
    }
    return false;
}

// Every answer of the web side, errors too: no type guessed by the browser, no address of ours sent on.
void addCommonHeaders(HttpAnswer& answer) {
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    answer.headers.emplace_back("Referrer-Policy", "no-referrer");
}

// The precompressed copy the request takes, br before gzip, in place of `file`; nothing when it stays plain.
// The plain file decides that there is something to serve and what it is; a copy only stands in for it.
const Coding* takePrecompressed(const std::string& root, const std::string& path, std::string_view acceptEncoding,
                                OpenedFile& file) {
    for (const Coding& coding : codings) {
        if (!acceptsEncoding(acceptEncoding, coding.token)) continue;
        if (std::optional<OpenedFile> packed = openBeneath(root, path + coding.suffix)) {
            file = std::move(*packed);
            return &coding;
        }
    }
    return nullptr;
}

HttpAnswer fileAnswer(OpenedFile file, const Coding* coding, const std::string& path, std::string_view ifNoneMatch) {
    const std::string tag = entityTag(file, coding);
    HttpAnswer answer;
    answer.status = 200;
    answer.contentType = std::string(contentTypeOf(path));
    answer.body.clear();
    answer.headers.emplace_back("Cache-Control", std::string(cacheControlOf(path)));
    answer.headers.emplace_back("ETag", tag);
    answer.headers.emplace_back("Vary", "Accept-Encoding");
    if (!ifNoneMatch.empty() && matchesTag(ifNoneMatch, tag)) {
        answer.status = 304;
        answer.contentType.clear();
        return answer;
    }
    if (coding) answer.headers.emplace_back("Content-Encoding", coding->token);
    if (answer.contentType.starts_with("text/html"))
        answer.headers.emplace_back("Content-Security-Policy", std::string(htmlContentSecurityPolicy));
    answer.file = std::move(file);
    return answer;
}

}  // namespace

HttpAnswer serveFile(const std::string& root, const HttpRequest& request) {
    const bool head = request.method == "HEAD";
    HttpAnswer answer;
    const WebPath path = webPathOf(request.target);
    if (!head && request.method != "GET") {
        answer = textAnswer(405, "only GET and HEAD\n");
        answer.headers.emplace_back("Allow", "GET, HEAD");
    } else if (path.status != 200) {
        answer = textAnswer(path.status, path.status == 400 ? "bad request target\n" : "not found\n");
    } else if (std::optional<OpenedFile> file = openBeneath(root, path.path); !file) {
        answer = textAnswer(404, "not found\n");
    } else {
        const Coding* coding = takePrecompressed(root, path.path, request.acceptEncoding, *file);
        answer = fileAnswer(std::move(*file), coding, path.path, request.ifNoneMatch);
    }
    addCommonHeaders(answer);
    answer.headOnly = head;
    return answer;
}

}  // namespace relay
