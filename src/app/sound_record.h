// The sound of a headless run, kept for whole-program checks (--audio FILE): the mixer's
// output step by step, exactly what a sound device would have pulled, saved as a WAV file of
// 32-bit float stereo samples when the run ends.
#pragma once

#include <string>
#include <vector>

namespace app {

class SoundRecord {
  public:
    // Mixes the sound of ms milliseconds (the voices move on by as much).
    void add_ms(double ms);
    // False when the file cannot be written.
    bool save(const std::string& path) const;

  private:
    std::vector<float> samples_;  // interleaved left, right
    double frames_owed_ = 0;
};

}  // namespace app
