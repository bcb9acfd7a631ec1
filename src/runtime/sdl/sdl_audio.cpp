#include "runtime/sdl/sdl_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runtime/audio.h"
#include "runtime/debug.h"

namespace rt {

namespace {

void pull(void*, Uint8* stream, int bytes) {
    audio_render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

// The sound library and the drivers under it print lines of their own on standard error when
// they find no device (a dozen for a machine without a sound card). While the device is looked
// for, their standard error goes nowhere; the player is told once, in our words.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

bool SdlAudio::open() {
    if (device_) return true;
    std::string failure;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = SDL_GetError();
        } else {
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
                failure = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    if (!device_) {
        show_debug_message("no sound device: the game runs without sound (" + failure + ")");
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
