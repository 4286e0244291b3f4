#include "sdl_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

struct Loaded {
  SdlLibrary library;
  std::string why;  // empty once loaded
};

Loaded Load() {
  Loaded loaded;
  // The name the library's package installs it under, the one a program
  // linked with it would ask for.
  void* handle = ::dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    loaded.why = error ? error : "libSDL2-2.0.so.0 cannot be loaded";
    return loaded;
  }
#define VGADEMOS_SDL_LOOK_UP(name)                                                                 \
  loaded.library.name = reinterpret_cast<decltype(loaded.library.name)>(::dlsym(handle, "SDL_" #name)); \
  if (!loaded.library.name && loaded.why.empty()) loaded.why = "libSDL2-2.0.so.0 has no SDL_" #name;
  VGADEMOS_SDL_FUNCTIONS(VGADEMOS_SDL_LOOK_UP)
#undef VGADEMOS_SDL_LOOK_UP
  return loaded;  // the handle stays open for the rest of the process
}

const Loaded& TheLibrary() {
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string& why) {
  const Loaded& loaded = TheLibrary();
  if (!loaded.why.empty()) {
    why = loaded.why;
    return nullptr;
  }
  return &loaded.library;
}

const SdlLibrary& Sdl() { return TheLibrary().library; }

}  // namespace platform
