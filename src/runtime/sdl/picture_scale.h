// Scaling the finished picture to the window by hand, nearest pixel: on a software renderer
// the window's own scaling of a texture costs many times more than making the picture did.
#pragma once

#include <cstdint>
#include <vector>

namespace rt {

// Copies a picture of sw x sh pixels of bpp bytes each (rows src_pitch bytes apart) onto a
// dw x dh area (rows dst_pitch bytes apart), each target pixel taking the source pixel under
// its top left corner: at a whole scale every source pixel becomes a square of scale x scale.
// Each source row is spread once; a target row that repeats the row above is copied from it.
class PictureScaler {
  public:
    void scale(const std::uint8_t* src, int sw, int sh, int src_pitch, int bpp, std::uint8_t* dst,
               int dw, int dh, int dst_pitch);

  private:
    std::vector<int> columns_;  // by target column: the source column
    int sw_ = 0, dw_ = 0;
};

}  // namespace rt
