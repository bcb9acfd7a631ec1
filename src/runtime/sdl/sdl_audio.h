// The sound device: SDL pulls stereo float frames from the mixer on its own thread.
#pragma once

#include <SDL.h>

namespace rt {

class SdlAudio {
public:
    SdlAudio() = default;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    ~SdlAudio() { close(); }

    // False when no device can be opened; the mixer then keeps time from the frame loop.
    bool open();
    void close();

private:
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace rt
