#pragma once
// The idle snapshot's view of a camera preview: the preview box as shown (its origin is its
// centre) and the newest camera frame drawn into a picture the way the box shows it, the
// frame stretched to fill the box.

#include <memory>

#include "app/performer/snapshot_source.h"
#include "runtime/display/video_surface.h"

namespace app::performer {

class PreviewSnapshot final : public SnapshotSource {
 public:
  // `displayedWidth` x `displayedHeight` is the preview box's size on screen.
  PreviewSnapshot(std::shared_ptr<const rt::display::FrameSource> preview, double displayedWidth,
                  double displayedHeight);

  rt::display::Rect previewBounds() const override;
  // A null picture while the camera has delivered no frame yet (the encoder refuses it, so
  // nothing is uploaded), or when the asked size is not positive.
  rt::display::Image drawPreview(int width, int height, double scale) override;

 private:
  std::shared_ptr<const rt::display::FrameSource> preview_;
  double displayedWidth_;
  double displayedHeight_;
};

}  // namespace app::performer
