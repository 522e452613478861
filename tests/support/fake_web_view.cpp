/*
 * Page loads wait for the event loop, while navigations started by the page or through the history
 * run at once. Both kinds ask the changing handler, then update the history position, then raise
 * location changed. Views and their factory point at each other, and whichever is destroyed first
 * clears the other's pointer.
 */
#include "tests/support/fake_web_view.h"

#include <algorithm>

namespace testing_support {

FakeWebView::FakeWebView(rt::EventLoop& loop, rt::display::Rect viewport, rt::web::WebViewOptions options,
                         FakeWebViewFactory* factory)
    : options(options), loop_(loop), viewport_(viewport), factory_(factory) {}

FakeWebView::~FakeWebView() {
  *alive_ = false;
  if (factory_) factory_->forget(this);
}

void FakeWebView::load(std::string_view address) {
  if (disposed) return;
  const std::string text(address);
  loads.push_back(text);
  switch (rt::web::classifyAddress(text)) {
    case rt::web::AddressKind::Refused:
      refused.push_back(text);
      return;
    case rt::web::AddressKind::Script:
      scripts.push_back(rt::web::scriptOf(text));
      return;
    case rt::web::AddressKind::Page:
      // The task shares ownership of the alive flag and tests it first, because `disposed` cannot
      // be read once the view is destroyed.
      loop_.post([this, alive = alive_, text] {
        if (*alive && !disposed) navigate(text);
      });
      return;
  }
}

void FakeWebView::executeScript(std::string_view script, std::function<void(std::string)> done) {
  if (disposed) return;
  scripts.emplace_back(script);
  if (done) loop_.post([done = std::move(done)] { done(""); });
}

void FakeWebView::historyBack() {
  if (!disposed) moveInHistory(-1);
}

void FakeWebView::historyForward() {
  if (!disposed) moveInHistory(+1);
}

void FakeWebView::dispose() {
  disposed = true;
  // Releases whatever the handlers captured. Since raise() takes a missing handler as consent, the
  // `disposed` checks are what stop later navigation.
  changing_ = changed_ = complete_ = error_ = nullptr;
}

bool FakeWebView::pageNavigates(const std::string& address) {
  if (disposed) return false;
  if (rt::web::classifyAddress(address) != rt::web::AddressKind::Page) {
    refused.push_back(address);
    return false;
  }
  return navigate(address);
}

// True also when no handler is set; otherwise the handler's own answer.
bool FakeWebView::complete() { return !disposed && raise(complete_, url()); }

bool FakeWebView::fail(const std::string& text) { return !disposed && raise(error_, text); }

void FakeWebView::setHistory(std::vector<std::string> entries) {
  history_ = std::move(entries);
  // An empty list gives -1, the state of a new view with an empty url().
  index_ = static_cast<int>(history_.size()) - 1;
}

bool FakeWebView::navigate(const std::string& address) {
  if (!raise(changing_, address)) {
    cancelled.push_back(address);
    return false;
  }
  // The changing handler may have disposed the view, even while answering true.
  if (disposed) return false;
  // With three entries and index 0, this keeps one, and the new address becomes the second at
  // index 1.
  history_.resize(static_cast<std::size_t>(index_ + 1));
  history_.push_back(address);
  ++index_;
  raise(changed_, address);
  return true;
}

bool FakeWebView::moveInHistory(int step) {
  const int target = index_ + step;
  if (target < 0 || target >= static_cast<int>(history_.size())) return false;
  // A copy, so the address stays valid if a handler replaces the history.
  const std::string address = history_[static_cast<std::size_t>(target)];
  if (!raise(changing_, address)) {
    cancelled.push_back(address);
    return false;
  }
  if (disposed) return false;
  // Only the position moves; the entries remain, so going forward again is possible.
  index_ = target;
  raise(changed_, address);
  return true;
}

FakeWebViewFactory::~FakeWebViewFactory() {
  // Views may outlive the factory, and their destructors must then not call forget() on it.
  for (auto* v : views_)
    if (v) v->factory_ = nullptr;
}

std::unique_ptr<rt::web::WebView> FakeWebViewFactory::create(rt::display::Rect stagePixels,
                                                             const rt::web::WebViewOptions& options) {
  if (!isSupported) return nullptr;
  auto view = std::make_unique<FakeWebView>(loop_, stagePixels, options, this);
  views_.push_back(view.get());
  return view;
}

std::size_t FakeWebViewFactory::liveCount() const {
  return static_cast<std::size_t>(std::count_if(views_.begin(), views_.end(), [](auto* v) { return v != nullptr; }));
}

// The slot is nulled, not erased, so the indexes of later views do not shift.
void FakeWebViewFactory::forget(FakeWebView* view) { std::replace(views_.begin(), views_.end(), view, static_cast<FakeWebView*>(nullptr)); }

}  // namespace testing_support
