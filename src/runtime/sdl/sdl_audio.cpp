#include "runtime/sdl/sdl_audio.h"

#include "runtime/audio.h"
#include "runtime/debug.h"

namespace rt {

namespace {

void pull(void*, Uint8* stream, int bytes) {
    audio_render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace

bool SdlAudio::open() {
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        show_debug_message(std::string("no sound: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = audio_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = pull;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        show_debug_message(std::string("no sound: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    audio_device_attach(true);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    audio_device_attach(false);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace rt
