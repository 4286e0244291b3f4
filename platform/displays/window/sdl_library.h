// SDL2, loaded the first time a window is wanted rather than when the
// program starts.
//
// The library and the many it brings (sound servers, codecs, D-Bus, ...)
// take several milliseconds to map and relocate. Linked in, that time would
// come before the program's first instruction; loaded here, a program that
// opens with a pause spends it within the pause, as it does the rest of a
// window's set-up. Every SDL function the window uses is called through
// this table, under its own name less the SDL_ prefix.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace platform {

#define VGADEMOS_SDL_FUNCTIONS(X)                                                                                     \
  X(CreateRGBSurfaceWithFormat)                                                                                       \
  X(CreateWindow) X(DestroyWindow) X(FillRect) X(FreeSurface) X(GetCurrentVideoDriver) X(GetDesktopDisplayMode)      \
  X(GetError) X(GetModState) X(GetTicks64) X(GetWindowFlags) X(GetWindowSurface) X(GetWindowWMInfo) X(InitSubSystem) X(LockSurface) \
  X(MapRGB) X(PollEvent) X(QuitSubSystem) X(SetHint) X(SetHintWithPriority) X(SetSurfaceBlendMode)                   \
  X(SetWindowFullscreen) X(SetWindowTitle) X(ShowCursor) X(ShowWindow) X(StartTextInput) X(UnlockSurface) X(UpdateWindowSurface)      \
  X(UpdateWindowSurfaceRects) X(UpperBlit) X(WaitEventTimeout)

struct SdlLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` is the member's name
#define VGADEMOS_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  VGADEMOS_SDL_FUNCTIONS(VGADEMOS_SDL_MEMBER)
#undef VGADEMOS_SDL_MEMBER
};

// The library, loaded on the first call; null, with the reason in `why`,
// when it cannot be loaded or lacks a function.
const SdlLibrary* LoadSdl(std::string& why);

// The library once LoadSdl has succeeded.
const SdlLibrary& Sdl();

}  // namespace platform
