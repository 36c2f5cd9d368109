#pragma once
// The files of the web page (page/: index.html, style.css, page.js), built into the program (the
// table is generated at build time).
#include <cstddef>
#include <span>

namespace korvane::sim {

struct EmbeddedAsset {
  const char* name;  // the file's name in page/, e.g. "page.js"
  const unsigned char* data;
  std::size_t size;
};

// Every file of the page, in no particular order.
std::span<const EmbeddedAsset> embeddedAssets();

}  // namespace korvane::sim
