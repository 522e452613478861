#pragma once
// The web pages of the application object over the web navigation host: the factory WMain
// calls at its construction step 8 with its hooks.

#include "app/w_main.h"
#include "app/web/web_navigation_host.h"

namespace app {

// Everything in `deps` must outlive the pages made.
WebPagesFactory navigationHostPages(WebNavigationDeps deps);

}  // namespace app
