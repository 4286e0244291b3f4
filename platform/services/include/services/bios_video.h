// The BIOS video service (interrupt 10h), as far as the programs use it.
//
//   SetVideoMode(mode)           function 00h: 03h colour text, 13h 320 x 200
//                                with 256 colours. Setting a mode clears
//                                display memory and loads the mode's default
//                                palette (entry 0 black).
//   SetColorRegister(i, r, g, b) function 10h, subfunction 10h: DAC entry i
//                                to 6-bit red, green, blue (higher bits are
//                                ignored, as the DAC has six).
//   VideoMemory()                display memory at segment A000h: 65,536
//                                bytes; in mode 13h the first 64,000 are
//                                the 320 x 200 picture, row-major.
//
// The service reads back no status. When the machine has no display to show
// a graphics mode on, the program cannot go on drawing blind and pretend it
// succeeded: SetVideoMode says why on standard error and ends the program
// with exit code 1.
#pragma once

#include <cstdint>

namespace bios {

inline constexpr uint8_t kTextMode = 0x03;
inline constexpr uint8_t kGraphicsMode320x200x256 = 0x13;

void SetVideoMode(uint8_t mode);
void SetColorRegister(uint16_t index, uint8_t red, uint8_t green, uint8_t blue);
uint8_t* VideoMemory();

}  // namespace bios
