// The page's module: both demos, run by the page through the web host.
#include <array>

#include "bobtrail/program_flow.h"
#include "web_host/web_host.h"
#include "wavemesh/frame_loop.h"

namespace {

constexpr std::array<platform::WebProgram, 2> kPrograms = {{
    {"wavemesh", wavemesh::WavemeshProgram},
    {"bobtrail", bobtrail::BobtrailProgram},
}};

}  // namespace

int main() { return platform::ServeWebPrograms(kPrograms); }
