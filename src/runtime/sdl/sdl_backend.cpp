#include "runtime/sdl/sdl_backend.h"

#include <SDL.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/sdl/sdl_audio.h"
#include "runtime/sdl/picture_scale.h"
#include "runtime/sdl/sdl_input.h"
#include "runtime/sdl/sdl_x11.h"
#include "runtime/system.h"
#include "runtime/window.h"

namespace rt {

namespace {

constexpr int kStartWidth = 720, kStartHeight = 480;  // the 240 x 160 picture at 3

class SdlBackend final : public Backend, public WindowSystem, public ClipboardBackend {
public:
    SdlBackend() = default;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;
    ~SdlBackend() override;

    bool open(std::string& error);

    // Backend
    void pump() override;
    bool close_requested() override { return close_; }
    void present(const std::uint32_t* pixels, int width, int height) override;
    long long pictures_shown() const override { return shown_; }

    // WindowSystem: sizes and positions are the ones asked for, known at once; the window
    // manager's answers (a user's drag or resize) update them as their events come.
    void set_size(int width, int height) override;
    void set_position(int x, int y) override;
    void set_fullscreen(bool full) override;
    bool fullscreen() override { return fullscreen_; }
    int width() override { return fullscreen_ ? display_width() : w_; }
    int height() override { return fullscreen_ ? display_height() : h_; }
    int x() override { return fullscreen_ ? 0 : x_; }
    int y() override { return fullscreen_ ? 0 : y_; }
    void set_caption(const std::string& caption) override { SDL_SetWindowTitle(window_, caption.c_str()); }
    int display_width() override { return display_mode().w; }
    int display_height() override { return display_mode().h; }

    // ClipboardBackend
    void set(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
    std::string get() override;

private:
    SDL_DisplayMode display_mode();
    void cover_display(bool cover);
    // Shows the kept picture: only its rectangle when nothing else of the window needs drawing.
    void show();
    // Draws the whole window again (it was resized, uncovered or went full screen).
    void redraw() {
        border_drawn_ = false;
        show();
    }
    void on_window_event(const SDL_WindowEvent& e);
    void on_event(const SDL_Event& e);
    bool changes_again(const SDL_Event& e) const;
    void on_pad_added(int device_index);
    void on_pad_removed(SDL_JoystickID id);
    int pad_slot(SDL_JoystickID id) const;

    SDL_Window* window_ = nullptr;
    // An event that would change again a key or button that changed in this step waits for
    // the next step, and every event behind it with it (still in SDL's queue).
    std::optional<SDL_Event> held_;
    std::vector<std::uint32_t> last_;  // the picture shown, for redrawing after exposure
    int last_w_ = 0, last_h_ = 0;
    long long shown_ = 0;  // pictures that were new when presented
    // The picture in the window surface's pixel format, and the scaler that spreads it there.
    std::vector<std::uint32_t> converted_;
    PictureScaler scaler_;
    // The surface whose border around the picture is drawn (black): another surface, or one
    // of another size, has the whole window drawn.
    SDL_Surface* border_surface_ = nullptr;
    int border_w_ = 0, border_h_ = 0;
    bool border_drawn_ = false;
    bool surface_failed_ = false;  // said once
    bool close_ = false;
    bool fullscreen_ = false;
    // Full screen without a window manager to grant it: a borderless window over the display.
    bool covering_ = false;
    int w_ = kStartWidth, h_ = kStartHeight, x_ = 0, y_ = 0;
    std::array<SDL_GameController*, gamepad_slots> pads_{};
    std::array<SDL_JoystickID, gamepad_slots> pad_ids_{};
    SdlAudio audio_;
    bool sdl_up_ = false;
};

SdlBackend::~SdlBackend() {
    if (!sdl_up_) return;
    clipboard_set_backend(nullptr);
    window_set_system(nullptr);
    devices_set_application_position(AppRect{});
    audio_.close();
    for (int slot = 0; slot < gamepad_slots; ++slot) {
        if (pads_[slot]) {
            SDL_GameControllerClose(pads_[slot]);
            devices_pad_connected(slot, false);
        }
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool SdlBackend::open(std::string& error) {
    // The picture is scaled here and put in the window's own surface, which SDL would
    // otherwise back with a texture of an OpenGL renderer: on a machine without a GPU that is
    // drawn in software too, at many times the cost. An environment variable still decides.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Face buttons by position (bottom, right, left, top), whatever their labels say.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: cannot open a window (") + SDL_GetError() + "); run with --headless";
        SDL_Quit();
        return false;
    }
    sdl_up_ = true;
    // Without a display SDL falls back to drivers that draw nowhere, and the game would run
    // unseen for ever. They serve only a player who asks for one by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        error = std::string("no display: cannot open a window (SDL found only its \"") + driver +
                "\" driver); run with --headless";
        return false;
    }
    window_ = SDL_CreateWindow("Firepit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kStartWidth, kStartHeight,
                               SDL_WINDOW_RESIZABLE);
    if (!window_ || !SDL_GetWindowSurface(window_)) {
        error = std::string("no display: cannot open a window (") + SDL_GetError() + "); run with --headless";
        return false;
    }
    SDL_GetWindowPosition(window_, &x_, &y_);
    SDL_GetWindowSize(window_, &w_, &h_);
    SDL_StartTextInput();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        show_debug_message(std::string("no gamepads: ") + SDL_GetError());
    }
    audio_.open();
    window_set_system(this);
    clipboard_set_backend(this);
    redraw();
    return true;
}

SDL_DisplayMode SdlBackend::display_mode() {
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
        mode.w = w_;
        mode.h = h_;
    }
    return mode;
}

// A step that drew nothing new (the menus draw the same picture step after step; a match stands
// still between its frames) shows nothing: the window already holds that picture.
void SdlBackend::present(const std::uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0 || !pixels) return;
    const size_t n = static_cast<size_t>(width) * height;
    if (width == last_w_ && height == last_h_ && std::memcmp(last_.data(), pixels, n * 4) == 0) return;
    last_.assign(pixels, pixels + n);
    last_w_ = width;
    last_h_ = height;
    ++shown_;
    show();
}

void SdlBackend::show() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        if (!surface_failed_) show_debug_message(std::string("cannot show the picture: ") + SDL_GetError());
        surface_failed_ = true;
        return;
    }
    surface_failed_ = false;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const int ow = surface->w, oh = surface->h;
    const int pw = last_w_ > 0 ? last_w_ : 240, ph = last_h_ > 0 ? last_h_ : 160;
    const AppRect r = picture_rect(ow, oh, pw, ph);
    const SDL_Rect dst{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                       static_cast<int>(r.bottom - r.top)};
    const bool whole = !border_drawn_ || surface != border_surface_ || ow != border_w_ || oh != border_h_;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const int bpp = surface->format->BytesPerPixel;
    if (last_w_ > 0 && dst.w > 0 && dst.h > 0) {
        // The picture in the surface's format first, at its own size: the scaling then copies
        // whole pixels.
        const int pitch = (last_w_ * bpp + 3) / 4 * 4;
        converted_.resize(static_cast<size_t>(pitch / 4) * last_h_);
        if (SDL_ConvertPixels(last_w_, last_h_, SDL_PIXELFORMAT_RGBA32, last_.data(), last_w_ * 4,
                              surface->format->format, converted_.data(), pitch) == 0) {
            auto* out = static_cast<std::uint8_t*>(surface->pixels) +
                        static_cast<std::ptrdiff_t>(dst.y) * surface->pitch + static_cast<std::ptrdiff_t>(dst.x) * bpp;
            scaler_.scale(reinterpret_cast<const std::uint8_t*>(converted_.data()), last_w_, last_h_, pitch, bpp, out,
                          dst.w, dst.h, surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // Only what changed goes to the display.
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (dst.w > 0 && dst.h > 0) {
        SDL_UpdateWindowSurfaceRects(window_, &dst, 1);
    }
    border_surface_ = surface;
    border_w_ = ow;
    border_h_ = oh;
    border_drawn_ = true;
    // The rectangle in window units, which the pointer's position is given in.
    const double fx = ow > 0 ? static_cast<double>(ww) / ow : 1.0, fy = oh > 0 ? static_cast<double>(wh) / oh : 1.0;
    devices_set_application_position({r.left * fx, r.top * fy, r.right * fx, r.bottom * fy});
}

void SdlBackend::set_size(int width, int height) {
    w_ = width;
    h_ = height;
    if (covering_) return;  // kept for leaving full screen
    SDL_SetWindowSize(window_, width, height);
    if (!fullscreen_) redraw();
}

void SdlBackend::set_position(int x, int y) {
    x_ = x;
    y_ = y;
    if (covering_) return;
    SDL_SetWindowPosition(window_, x, y);
}

// A bare X server honours sizes and positions at once, so the window itself can cover the
// display; SDL's own full screen would be a request nobody answers, after which SDL draws for
// the display's size into a window that kept its old one.
void SdlBackend::cover_display(bool cover) {
    covering_ = cover;
    if (cover) {
        SDL_Rect b{0, 0, 0, 0};
        const int index = SDL_GetWindowDisplayIndex(window_);
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &b) != 0 || b.w <= 0 || b.h <= 0) {
            b = SDL_Rect{0, 0, display_width(), display_height()};
        }
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, b.x, b.y);
        SDL_SetWindowSize(window_, b.w, b.h);
    } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, w_, h_);
        SDL_SetWindowPosition(window_, x_, y_);
    }
}

void SdlBackend::set_fullscreen(bool full) {
    if (covering_ || (full && !sdl_window_manager_grants_fullscreen(window_))) {
        if (full != covering_) cover_display(full);
    } else if (SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        show_debug_message(std::string("cannot change full screen: ") + SDL_GetError());
        return;
    }
    fullscreen_ = full;
    redraw();
}

std::string SdlBackend::get() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

int SdlBackend::pad_slot(SDL_JoystickID id) const {
    for (int slot = 0; slot < gamepad_slots; ++slot) {
        if (pads_[slot] && pad_ids_[slot] == id) return slot;
    }
    return -1;
}

void SdlBackend::on_pad_added(int device_index) {
    int slot = 0;
    while (slot < gamepad_slots && pads_[slot]) ++slot;
    if (slot == gamepad_slots) return;  // four pads already
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pad_slot(id) >= 0) {  // the same pad announced twice
        SDL_GameControllerClose(pad);
        return;
    }
    pads_[slot] = pad;
    pad_ids_[slot] = id;
    devices_pad_connected(slot, true);
}

void SdlBackend::on_pad_removed(SDL_JoystickID id) {
    const int slot = pad_slot(id);
    if (slot < 0) return;
    SDL_GameControllerClose(pads_[slot]);
    pads_[slot] = nullptr;
    devices_pad_connected(slot, false);
}

void SdlBackend::on_window_event(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_MOVED:
            if (!fullscreen_) {
                x_ = e.data1;
                y_ = e.data2;
            }
            break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!fullscreen_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
                w_ = e.data1;
                h_ = e.data2;
            }
            redraw();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
            redraw();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            close_ = true;
            break;
        default:
            break;
    }
}

// A program held up (a busy machine) reads many events in one pump. A key that went down and
// up in it and down again would latch as one press, so each key, button or pad button changes
// once a step: an event that would change it again waits, with every event behind it, for the
// next step. Every tap counts, in the order it came.
void SdlBackend::pump() {
    SDL_Event e;
    for (;;) {
        if (held_) {
            e = *held_;
            held_.reset();
        } else if (!SDL_PollEvent(&e)) {
            return;
        }
        if (changes_again(e)) {
            held_ = e;
            SDL_PumpEvents();  // the window still answers its system meanwhile
            return;
        }
        on_event(e);
    }
}

bool SdlBackend::changes_again(const SDL_Event& e) const {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return !e.key.repeat &&
                   devices_key_changed(sdl_key_code(e.key.keysym.sym, e.key.keysym.scancode));
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return devices_mouse_changed(sdl_mouse_button(e.button.button));
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int slot = pad_slot(e.cbutton.which);
            return slot >= 0 && devices_pad_changed(slot, sdl_pad_button(e.cbutton.button));
        }
        default:
            return false;
    }
}

void SdlBackend::on_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            close_ = true;
            break;
        case SDL_WINDOWEVENT:
            on_window_event(e.window);
            break;
        case SDL_KEYDOWN:
            // Backspace edits the typed text on every repeat; keys themselves press once.
            if (e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) devices_backspace();
            // Whether Alt was down is the event's to say: Alt may come and go within one
            // pump, before and after the key.
            if (!e.key.repeat) {
                devices_key(sdl_key_code(e.key.keysym.sym, e.key.keysym.scancode), true,
                            (e.key.keysym.mod & KMOD_ALT) != 0);
            }
            break;
        case SDL_KEYUP:
            devices_key(sdl_key_code(e.key.keysym.sym, e.key.keysym.scancode), false);
            break;
        case SDL_TEXTINPUT:
            devices_text(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            devices_mouse_move(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            devices_mouse_button(sdl_mouse_button(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            devices_mouse_wheel(y > 0 ? y : 0, y < 0 ? -y : 0);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            on_pad_added(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            on_pad_removed(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int slot = pad_slot(e.cbutton.which);
            const int button = sdl_pad_button(e.cbutton.button);
            if (slot >= 0 && button) devices_pad_button(slot, button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int slot = pad_slot(e.caxis.which);
            if (slot < 0) break;
            const double v = sdl_axis_value(e.caxis.value);
            if (const int stick = sdl_pad_stick(e.caxis.axis)) devices_pad_axis(slot, stick, v);
            if (const int trigger = sdl_pad_trigger(e.caxis.axis)) devices_pad_button(slot, trigger, v > 0.5);
            break;
        }
        default:
            break;
    }
}

}  // namespace

std::unique_ptr<rt::Backend> make_sdl_backend(std::string& error) {
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->open(error)) return nullptr;
    return backend;
}

}  // namespace rt
