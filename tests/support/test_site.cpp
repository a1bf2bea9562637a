/*
 * Builds the test site on a LoopbackServer: each page or resource is registered with server.Serve,
 * added to Allowed and counted, through the page and resource lambdas. The start page links to a
 * frameset, a page with a BASE tag, an anchored generated page, query pages, images, CSS and JS,
 * links that climb with dot segments, backslashes or escaped dots, a mail link, and, when given,
 * other origins. The generated pages form a binary tree in which page k links pages 2k+1 and 2k+2,
 * the previous page, home and its own images. ServeLinkedPages serves a separate flat set of pages
 * around one start page and counts nothing.
 */
#include "tests/support/test_site.h"

#include <vector>

namespace corvane::test {
namespace {

// Title and body are inserted without escaping, so callers pass ready-made markup.
std::string Html(const std::string& title, const std::string& body) {
    return "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD><BODY>" + body + "</BODY></HTML>";
}

// Pages spread over five section folders by k % 5; for example k = 7 gives /site/sec2/p7.htm.
std::string GeneratedPath(int k) { return "/site/sec" + std::to_string(k % 5) + "/p" + std::to_string(k) + ".htm"; }

}  // namespace

TestSite ServeTestSite(LoopbackServer& server, const TestSiteOptions& options) {
    TestSite site;
    // StartURL is a full URL from the server, while Allowed holds paths only.
    site.StartURL = server.Url("/site/index.htm");
    // Both lambdas capture server and site by reference, so each call serves the path, allows it
    // and bumps a count in one step.
    auto page = [&](const std::string& path, const std::string& text) {
        server.Serve(path, ScriptedResponse::Text(text, "text/html"));
        site.Allowed.insert(path);
        ++site.Pages;
    };
    auto resource = [&](const std::string& path, const std::string& body, const std::string& type) {
        server.Serve(path, ScriptedResponse::Text(body, type));
        site.Allowed.insert(path);
        ++site.Resources;
    };

    // In the single-quoted href, &amp; is the HTML entity for &, so the second query reads
    // page=2&sort=a/b.
    std::string index =
        "<a name=\"top\"></a><a href=\"frames.htm\">Frames</a> <a href=\"base/page.htm\">Base</a>"
        "<a href=\"sec0/p0.htm#middle\">First</a> <a href=\"#top\">Top</a>"
        "<a href=\"list.php?page=1\">One</a> <a href='list.php?page=2&amp;sort=a/b'>Two</a>"
        "<img src=\"img/logo.gif\"><link rel=\"stylesheet\" href=\"css/style.css\">"
        "<script src=\"js/app.js\"></script>"
        // Tries to leave the capture folder: the dot segments stop at the host root.
        "<a href=\"../../../../../../tmp/evil.htm\">Up</a> <a href=\"..\\..\\..\\evil2.htm\">Back</a>"
        "<a href=\"/site/%2e%2e/%2e%2e/evil3.htm\">Encoded</a> <a href=\"mailto:someone@example.com\">Mail</a>";
    // These links are added only when an origin is given; their targets are not served here.
    if (!options.HttpsOrigin.empty()) index += "<a href=\"" + options.HttpsOrigin + "/secure.htm\">Secure</a>";
    if (!options.OtherOrigin.empty()) index += "<a href=\"" + options.OtherOrigin + "/elsewhere.htm\">Away</a>";
    page("/site/index.htm", Html("Test Site", index));

    page("/site/frames.htm",
         "<HTML><HEAD><TITLE>Frames</TITLE></HEAD><FRAMESET cols=\"50%,50%\"><FRAME SRC=\"left.htm\">"
         "<FRAME SRC=\"right.htm\"></FRAMESET></HTML>");
    page("/site/left.htm", Html("Left", "<a href=\"index.htm\" target=\"_top\">Home</a>"));
    page("/site/right.htm", Html("Right", "<a href=\"sec1/p1.htm\">One</a>"));
    // The BASE HREF points at /site/other/, so b1.htm and pic.gif resolve there, which is where
    // they are served, not under /site/base/.
    page("/site/base/page.htm",
         "<HTML><HEAD><BASE HREF=\"" + server.Url("/site/other/") + "\"><TITLE>Base</TITLE></HEAD><BODY>"
         "<a href=\"b1.htm\">B1</a><img src=\"pic.gif\"></BODY></HTML>");
    page("/site/other/b1.htm", Html("B1", "<a href=\"../index.htm\">Home</a>"));
    resource("/site/other/pic.gif", "GIF89a-pic", "image/gif");
    page("/site/list.php", Html("List", "<a href=\"list.php?page=1\">Again</a>"));
    site.Allowed.insert("/site/list.php");
    resource("/site/img/logo.gif", "GIF89a-logo", "image/gif");
    // The stylesheet's ../img/logo.gif resolves from /site/css/ to /site/img/logo.gif, the logo
    // already served.
    resource("/site/css/style.css", "body { background: url(../img/logo.gif); }", "text/css");
    resource("/site/js/app.js", "var x = 1;", "application/javascript");
    // Served at the paths the climbing links resolve to: six ".." segments from /site/index.htm
    // stop at the root, giving /tmp/evil.htm.
    page("/tmp/evil.htm", Html("Evil", "outside?"));
    page("/evil2.htm", Html("Evil 2", "outside?"));
    // Escaped dots are not dot segments: a server may see them as a plain name.
    page("/site/%2e%2e/%2e%2e/evil3.htm", Html("Evil 3", "inside"));

    // With n = 30, page 14 links only page 29, because 30 is not below n; pages 15 to 29 have no
    // children.
    const int n = options.GeneratedPages;
    for (int k = 0; k < n; ++k) {
        std::string body = "<a name=\"middle\"></a><a href=\"/site/index.htm\">Home</a>";
        for (int child : {2 * k + 1, 2 * k + 2})
            if (child < n) body += "<a href=\"" + GeneratedPath(child) + "\">Page " + std::to_string(child) + "</a>";
        // Page k links back to page k - 1 through its section, e.g. k = 5 climbs from sec0 to
        // ../sec4/p4.htm#middle.
        if (k > 0) body += "<a href=\"../sec" + std::to_string((k - 1) % 5) + "/p" + std::to_string(k - 1) + ".htm#middle\">Back</a>";
        for (int r = 0; r < options.ResourcesPerPage; ++r) {
            const std::string image = "/site/img/p" + std::to_string(k) + "_" + std::to_string(r) + ".gif";
            body += "<img src=\"" + image + "\">";
            // Each image body differs by page and index, padded with 200 'x' characters, so every
            // generated image has its own bytes.
            resource(image, "GIF89a-" + std::to_string(k) + "-" + std::to_string(r) + std::string(200, 'x'), "image/gif");
        }
        page(GeneratedPath(k), Html("Page " + std::to_string(k), body));
        // Overwritten each pass, so it ends at page n - 1 and stays empty when n is 0 or less.
        site.DeepestPage = GeneratedPath(k);
    }
    return site;
}

// Each small page has the title "P" and links back to the index; with pages at 0 or less the index
// links nothing, and the returned value is the index's full URL.
std::string ServeLinkedPages(LoopbackServer& server, const std::string& folder, int pages, const std::string& title) {
    std::string links;
    for (int k = 0; k < pages; ++k) {
        const std::string page = folder + "/p" + std::to_string(k) + ".htm";
        links += "<a href=\"" + page + "\">" + std::to_string(k) + "</a> ";
        server.Serve(page, ScriptedResponse::Text("<title>P</title><a href=\"" + folder + "/index.htm\">home</a>",
                                                  "text/html"));
    }
    server.Serve(folder + "/index.htm", ScriptedResponse::Text("<title>" + title + "</title>" + links, "text/html"));
    return server.Url(folder + "/index.htm");
}

}  // namespace corvane::test
