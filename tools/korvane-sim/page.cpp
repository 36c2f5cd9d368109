#include "page.h"

#include <string_view>

#include "page_assets.h"

namespace korvane::sim {
namespace {

struct PageFile {
  std::string_view name;  // under /ui/
  std::string_view asset;
  std::string_view contentType;
};

const PageFile kFiles[] = {{"", "index.html", "text/html; charset=utf-8"},
                           {"index.html", "index.html", "text/html; charset=utf-8"},
                           {"style.css", "style.css", "text/css; charset=utf-8"},
                           {"page.js", "page.js", "text/javascript; charset=utf-8"}};

std::string assetText(std::string_view name) {
  for (const EmbeddedAsset& a : embeddedAssets())
    if (name == a.name) return std::string(reinterpret_cast<const char*>(a.data), a.size);
  return {};
}

}  // namespace

Reply servePage(Store& store, const std::string& method, const std::string& path) {
  if (method != "GET") {
    Reply r = errorReply(405, "MethodNotAllowedException", "The web page is read-only");
    r.headers.emplace_back("Allow", "GET");
    return r;
  }
  Reply r;
  const std::string name = path.substr(std::string("/ui/").size());
  if (name == "state.json") {
    r.body = store.pageState();
  } else {
    const PageFile* file = nullptr;
    for (const PageFile& f : kFiles)
      if (name == f.name) file = &f;
    if (!file) return errorReply(404, "ResourceNotFoundException", "No such page: " + path);
    r.body = assetText(file->asset);
    r.contentType = std::string(file->contentType);
  }
  r.headers = {{"Cache-Control", "no-store"},
               {"Content-Security-Policy",
                "default-src 'none'; script-src 'self'; style-src 'self'; "
                "connect-src 'self'; img-src 'self'; frame-ancestors 'none'"},
               {"X-Content-Type-Options", "nosniff"},
               {"Referrer-Policy", "no-referrer"}};
  return r;
}

}  // namespace korvane::sim
