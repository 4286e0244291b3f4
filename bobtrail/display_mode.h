// The 256-colour display and its palette, each change made through the BIOS
// video service.
//
//   SetGraphicsMode()   mode 13h: 320 x 200, one byte a pixel, display memory
//                       cleared to 0 and the default palette (entry 0 black)
//   SetTextMode()       mode 03h: back to the 80 x 25 colour text screen
//   LoadPaletteRamp()   entries 1 to 255: black -> blue -> white -> blue ->
//                       black; entry 0 keeps the black of the mode switch
#pragma once

namespace bobtrail {

void SetGraphicsMode();
void SetTextMode();
void LoadPaletteRamp();

}  // namespace bobtrail
