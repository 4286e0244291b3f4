// A machine in the 640 x 350 two-page mode, for benchmarks that call the
// graphics library directly: virtual clock, a recorder that keeps nothing,
// the driver registered and InitGraph done, drawing on page 1.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "services/graph.h"

namespace bench {

struct GraphicsMachine {
  GraphicsMachine() {
    graph::RegisterBGIdriver(graph::VgaDriver());
    int16_t driver = graph::VGA, mode = graph::VGAMed;
    graph::InitGraph(driver, mode, "");
    if (graph::GraphResult() != graph::kOk) std::abort();
    graph::SetActivePage(1);
  }

  platform::VirtualClock clock;
  platform::Machine machine{platform::RecordingMachineConfig("wavemesh", clock)};
  platform::MachineScope scope{machine};
};

}  // namespace bench
