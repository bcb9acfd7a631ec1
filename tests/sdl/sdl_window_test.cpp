#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "runtime/audio.h"
#include "runtime/devices.h"
#include "runtime/png.h"
#include "runtime/sdl/picture_scale.h"
#include "runtime/sdl/sdl_backend.h"
#include "runtime/system.h"
#include "runtime/window.h"
#include "sdl/screen_grab.h"
#include "sdl/xvfb.h"

// SDL opens a D-Bus connection for the screensaver and input methods and, by design, never
// shuts libdbus down; its buffers are the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rt {
namespace {

using firepit_test::grab_screen;
using firepit_test::Xvfb;

constexpr int kW = 240, kH = 160;
constexpr int kScreenW = 1280, kScreenH = 1024;

// A picture in which every pixel differs from its neighbours, so any shift or smear shows.
std::vector<std::uint32_t> test_picture() {
    std::vector<std::uint32_t> px(kW * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t r = static_cast<std::uint32_t>(x), g = static_cast<std::uint32_t>(y);
            const std::uint32_t b = static_cast<std::uint32_t>((x * 7 + y * 13) & 255);
            px[y * kW + x] = r | g << 8 | b << 16 | 0xFF000000u;
        }
    }
    return px;
}

class SdlWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL's own software renderer, drawn straight to X: the GL driver Xvfb offers leaks a
        // little of every texture in its own code, which the leak checker would blame on us.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        server_ = Xvfb::started(kScreenW, kScreenH);
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb is not available";
        devices_reset();
        audio_reset();
        std::string error;
        backend_ = make_sdl_backend(error);
        ASSERT_TRUE(backend_) << error;
    }
    void TearDown() override {
        backend_.reset();
        audio_reset();
    }

    // The window's pixels as the X server shows them, once they are the expected ones or after
    // a second of trying (the server may lag the last present a little).
    std::vector<std::uint32_t> shown(int w, int h, const std::vector<std::uint32_t>& want) {
        std::vector<std::uint32_t> got;
        for (int attempt = 0; attempt < 50; ++attempt) {
            backend_->pump();
            got = grab_screen(window_get_x(), window_get_y(), w, h);
            if (got == want) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (const char* dir = std::getenv("FIREPIT_SHOT_DIR"); dir && !got.empty()) {
            std::ofstream(std::string(dir) + "/sdl_window.png", std::ios::binary) << png_encode(got.data(), w, h, true);
        }
        return got;
    }

    static inline std::unique_ptr<Xvfb> server_;
    std::unique_ptr<Backend> backend_;
};

// The picture scaled by 3 with nearest sampling, placed at (left, top) in a black window.
std::vector<std::uint32_t> expected(const std::vector<std::uint32_t>& pic, int w, int h, int left, int top) {
    std::vector<std::uint32_t> out(static_cast<size_t>(w) * h, 0xFF000000u);
    for (int y = 0; y < kH * 3; ++y) {
        for (int x = 0; x < kW * 3; ++x) out[(top + y) * w + left + x] = pic[(y / 3) * kW + x / 3];
    }
    return out;
}

TEST_F(SdlWindow, ShowsThePictureScaledByThree) {
    window_set_size(720, 480);
    const std::vector<std::uint32_t> pic = test_picture();
    backend_->present(pic.data(), kW, kH);
    const std::vector<std::uint32_t> want = expected(pic, 720, 480, 0, 0);
    const std::vector<std::uint32_t> got = shown(720, 480, want);
    ASSERT_EQ(got.size(), want.size()) << "the screen could not be read";
    EXPECT_TRUE(got == want) << "first pixel " << std::hex << got[0] << " want " << want[0];
    const AppRect app = application_get_position();
    EXPECT_EQ(app.left, 0);
    EXPECT_EQ(app.right, 720);
    EXPECT_EQ(app.bottom, 480);

    // A window with room to spare keeps the scale and centres the picture on black.
    window_set_size(800, 500);
    backend_->present(pic.data(), kW, kH);
    const std::vector<std::uint32_t> boxed = expected(pic, 800, 500, 40, 10);
    EXPECT_TRUE(shown(800, 500, boxed) == boxed);
    const AppRect app2 = application_get_position();
    EXPECT_EQ(app2.left, 40);
    EXPECT_EQ(app2.top, 10);
    EXPECT_EQ(app2.right, 760);
    EXPECT_EQ(app2.bottom, 490);
}

// The menus draw the same picture step after step, and a match stands still between its frames:
// a present of the picture the window holds shows nothing, while a new one, even a pixel apart,
// is shown. A window drawn again (resized) shows the picture it holds.
TEST_F(SdlWindow, OnlyANewPictureIsShown) {
    window_set_size(720, 480);
    std::vector<std::uint32_t> pic = test_picture();
    for (int step = 0; step < 5; ++step) backend_->present(pic.data(), kW, kH);
    EXPECT_EQ(backend_->pictures_shown(), 1);
    pic[kW * 80 + 120] ^= 0x00FFFFFFu;
    for (int step = 0; step < 3; ++step) backend_->present(pic.data(), kW, kH);
    EXPECT_EQ(backend_->pictures_shown(), 2);
    const std::vector<std::uint32_t> want = expected(pic, 720, 480, 0, 0);
    EXPECT_TRUE(shown(720, 480, want) == want);

    window_set_size(800, 500);
    backend_->present(pic.data(), kW, kH);
    EXPECT_EQ(backend_->pictures_shown(), 2);
    const std::vector<std::uint32_t> boxed = expected(pic, 800, 500, 40, 10);
    EXPECT_TRUE(shown(800, 500, boxed) == boxed);
}

// The scaling by hand against the nearest source pixel worked out for each target pixel: whole
// scales, a window smaller than the picture, and pixels of 4 and 3 bytes.
TEST(PictureScale, EachTargetPixelTakesTheSourcePixelUnderIt) {
    constexpr int sw = 24, sh = 16;
    PictureScaler scaler;
    for (const int bpp : {4, 3}) {
        std::vector<std::uint8_t> src(static_cast<size_t>(sw) * sh * bpp);
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
        const struct {
            int dw, dh;
        } sizes[] = {{24, 16}, {72, 48}, {120, 80}, {20, 13}, {7, 5}, {24, 48}};
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(bpp) + " bytes, " + std::to_string(size.dw) + "x" +
                         std::to_string(size.dh));
            const int pitch = size.dw * bpp + 8;  // rows with room to spare, which stays as it was
            std::vector<std::uint8_t> dst(static_cast<size_t>(pitch) * size.dh, 0xAB);
            scaler.scale(src.data(), sw, sh, sw * bpp, bpp, dst.data(), size.dw, size.dh, pitch);
            for (int y = 0; y < size.dh; ++y) {
                for (int x = 0; x < size.dw; ++x) {
                    const int sx = x * sw / size.dw, sy = y * sh / size.dh;
                    for (int b = 0; b < bpp; ++b) {
                        ASSERT_EQ(dst[static_cast<size_t>(y * pitch + x * bpp + b)],
                                  src[static_cast<size_t>((sy * sw + sx) * bpp + b)])
                            << x << "," << y;
                    }
                }
                for (int b = size.dw * bpp; b < pitch; ++b) {
                    ASSERT_EQ(dst[static_cast<size_t>(y * pitch + b)], 0xAB);
                }
            }
        }
    }
}

TEST_F(SdlWindow, WindowCallsReachTheWindow) {
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(1)), "Firepit");
    EXPECT_EQ(display_get_width(), kScreenW);
    EXPECT_EQ(display_get_height(), kScreenH);
    window_set_size(480, 320);
    window_center();
    EXPECT_EQ(window_get_width(), 480);
    EXPECT_EQ(window_get_height(), 320);
    EXPECT_EQ(window_get_x(), (kScreenW - 480) / 2);
    EXPECT_EQ(window_get_y(), (kScreenH - 320) / 2);
    window_set_caption("Firepit - test");
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(1)), "Firepit - test");

    window_set_fullscreen(true);
    EXPECT_TRUE(window_get_fullscreen());
    EXPECT_EQ(window_get_width(), kScreenW);
    EXPECT_EQ(window_get_height(), kScreenH);
    window_set_fullscreen(false);
    EXPECT_FALSE(window_get_fullscreen());
    EXPECT_EQ(window_get_width(), 480);

    clipboard_set_text("copied text");
    EXPECT_EQ(clipboard_get_text(), "copied text");
}

SDL_Event key_event(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    return e;
}

TEST_F(SdlWindow, EventsReachTheDevices) {
    // The pointer, moved for real: the X server reports the motion in window pixels.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(1), 123, 45);
    for (int i = 0; i < 100 && window_mouse_get_x() != 123; ++i) {
        backend_->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(window_mouse_get_x(), 123);
    EXPECT_EQ(window_mouse_get_y(), 45);

    std::vector<SDL_Event> events = {
        key_event(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false),
        key_event(SDL_KEYDOWN, SDL_SCANCODE_F11, SDLK_F11, false),
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "h\xc3\xa9!", sizeof text.text.text);
    events.push_back(text);
    events.push_back(key_event(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, false));
    events.push_back(key_event(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true));
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    events.push_back(button);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    events.push_back(wheel);
    for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1);

    backend_->pump();
    devices_latch();
    EXPECT_TRUE(keyboard_check(vk_rshift));
    EXPECT_TRUE(keyboard_check(vk_shift));
    EXPECT_FALSE(keyboard_check(vk_lshift));
    EXPECT_TRUE(keyboard_check_pressed(vk_f11));
    EXPECT_EQ(keyboard_string(), "h") << "two backspaces: the second an auto-repeat";
    EXPECT_TRUE(mouse_check_button(mb_right));
    EXPECT_TRUE(mouse_wheel_up());
    EXPECT_FALSE(mouse_wheel_down());

    // A held key's auto-repeat presses nothing; letting go releases.
    SDL_Event again = key_event(SDL_KEYDOWN, SDL_SCANCODE_F11, SDLK_F11, true);
    SDL_Event up = key_event(SDL_KEYUP, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false);
    SDL_PushEvent(&again);
    SDL_PushEvent(&up);
    backend_->pump();
    devices_latch();
    EXPECT_TRUE(keyboard_check(vk_f11));
    EXPECT_FALSE(keyboard_check_pressed(vk_f11));
    EXPECT_TRUE(keyboard_check_released(vk_shift));

    EXPECT_FALSE(backend_->close_requested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    backend_->pump();
    EXPECT_TRUE(backend_->close_requested());
}

// A program held up reads two taps of Down and a click between them, then Return, in one
// pump: each change of a key or button takes a step of its own, held the step it goes down
// and up the next, so every tap presses, and what came behind waits in order.
TEST_F(SdlWindow, EveryTapOfAHeldUpProgramPressesInItsOwnStep) {
    auto tap = [](SDL_Scancode sc, SDL_Keycode sym) {
        SDL_Event down = key_event(SDL_KEYDOWN, sc, sym, false);
        SDL_Event up = key_event(SDL_KEYUP, sc, sym, false);
        SDL_PushEvent(&down);
        SDL_PushEvent(&up);
    };
    auto click = [] {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
    };
    tap(SDL_SCANCODE_DOWN, SDLK_DOWN);
    click();
    tap(SDL_SCANCODE_DOWN, SDLK_DOWN);
    click();
    tap(SDL_SCANCODE_RETURN, SDLK_RETURN);

    const struct {
        bool down, click, enter;
    } steps[] = {{true, false, false}, {false, true, false}, {true, false, false},
                 {false, true, false}, {false, false, true}, {false, false, false}};
    for (const auto& want : steps) {
        SCOPED_TRACE(&want - steps);
        backend_->pump();
        backend_->pump();  // pumps within a step (a wait) take no more of it
        devices_latch();
        EXPECT_EQ(keyboard_check(vk_down), want.down);
        EXPECT_EQ(keyboard_check_pressed(vk_down), want.down);
        EXPECT_EQ(mouse_check_button(mb_left), want.click);
        EXPECT_EQ(mouse_check_button_pressed(mb_left), want.click);
        EXPECT_EQ(keyboard_check(vk_enter), want.enter);
        EXPECT_EQ(keyboard_check_pressed(vk_enter), want.enter);
    }
}

TEST_F(SdlWindow, AGamepadTakesTheFirstSlot) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_TRUE(joy) << SDL_GetError();
    backend_->pump();
    devices_latch();
    ASSERT_TRUE(gamepad_is_connected(0)) << "the pad was not taken as a game controller";
    EXPECT_FALSE(gamepad_is_connected(1));

    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    SDL_JoystickUpdate();
    backend_->pump();
    devices_latch();
    EXPECT_TRUE(gamepad_button_check(0, gp_face1));
    EXPECT_TRUE(gamepad_button_check(0, gp_shoulderrb)) << "a trigger past half way reads as a button";
    EXPECT_FALSE(gamepad_button_check(0, gp_shoulderlb));
    EXPECT_EQ(gamepad_axis_value(0, gp_axislv), 1.0);

    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    backend_->pump();
    devices_latch();
    EXPECT_FALSE(gamepad_is_connected(0));
}

TEST_F(SdlWindow, TheSoundDevicePullsTheMixer) {
    audio_register_samples(1, "short", std::vector<float>(audio_rate / 20, 0.1f));  // 50 ms
    const int v = audio_play_sound(1, 0, false);
    audio_advance_ms(1000);  // the device keeps the time now, not the steps
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = !audio_is_playing(v);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "the device did not play the sound out";

    backend_.reset();  // no device: the steps keep the time again
    const int w = audio_play_sound(1, 0, false);
    audio_advance_ms(60);
    EXPECT_FALSE(audio_is_playing(w));
}

TEST(SdlNoDisplay, SaysSoAndSuggestsHeadless) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    EXPECT_FALSE(make_sdl_backend(error));
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    unsetenv("SDL_VIDEODRIVER");
}

// Left to itself without a display, SDL settles for a driver that draws nowhere; the program
// would run unseen for ever. (Only a player who names such a driver in SDL_VIDEODRIVER gets it;
// not tried here, as its graphics libraries keep memory the leak checker would report.)
TEST(SdlNoDisplay, NoFallingBackToAnInvisibleWindow) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::string error;
    EXPECT_FALSE(make_sdl_backend(error));
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
}

}  // namespace
}  // namespace rt
