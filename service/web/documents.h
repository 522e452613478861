#pragma once
// The small documents the app loads: the update document, the URL set, the store's
// product list and the stamp catalogue. `base` is the site's address, "https://host:port".

#include <string>

#include "service/settings.h"

namespace svc::web {

std::string updateDocument(const Settings& settings, const std::string& base);
std::string urlSetDocument(const std::string& base);
std::string productListDocument();
std::string stampCatalogue(const std::string& base);

}  // namespace svc::web
